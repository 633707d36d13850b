# The standard application menu as built (printed by the platform when ORVEL_E2E=1).
e2e_menu="$(sed -n '/^orvel-e2e: menu bar begin$/,/^orvel-e2e: menu bar end$/p' "$STDERR_LOG" | sed '1d;$d')"
if [ "$e2e_menu" = "$(cat "$HERE/cases/tool/menu.expected")" ]; then
  pass standard_menu_bar
else
  fail standard_menu_bar "$(diff <(echo "$e2e_menu") "$HERE/cases/tool/menu.expected" | head -20)"
fi
