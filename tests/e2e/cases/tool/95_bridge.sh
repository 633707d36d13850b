# The bridge's lines for calls with a wrong launch key: one per dropped call (two from the page,
# two from its cross-origin frame), each naming the key received and nothing else of a key.
# (The flood of pages/tool/cases/70_wrong_key_flood.js is counted below.)
key_lines="$(grep -F 'dropped a call: its __ORVEL_INVOKE_KEY__' "$STDERR_LOG" | grep -vF '"floodfloodfloodflood"')"
check wrong_key_lines_one_per_dropped_call test "$(printf '%s\n' "$key_lines" | grep -c .)" -eq 4
check wrong_key_lines_name_the_page_key test "$(printf '%s\n' "$key_lines" | grep -c '"wrongkeywrongkeywron"')" -eq 2
check wrong_key_lines_name_the_frame_key test "$(printf '%s\n' "$key_lines" | grep -c '"guessguessguessguess"')" -eq 2
# No other 20-character key-like token appears in them.
check wrong_key_lines_carry_no_other_key test "$(printf '%s\n' "$key_lines" |
  sed -e 's/"wrongkeywrongkeywron"//' -e 's/"guessguessguessguess"//' | grep -c '"[^"]\{20\}"')" -eq 0

# The remote page that the window went on to after the suite (pages/remote/bridge_remote.html):
# it holds the launch key and is refused download_file, get_version and a granted plugin key.
remote_case=""
for _ in $(seq 1 100); do
  remote_case="$(grep -F '"bridge_remote_page_with_the_key_is_refused"' "$RESULTS")"
  [ -n "$remote_case" ] && break
  sleep 0.1
done
[ -n "$remote_case" ] || remote_case='{"ok": false}'
check remote_page_with_the_key_is_refused python3 -c '
import json, sys
sys.exit(0 if json.loads(sys.argv[1]).get("ok") else 1)' "$remote_case"
check remote_download_wrote_nothing test ! -e /tmp/orvel-e2e-bridge-remote.bin

# The flood: at most ten lines a second name its key; summary lines count the rest, all 200.
flood_named="$(grep -cF '__ORVEL_INVOKE_KEY__ "floodfloodfloodflood"' "$STDERR_LOG")"
flood_counted="$(awk '/^orvel: dropped [0-9]+ more calls/ { n += $3 } END { print n + 0 }' "$STDERR_LOG")"
check wrong_key_flood_names_few_lines test "$flood_named" -le 20
check wrong_key_flood_is_counted_whole test "$((flood_named + ${flood_counted:-0}))" -ge 200
