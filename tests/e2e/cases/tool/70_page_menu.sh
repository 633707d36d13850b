# The window menu the page built (pages/tool/cases/98_menu.js), as the window showed it after
# its changes: the renamed item with its accelerator and the checked item.
check page_menu_shown_renamed grep -q -F 'Tools > Run now' "$STDERR_LOG"
check page_menu_check_item_shown_checked grep -q -F 'Tools > Flag [x]' "$STDERR_LOG"
