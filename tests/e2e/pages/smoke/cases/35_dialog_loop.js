// No dialog runs a loop of its own: while one is open the main loop goes on, so other calls
// (a clipboard read among them) are answered before the dialog is.
e2e.add("calls_answered_while_a_dialog_is_open", async () => {
  let dialogAnswer = null;
  window.__smoke_dialog_shown = false;
  const dialog = smokePost("dialog", "ask none").then((reply) => { dialogAnswer = reply.result; });
  await e2e.sleep(500);
  e2e.eq(window.__smoke_dialog_shown, true, "showing the dialog returned at once");
  await smokePost("clipboard-set", "while a dialog is open");
  e2e.eq((await smokePost("clipboard-get-later")).result,
    { after_return: true, text: "while a dialog is open" }, "clipboard read");
  e2e.eq((await smokePost("echo", "x")).text !== null, true, "echo");
  e2e.eq(dialogAnswer, null, "the dialog is still open");
  await smokePost("press", "smoke-ask-held Escape");
  await dialog;
  e2e.eq(dialogAnswer, 1, "dismissed: the last button");
});
