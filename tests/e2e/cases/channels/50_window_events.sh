# Window events as the page sees them (pages/channels/cases/30_window_events.js left the
# listeners): a resize by the windowing system reaches "orvel://resize" in physical pixels, and
# the first Ctrl+W is held back by the page's close listener and delivered to it; the final
# Ctrl+W of run.sh then closes the window, the listener being gone.
e2e_late() {  # waits up to 5 s for the page's late report NAME; prints its detail
  for _ in $(seq 1 50); do
    local line
    line="$(grep -F "\"case\": \"late:$1\"" "$RESULTS" | tail -1)"
    if [ -n "$line" ]; then
      python3 -c 'import json,sys; print(json.dumps(json.loads(sys.argv[1])["detail"], sort_keys=True))' "$line"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
e2e_geometry="$(xwininfo -id "$WIN")"
e2e_w0="$(sed -n 's/^ *Width: //p' <<<"$e2e_geometry")"
e2e_h0="$(sed -n 's/^ *Height: //p' <<<"$e2e_geometry")"
xdotool windowsize --sync "$WIN" 1200 700 2>/dev/null
e2e_resize="$(e2e_late resize)"
# The web view spans the window's width; the menu bar takes part of its height.
check resize_event_in_physical_pixels python3 -c '
import json, sys
d = json.loads(sys.argv[1])
sys.exit(0 if d["width"] == 1200 and 600 < d["height"] < 700 else 1)' "${e2e_resize:-null}"
xdotool windowsize --sync "$WIN" "$e2e_w0" "$e2e_h0" 2>/dev/null

xdotool windowfocus --sync "$WIN" 2>/dev/null
xdotool key --clearmodifiers ctrl+w
e2e_close="$(e2e_late close-requested)"
check close_request_delivered_to_the_page python3 -c '
import json, sys
d = json.loads(sys.argv[1])
sys.exit(0 if d["event"] == "orvel://close-requested" and d["payload"] is None
         and isinstance(d["id"], int) else 1)' "${e2e_close:-null}"
sleep 0.5
check close_request_held_back_by_the_page kill -0 "$PID"
