# The back mouse button (X button 8). By now the window shows the last of the pages that the
# front-end page went on to (the second origin's page, then in its place the opaque and blob:
# pages); a press and release there, with no listener cancelling it, goes back to the front-end
# page. That is a new document: it runs the suite again from the start,
# on the scheme transport again (the case below passes only on the scheme).
nav_case='"scripts_map_and_byte_members_arrive_as_json", "ok": true'
nav_before="$(grep -cF "$nav_case" "$RESULTS")"
xdotool mousemove --window "$WIN" 400 300
xdotool click 8
nav_after="$nav_before"
for _ in $(seq 1 100); do
  nav_after="$(grep -cF "$nav_case" "$RESULTS")"
  [ "$nav_after" -gt "$nav_before" ] && break
  sleep 0.1
done
check back_button_goes_back_to_a_fresh_document_on_the_scheme test "$nav_after" -gt "$nav_before"
