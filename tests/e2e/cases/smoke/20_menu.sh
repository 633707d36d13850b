# The menu bar as built (the platform prints it when ORVEL_E2E=1).
e2e_menu="$(sed -n '/^orvel-e2e: menu bar begin$/,/^orvel-e2e: menu bar end$/p' "$STDERR_LOG" | sed '1d;$d')"
if [ "$e2e_menu" = "$(cat "$HERE/cases/smoke/menu.expected")" ]; then
  pass menu_bar_as_built
else
  fail menu_bar_as_built "$(diff <(echo "$e2e_menu") "$HERE/cases/smoke/menu.expected" | head -20)"
fi
