// Dialogs answered with the keyboard in the real window. Held out of the tool suite: on the
// current tree every native dialog is destroyed as soon as it is shown (GTK reports tree-view
// criticals from the file chooser and an invalid cast to GtkWindow), so each of these answers at
// once with its fallback. They run again once that fault is found.
(function () {
  const invoke = (cmd, args) => window.__ORVEL_INTERNALS__.invoke(cmd, args);

  e2e.add("dialog_ask_confirm_message_answered_with_keys", async () => {
    const ask = invoke("plugin:dialog|ask", { message: "Proceed?", title: "e2e-ask" });
    await e2e.pressKeys("e2e-ask", ["Return"]);
    e2e.eq(await ask, true, "ask, Return: Yes");
    const confirm = invoke("plugin:dialog|confirm", { message: "Delete?", title: "e2e-confirm", kind: "warning" });
    await e2e.pressKeys("e2e-confirm", ["Escape"]);
    e2e.eq(await confirm, false, "confirm, Escape: Cancel");
    const custom = invoke("plugin:dialog|confirm", { message: "Go?", title: "e2e-custom",
      okButtonLabel: "Go_on", cancelButtonLabel: "Stay" });
    await e2e.pressKeys("e2e-custom", ["Return"]);
    e2e.eq(await custom, true, "custom labels, Return: the first");
    const message = invoke("plugin:dialog|message", { message: "Done.", title: "e2e-message", okButtonLabel: "Fine" });
    await e2e.pressKeys("e2e-message", ["Escape"]);
    e2e.eq(await message, true, "message");
  });

  e2e.add("dialog_open_calls_answered_while_it_is_up", async () => {
    let answered = false;
    const ask = invoke("plugin:dialog|ask", { message: "Still there?", title: "e2e-held" })
      .then((v) => { answered = true; return v; });
    await e2e.sleep(500);
    e2e.eq(await invoke("get_version"), "1.0.0", "another call");
    e2e.eq(answered, false, "the dialog is still up");
    await e2e.pressKeys("e2e-held", ["Escape"]);
    e2e.eq(await ask, false, "dismissed: No");
  });

  // The program's file-system scope already reaches the run's folders, so what a pick adds to the
  // scope is checked by the unit tests; here the pick itself and a read inside it.
  e2e.add("dialog_open_folder_answers_the_folder", async () => {
    const folder = e2e.config.scratch + "/.picked";
    const open = invoke("plugin:dialog|open", { options: { title: "e2e-open-folder", directory: true,
      multiple: true, recursive: false, defaultPath: folder } });
    await e2e.pressKeys("e2e-open-folder", ["Return"]);
    e2e.eq(await open, [folder], "chosen");
    e2e.eq(await invoke("plugin:fs|exists", { path: folder + "/top.txt" }), true, "inside");
  });

  e2e.add("dialog_save_proposes_the_name_and_open_cancelled_is_null", async () => {
    const folder = e2e.config.scratch;
    const save = invoke("plugin:dialog|save", { options: { title: "e2e-save", defaultPath: folder + "/new name.txt" } });
    await e2e.pressKeys("e2e-save", ["Return"]);
    e2e.eq(await save, folder + "/new name.txt", "saved as");
    const cancelled = invoke("plugin:dialog|open", { options: { title: "e2e-cancel" } });
    await e2e.pressKeys("e2e-cancel", ["Escape"]);
    e2e.eq(await cancelled, null, "cancelled");
  });
})();
