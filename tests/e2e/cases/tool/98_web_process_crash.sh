# kill -9 of the web processes: the program lives on and loads its page again, where the suite
# runs from the start and get_version answers; a download the dead page left running finishes. The third ending within a minute is not followed
# by a reload: a line on standard error says so, the window shows a short message and still
# closes normally afterwards.
answered='"get_version_answers_1_0_0", "ok": true'
kill_web_processes() {
  local p
  for p in $(pgrep -P "$PID" WebKitWebProces); do kill -9 "$p"; done
}
wait_for_answer_after() {
  local before="$1" now="$1"
  for _ in $(seq 1 200); do
    now="$(grep -cF "$answered" "$RESULTS")"
    [ "$now" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$now" -gt "$before" ]
}

for round in 1 2; do
  before="$(grep -cF "$answered" "$RESULTS")"
  kill_web_processes
  check "web_process_killed_${round}_page_comes_back_and_answers" wait_for_answer_after "$before"
done
check web_process_endings_logged test "$(grep -c 'loading its page again' "$STDERR_LOG")" -ge 2

# The download the dead page left running (pages/tool/cases/99_download_in_flight.js) still
# finishes its file once the server lets it.
curl -skf "https://localhost:$PORT/release?name=crash" >/dev/null
in_flight=""
for _ in $(seq 1 100); do
  in_flight="$(stat -c %s "$SCRATCH/in-flight.bin" 2>/dev/null)"
  [ "$in_flight" = 100000 ] && break
  sleep 0.1
done
check download_left_running_by_a_dead_page_finishes_its_file test "$in_flight" = 100000

before="$(grep -cF "$answered" "$RESULTS")"
kill_web_processes
gave_up=0
for _ in $(seq 1 100); do
  grep -q 'times within a minute; its page is not loaded again' "$STDERR_LOG" && { gave_up=1; break; }
  sleep 0.1
done
check web_process_third_ending_within_a_minute_is_not_reloaded test "$gave_up" -eq 1
sleep 2
check web_process_no_page_after_giving_up test "$(grep -cF "$answered" "$RESULTS")" -eq "$before"
check program_lives_on_after_web_process_endings kill -0 "$PID"

# A dialog that a killed page had opened went with the page: nobody presses a key here, and none
# is left over the window, which takes Close Window again.
other_windows() {
  xdotool search --onlyvisible --pid "$PID" 2>/dev/null | grep -vx "$WIN"
}
for _ in $(seq 1 20); do
  [ -z "$(other_windows)" ] && break
  sleep 0.2
done
check dialogs_of_killed_pages_closed_with_them test -z "$(other_windows)"
