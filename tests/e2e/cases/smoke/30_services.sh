# What the page asked of the system, seen from outside.
check clipboard_seen_by_other_clients test "$(xclip -selection clipboard -o 2>/dev/null)" = "剪映 smoke clip"
check opener_got_file_uri grep -qxF "file:///tmp/orvel%20e2e/file.txt" "$OPEN_LOG"
check opener_got_url grep -qxF "https://localhost/some?q=1" "$OPEN_LOG"
