# The bridge's lines for calls with a wrong launch key: one per dropped call (two from the page,
# two from its cross-origin frame), each naming the key received and nothing else of a key.
key_lines="$(grep -F '__ORVEL_INVOKE_KEY__' "$STDERR_LOG")"
check wrong_key_lines_one_per_dropped_call test "$(printf '%s\n' "$key_lines" | grep -c .)" -eq 4
check wrong_key_lines_name_the_page_key test "$(printf '%s\n' "$key_lines" | grep -c '"wrongkeywrongkeywron"')" -eq 2
check wrong_key_lines_name_the_frame_key test "$(printf '%s\n' "$key_lines" | grep -c '"guessguessguessguess"')" -eq 2
# No other 20-character key-like token appears in them.
check wrong_key_lines_carry_no_other_key test "$(printf '%s\n' "$key_lines" |
  sed -e 's/"wrongkeywrongkeywron"//' -e 's/"guessguessguessguess"//' | grep -c '"[^"]\{20\}"')" -eq 0
