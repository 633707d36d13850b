# The window "main" as X sees it: title, width, centred.
e2e_title="$(xprop -id "$WIN" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')"
check window_title test "$e2e_title" = "沃恩-剪映小助手"
e2e_info="$(xwininfo -id "$WIN")"
e2e_w="$(sed -n 's/^ *Width: //p' <<<"$e2e_info")"
e2e_h="$(sed -n 's/^ *Height: //p' <<<"$e2e_info")"
e2e_x="$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$e2e_info")"
e2e_y="$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$e2e_info")"
check window_width_1366 test "$e2e_w" -eq 1366
check window_centred test "$e2e_x" -eq $(((1920 - e2e_w) / 2)) -a "$e2e_y" -eq $(((1080 - e2e_h) / 2))
