# The first window's menu bar as built (the platform prints it when ORVEL_E2E=1).
e2e_menu="$(awk '/^orvel-e2e: menu bar end$/ { exit } on { print } /^orvel-e2e: menu bar begin$/ { on = 1 }' "$STDERR_LOG")"
if [ "$e2e_menu" = "$(cat "$HERE/cases/smoke/menu.expected")" ]; then
  pass menu_bar_as_built
else
  fail menu_bar_as_built "$(diff <(echo "$e2e_menu") "$HERE/cases/smoke/menu.expected" | head -20)"
fi
