// The shell, opener and dialog plugins in the real window: what was started with which
// arguments (recorders stand in for xdg-open and the named programs), dialogs answered with the
// keyboard like a user, and picks joining the file-system scope.
(function () {
  const invoke = (cmd, args) => window.__ORVEL_INTERNALS__.invoke(cmd, args);
  const IO = "Scoped shell IO error: No such file or directory (os error 2)";

  // The launches after the first `from`, once there are `count` of them (at most 3 s).
  async function launchesAfter(from, count) {
    for (let i = 0; i < 30; i++) {
      const all = await e2e.launches();
      if (all.length >= from + count) return all.slice(from);
      await e2e.sleep(100);
    }
    return (await e2e.launches()).slice(from);
  }

  e2e.add("shell_open_starts_the_opener_or_the_named_program", async () => {
    const before = (await e2e.launches()).length;
    e2e.eq(await e2e.outcome(invoke("plugin:shell|open", { path: "https://localhost/剪映?q=1" })),
      { resolved: null }, "url");
    e2e.eq(await e2e.outcome(invoke("plugin:shell|open", { path: "" })), { resolved: null }, "empty");
    e2e.eq(await e2e.outcome(invoke("plugin:shell|open", { path: "--help" })), { resolved: null }, "dash");
    e2e.eq(await e2e.outcome(invoke("plugin:shell|open", { path: "https://localhost/g", with: "GIO" })),
      { resolved: null }, "gio");
    e2e.eq(await e2e.outcome(invoke("plugin:shell|open", { path: "https://localhost/s", with: "SAFARI" })),
      { rejected: IO }, "no Safari here");
    e2e.eq(await e2e.outcome(invoke("plugin:shell|open", { path: "x", with: "edge" })),
      { rejected: "invalid args `with` for command `open`: unknown program edge" }, "unknown");
    // The started recorders run side by side, so their lines come in any order.
    const sorted = (list) => list.map((l) => JSON.stringify(l)).sort();
    e2e.eq(sorted(await launchesAfter(before, 4)), sorted([
      ["xdg-open", "https://localhost/剪映?q=1"],
      ["xdg-open", ""],
      ["xdg-open", "./--help"],
      ["gio", "open", "https://localhost/g"],
    ]), "started");
  });

  e2e.add("opener_open_url_within_its_rules", async () => {
    const before = (await e2e.launches()).length;
    e2e.eq(await e2e.outcome(invoke("plugin:opener|open_url", { url: "mailto:a@b.test" })),
      { resolved: null }, "mailto");
    const refused = [
      [{ url: "HTTPS://localhost/" }, "Not allowed to open url HTTPS://localhost/"],
      [{ url: "ftp://localhost/" }, "Not allowed to open url ftp://localhost/"],
      [{ url: "https://localhost/", with: "Safari" }, "Not allowed to open url https://localhost/ with Safari"],
    ];
    for (const [args, text] of refused) {
      e2e.eq(await e2e.outcome(invoke("plugin:opener|open_url", args)), { rejected: text }, args.url);
    }
    e2e.eq(await launchesAfter(before, 1), [["xdg-open", "mailto:a@b.test"]], "started once");
  });

  e2e.add("opener_reveal_opens_the_folder_without_a_file_manager", async () => {
    const before = (await e2e.launches()).length;
    const folder = e2e.config.scratch + "/.picked";
    e2e.eq(await e2e.outcome(invoke("plugin:opener|reveal_item_in_dir", { path: folder + "/sub/../top.txt" })),
      { resolved: null }, "reveal");
    e2e.eq(await e2e.outcome(invoke("plugin:opener|reveal_item_in_dir", { path: folder + "/gone" })),
      { rejected: "No such file or directory (os error 2)" }, "missing");
    e2e.eq(await launchesAfter(before, 1), [["xdg-open", folder]], "folder opened");
  });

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

  // The program's file-system scope already reaches the run's folders, hidden ones too, so what
  // a pick adds to the scope is checked in the channels suite, whose host keeps hidden paths out
  // of its scope; here the pick itself and a read inside it.
  e2e.add("dialog_open_folder_answers_the_folder", async () => {
    const folder = e2e.config.scratch + "/.picked";
    const open = invoke("plugin:dialog|open", { options: { title: "e2e-open-folder", directory: true,
      multiple: true, recursive: false, defaultPath: folder } });
    await e2e.pressKeys("e2e-open-folder", ["Return"]);
    e2e.eq(await open, [folder], "chosen");
    e2e.eq(await invoke("plugin:fs|exists", { path: folder + "/top.txt" }), true, "inside");
  });

  e2e.add("dialog_open_answers_a_path_typed_into_the_chooser", async () => {
    const file = e2e.config.scratch + "/.picked/sub/deep.txt";
    const open = invoke("plugin:dialog|open", { options: { title: "e2e-typed", defaultPath: e2e.config.scratch } });
    await e2e.pressKeys("e2e-typed", ["Return"], file);
    e2e.eq(await open, file, "typed");
    const read = await invoke("plugin:fs|read_file", { path: file });
    e2e.eq(new TextDecoder().decode(read), "deep", "the file opened");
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
