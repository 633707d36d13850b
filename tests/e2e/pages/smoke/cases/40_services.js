// Clipboard, the system opener and dialogs, driven through messages (the clipboard's last
// state and the opener's arguments are checked again from outside by cases/smoke/*.sh).
e2e.add("clipboard_round_trip", async () => {
  await smokePost("clipboard-set", "剪映 smoke clip");
  const reply = await smokePost("clipboard-get");
  e2e.eq(reply.result, "剪映 smoke clip", "clipboard");
});

e2e.add("clipboard_image_round_trip", async () => {
  const reply = await smokePost("clipboard-image");
  e2e.eq(reply.result, [2, 2, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255], "image");
  e2e.eq((await smokePost("clipboard-get")).result, null, "no text beside an image");
});

e2e.add("clipboard_clear_leaves_nothing", async () => {
  await smokePost("clipboard-set", "gone soon");
  await smokePost("clipboard-clear");
  e2e.eq((await smokePost("clipboard-get")).result, null, "text after clear");
});

e2e.add("clipboard_html_with_alt_text", async () => {
  e2e.eq((await smokePost("clipboard-html", "<b>剪映</b>")).result, "ok", "stored");
  e2e.eq((await smokePost("clipboard-get")).result, "剪映 alt", "plain text alternative");
});

e2e.add("open_with_system_path", async () => {
  const reply = await smokePost("open", "/tmp/orvel e2e/file.txt");
  e2e.eq(reply.result, "ok", "result");
});

e2e.add("open_with_system_url", async () => {
  const reply = await smokePost("open", "https://localhost/some?q=1");
  e2e.eq(reply.result, "ok", "result");
});

e2e.add("open_with_named_program", async () => {
  e2e.eq((await smokePost("open-with", "https://localhost/with")).result, "ok", "result");
});

e2e.add("reveal_in_folder", async () => {
  e2e.eq((await smokePost("reveal", "/tmp/orvel e2e/file.txt")).result, "ok", "result");
});

e2e.add("message_dialog_default_button", async () => {
  e2e.eq((await smokePost("dialog", "ask Return")).result, 0, "chosen button");
});

e2e.add("message_dialog_dismissed_answers_last_button", async () => {
  e2e.eq((await smokePost("dialog", "ask Escape")).result, 1, "chosen button");
});

e2e.add("save_dialog_proposes_the_name", async () => {
  e2e.eq((await smokePost("dialog", "save Return")).result,
    ["/tmp/orvel-e2e-dialog/new name.txt"], "chosen path");
});

e2e.add("open_dialog_starts_on_the_default_file", async () => {
  e2e.eq((await smokePost("dialog", "open Return")).result, ["/tmp/orvel-e2e-dialog/pick.txt"], "chosen");
});

e2e.add("open_dialog_cancelled", async () => {
  e2e.eq((await smokePost("dialog", "open Escape")).result, null, "cancelled");
});
