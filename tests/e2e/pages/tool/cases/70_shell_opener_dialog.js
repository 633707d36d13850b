// The shell, opener and dialog plugins in the real window: what was started with which
// arguments (recorders stand in for xdg-open and the named programs), dialogs answered with the
// keyboard like a user, and picks joining the file-system scope.
(function () {
  const invoke = (cmd, args) => window.__ORVEL_INTERNALS__.invoke(cmd, args);
  const IO = "Scoped shell IO error: No such file or directory (os error 2)";

  async function outcome(promise) {
    try {
      return { resolved: await promise };
    } catch (e) {
      return { rejected: e };
    }
  }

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
    e2e.eq(await outcome(invoke("plugin:shell|open", { path: "https://localhost/剪映?q=1" })),
      { resolved: null }, "url");
    e2e.eq(await outcome(invoke("plugin:shell|open", { path: "" })), { resolved: null }, "empty");
    e2e.eq(await outcome(invoke("plugin:shell|open", { path: "--help" })), { resolved: null }, "dash");
    e2e.eq(await outcome(invoke("plugin:shell|open", { path: "https://localhost/g", with: "GIO" })),
      { resolved: null }, "gio");
    e2e.eq(await outcome(invoke("plugin:shell|open", { path: "https://localhost/s", with: "SAFARI" })),
      { rejected: IO }, "no Safari here");
    e2e.eq(await outcome(invoke("plugin:shell|open", { path: "x", with: "edge" })),
      { rejected: "invalid args `with` for command `open`: unknown program edge" }, "unknown");
    e2e.eq(await launchesAfter(before, 4), [
      ["xdg-open", "https://localhost/剪映?q=1"],
      ["xdg-open", ""],
      ["xdg-open", "./--help"],
      ["gio", "open", "https://localhost/g"],
    ], "started");
  });

  e2e.add("opener_open_url_within_its_rules", async () => {
    const before = (await e2e.launches()).length;
    e2e.eq(await outcome(invoke("plugin:opener|open_url", { url: "mailto:a@b.test" })),
      { resolved: null }, "mailto");
    const refused = [
      [{ url: "HTTPS://localhost/" }, "Not allowed to open url HTTPS://localhost/"],
      [{ url: "ftp://localhost/" }, "Not allowed to open url ftp://localhost/"],
      [{ url: "https://localhost/", with: "Safari" }, "Not allowed to open url https://localhost/ with Safari"],
    ];
    for (const [args, text] of refused) {
      e2e.eq(await outcome(invoke("plugin:opener|open_url", args)), { rejected: text }, args.url);
    }
    e2e.eq(await launchesAfter(before, 1), [["xdg-open", "mailto:a@b.test"]], "started once");
  });

  e2e.add("opener_reveal_opens_the_folder_without_a_file_manager", async () => {
    const before = (await e2e.launches()).length;
    const folder = e2e.config.scratch + "/.picked";
    e2e.eq(await outcome(invoke("plugin:opener|reveal_item_in_dir", { path: folder + "/sub/../top.txt" })),
      { resolved: null }, "reveal");
    e2e.eq(await outcome(invoke("plugin:opener|reveal_item_in_dir", { path: folder + "/gone" })),
      { rejected: "No such file or directory (os error 2)" }, "missing");
    e2e.eq(await launchesAfter(before, 1), [["xdg-open", folder]], "folder opened");
  });




})();
