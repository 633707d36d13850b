# Back/forward mouse buttons and a menu accelerator, with real X input.
e2e_info="$(xwininfo -id "$WIN")"
e2e_cx=$(( $(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$e2e_info") + 400 ))
e2e_cy=$(( $(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$e2e_info") + 300 ))
xdotool mousemove --sync "$e2e_cx" "$e2e_cy"
xdotool click 8
xdotool click 9
xdotool windowfocus --sync "$WIN" 2>/dev/null
xdotool key --clearmodifiers ctrl+shift+k
sleep 0.5
check nav_back_down grep -q "^smoke: nav 3 down buttons=8 clicks=1 " "$STDERR_LOG"
check nav_back_up grep -q "^smoke: nav 3 up buttons=0 clicks=1 " "$STDERR_LOG"
check nav_forward_down_and_up test "$(grep -c '^smoke: nav 4 ' "$STDERR_LOG")" -eq 2
check menu_accelerator_runs_custom_item grep -qx "smoke: menu smoke-custom" "$STDERR_LOG"
