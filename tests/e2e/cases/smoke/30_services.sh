# What the page asked of the system, seen from outside.
check clipboard_html_seen_by_other_clients test "$(xclip -selection clipboard -t text/html -o 2>/dev/null)" = "<b>剪映</b>"
check clipboard_alt_text_seen_by_other_clients test "$(xclip -selection clipboard -o 2>/dev/null)" = "剪映 alt"
check opener_got_the_path_as_given grep -qxF "/tmp/orvel e2e/file.txt" "$OPEN_LOG"
check opener_got_url grep -qxF "https://localhost/some?q=1" "$OPEN_LOG"
check named_program_got_url grep -qxF "https://localhost/with" "$OPEN_LOG"
check reveal_opened_the_folder grep -qxF "/tmp/orvel e2e" "$OPEN_LOG"
