# The standard application menu as built in the window (printed by the platform when
# ORVEL_E2E=1; the first one printed).
e2e_menu="$(awk '/^orvel-e2e: menu bar end$/ { exit } on { print } /^orvel-e2e: menu bar begin$/ { on = 1 }' "$STDERR_LOG")"
if [ "$e2e_menu" = "$(cat "$HERE/cases/tool/menu.expected")" ]; then
  pass standard_menu_bar
else
  fail standard_menu_bar "$(diff <(echo "$e2e_menu") "$HERE/cases/tool/menu.expected" | head -20)"
fi
