# The top-level pages the window visits after the remote page (pages/opaque/origins.html, then
# a blob: page made by pages/blob/host.html): each reports one case; the opaque one wrote no file.
for name in opaque_top_page_is_refused_on_both_transports blob_top_page_is_answered_on_both_transports; do
  record=""
  for _ in $(seq 1 100); do
    record="$(grep -F "\"$name\"" "$RESULTS")"
    [ -n "$record" ] && break
    sleep 0.1
  done
  [ -n "$record" ] || record='{"ok": false, "detail": "no report"}'
  check "$name" python3 -c '
import json, sys
r = json.loads(sys.argv[1])
print(r.get("detail", ""))
sys.exit(0 if r.get("ok") else 1)' "$record"
done
check opaque_page_wrote_no_file test ! -e "$SCRATCH/opaque-scheme.bin" -a ! -e "$SCRATCH/opaque-message.bin"
