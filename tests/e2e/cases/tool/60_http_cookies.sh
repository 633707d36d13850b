# The HTTP plugin's cookie file after the page's cases: replaced (it started damaged), private,
# holding only the cookies with an expiry (p, and r from a redirect hop), not the session one.
cookie_file="$HOME_DIR/Library/Caches/com.vorn.ai/.cookies"
check http_cookie_file_is_private [ "$(stat -c %a "$cookie_file")" = 600 ]
cookie_names="$(python3 - "$cookie_file" <<'PY'
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
assert "\n" not in text
print(" ".join(sorted(c["raw_cookie"].split("=")[0] for c in json.loads(text))))
PY
)"
check http_cookie_file_holds_only_expiring_cookies [ "$cookie_names" = "p r" ]
leftovers="$(find "$(dirname "$cookie_file")" -name '.cookies.*' | wc -l)"
check http_cookie_file_no_temporaries [ "$leftovers" = 0 ]
