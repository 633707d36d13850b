// Programs started for the page: a path or URL holding a NUL byte is refused whole, never cut
// short at the NUL and opened.
(function () {
  const invoke = (cmd, args) => window.__ORVEL_INTERNALS__.invoke(cmd, args);
  const INVALID = "Invalid argument (os error 22)";

  e2e.add("starts_refuse_a_nul_byte", async () => {
    const before = (await e2e.launches()).length;
    const refused = [
      ["plugin:shell|open", { path: "abc\u0000-evil" }, "Scoped shell IO error: " + INVALID],
      ["plugin:shell|open", { path: "https://localhost/\u0000", with: "firefox" },
        "Scoped shell IO error: " + INVALID],
      ["plugin:opener|open_url", { url: "https://localhost/a\u0000-evil" }, INVALID],
      ["plugin:opener|reveal_item_in_dir", { path: e2e.config.scratch + "\u0000/x" },
        "file name contained an unexpected NUL byte"],
    ];
    for (const [cmd, args, text] of refused) {
      e2e.eq(await e2e.outcome(invoke(cmd, args)), { rejected: text }, cmd);
    }
    // A start that does go ahead afterwards is the only one recorded.
    e2e.eq(await e2e.outcome(invoke("plugin:shell|open", { path: "https://localhost/after" })),
      { resolved: null }, "after");
    for (let i = 0; i < 30; i++) {
      if ((await e2e.launches()).length > before) break;
      await e2e.sleep(100);
    }
    e2e.eq((await e2e.launches()).slice(before), [["xdg-open", "https://localhost/after"]], "started");
  });
})();
