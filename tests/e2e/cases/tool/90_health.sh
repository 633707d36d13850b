# Nothing went wrong quietly along the way.
check no_glib_criticals_or_warnings test "$(grep -c -E 'CRITICAL|WARNING' "$STDERR_LOG")" -eq 0
