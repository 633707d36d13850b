// The shell's own parts as the page calls them: app, path, image, resources, window
// and webview. Objects are compared as JSON text, so member order counts.
(function () {
  const invoke = (cmd, args) => window.__ORVEL_INTERNALS__.invoke(cmd, args || {});
  const rejection = async (promise) => {
    try {
      return { resolved: await promise };
    } catch (e) {
      return e;
    }
  };

  e2e.add("app_identity", async () => {
    const got = [];
    for (const c of ["version", "name", "orvel_version", "identifier"]) {
      got.push(await invoke("plugin:app|" + c));
    }
    e2e.eq(got, ["1.0.0", "沃恩剪映小助手", "2.6.2", "com.vorn.ai"], "app");
  });

  e2e.add("path_commands", async () => {
    const home = await invoke("plugin:path|resolve_directory", { directory: 21 });
    e2e.assert(home.startsWith("/"), "home " + home);
    e2e.eq(await invoke("plugin:path|resolve_directory", { directory: 14, path: "cache/x.json" }),
      home + "/Library/Application Support/com.vorn.ai/cache/x.json", "AppData");
    e2e.eq(await invoke("plugin:path|resolve_directory", { directory: 14, path: "/etc/hosts" }),
      "/etc/hosts", "absolute");
    for (const d of [19, 22, 23]) {
      e2e.eq(await rejection(invoke("plugin:path|resolve_directory", { directory: d })),
        "unknown path", "directory " + d);
    }
    e2e.eq(await rejection(invoke("plugin:path|resolve_directory", { directory: 24 })),
      "invalid args `directory` for command `resolve_directory`: invalid value: 24, expected " +
      "one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23",
      "directory 24");
    // The program runs from its build tree, which is its resource folder.
    const resources = await invoke("plugin:path|resolve_directory", { directory: 11 });
    e2e.eq(await invoke("plugin:path|resolve_directory", { directory: 11, path: "../a/./b" }),
      resources + "/_up_/a/b", "resource");
    e2e.eq(await invoke("plugin:path|normalize", { path: "a/./b/../c/" }), "a/c/", "normalize");
    e2e.eq(await invoke("plugin:path|join", { paths: ["a", "", "b"] }), "a/b", "join");
    e2e.eq(await invoke("plugin:path|join", { paths: ["a", "../.."] }), ".", "join up");
    e2e.eq(await invoke("plugin:path|resolve", { paths: ["/x", "y/..", "z"] }), "/x/z", "resolve");
    e2e.eq(await invoke("plugin:path|basename", { path: "/x/report.txt", ext: ".txt" }), "report",
      "basename");
    e2e.eq(await invoke("plugin:path|extname", { path: "archive.tar.gz" }), "gz", "extname");
    e2e.eq(await rejection(invoke("plugin:path|extname", { path: "/x/.hidden" })),
      "path does not have an extension", "hidden");
    e2e.eq(await rejection(invoke("plugin:path|dirname", { path: "/" })),
      "path does not have a parent", "dirname /");
    e2e.eq(await invoke("plugin:path|is_absolute", { path: "/a" }), true, "is_absolute");
    return resources;
  });

  e2e.add("image_round_trip_and_close_twice", async () => {
    const rgba = [255, 0, 0, 255, 0, 255, 0, 128];
    const rid = await invoke("plugin:image|new", { rgba, width: 2, height: 1 });
    e2e.eq(typeof rid, "number", "rid");
    e2e.eq(await invoke("plugin:image|rgba", { rid }), rgba, "rgba");
    e2e.eq(await invoke("plugin:image|size", { rid }), { width: 2, height: 1 }, "size");
    e2e.eq(await invoke("plugin:resources|close", { rid }), null, "close");
    const invalid = "The resource id " + rid + " is invalid.";
    e2e.eq(await rejection(invoke("plugin:resources|close", { rid })), invalid, "close again");
    e2e.eq(await rejection(invoke("plugin:image|rgba", { rid })), invalid, "rgba after close");
    const fromBytes = await rejection(invoke("plugin:image|from_bytes", { bytes: [1] }));
    e2e.assert(typeof fromBytes === "string" && fromBytes.includes("decoding"), String(fromBytes));
  });

  e2e.add("window_getters", async () => {
    const sf = await invoke("plugin:window|scale_factor");
    e2e.eq(sf, window.devicePixelRatio, "scale factor");
    e2e.eq(await invoke("plugin:window|title"), "沃恩-剪映小助手", "title");
    e2e.eq(await invoke("plugin:window|title", { label: "" }), "沃恩-剪映小助手", "title ''");
    e2e.eq(await invoke("plugin:window|inner_size"),
      { width: 1366 * sf, height: 768 * sf }, "inner size");
    e2e.eq(await invoke("plugin:window|is_resizable"), true, "resizable");
    e2e.eq(await invoke("plugin:window|is_fullscreen"), false, "fullscreen");
    e2e.eq(await invoke("plugin:window|is_visible"), true, "visible");
    const flags = {};
    for (const f of ["is_maximizable", "is_minimizable", "is_closable", "is_decorated", "is_enabled",
      "is_always_on_top", "is_maximized", "is_minimized"]) {
      flags[f] = await invoke("plugin:window|" + f);
    }
    e2e.eq(flags, { is_maximizable: true, is_minimizable: true, is_closable: true, is_decorated: true,
      is_enabled: true, is_always_on_top: false, is_maximized: false, is_minimized: false }, "flags");
    const theme = await invoke("plugin:window|theme");
    e2e.assert(theme === "light" || theme === "dark", "theme " + theme);
    const monitor = await invoke("plugin:window|current_monitor");
    e2e.eq(Object.keys(monitor), ["name", "size", "position", "workArea", "scaleFactor"], "members");
    e2e.eq([monitor.size, monitor.position], [{ width: 1920, height: 1080 }, { x: 0, y: 0 }],
      "monitor");
    e2e.eq(await invoke("plugin:window|primary_monitor"), monitor, "primary");
    e2e.eq(await invoke("plugin:window|monitor_from_point", { x: 5, y: 5 }), monitor, "at point");
    e2e.eq(await invoke("plugin:window|monitor_from_point", { x: -5, y: 5 }), null, "off screen");
    e2e.eq(await invoke("plugin:window|available_monitors"), [monitor], "all monitors");
    const inner = await invoke("plugin:window|inner_position");
    e2e.eq([inner.x, inner.y].map(Number.isInteger), [true, true], "inner position");
    const cursor = await invoke("plugin:window|cursor_position");
    e2e.eq(Object.keys(cursor), ["x", "y"], "cursor");
    e2e.eq(await invoke("plugin:window|get_all_windows"), ["main"], "windows");
    e2e.eq(await rejection(invoke("plugin:window|title", { label: "other" })), "window not found",
      "other window");
  });

  e2e.add("webview_getters", async () => {
    const sf = await invoke("plugin:window|scale_factor");
    e2e.eq(await invoke("plugin:webview|get_all_webviews"), [{ window_label: "main", label: "main" }],
      "webviews");
    e2e.eq(await invoke("plugin:webview|webview_size"),
      { width: window.innerWidth * sf, height: window.innerHeight * sf }, "size");
    const pos = await invoke("plugin:webview|webview_position", { label: "main" });
    e2e.eq(Object.keys(pos), ["x", "y"], "position");
    e2e.eq(await rejection(invoke("plugin:webview|webview_size", { label: "nope" })),
      "webview not found", "unknown");
  });

  // The window is resized from outside (the test server runs xdotool) and read back; then put
  // back as it was for the checks that follow.
  e2e.add("window_resized_reads_back", async () => {
    const sf = await invoke("plugin:window|scale_factor");
    const before = await invoke("plugin:window|outer_size");
    // Polls a getter until the value passes (the window manager and GTK's layout take a while).
    const until = async (cmd, ok) => {
      let value;
      for (let i = 0; i < 100; i++) {
        value = await invoke(cmd);
        if (ok(value)) break;
        await e2e.sleep(50);
      }
      return value;
    };
    const resize = async (width, height) => {
      const r = await fetch("/resize_window", { method: "POST", body: JSON.stringify({ width, height }) });
      e2e.eq(r.status, 204, "resize request");
    };
    await resize(1000, 700);
    e2e.eq(await until("plugin:window|outer_size", (v) => v.width === 1000 * sf && v.height === 700 * sf),
      { width: 1000 * sf, height: 700 * sf }, "outer after resize");
    const inner = await until("plugin:window|inner_size", (v) => v.width === 1000 * sf);
    e2e.eq(inner.width, 1000 * sf, "inner width");
    e2e.assert(inner.height > 0 && inner.height <= 700 * sf, "inner height " + inner.height);
    await resize(before.width / sf, before.height / sf);
    e2e.eq(await until("plugin:window|inner_size", (v) => v.width === 1366 * sf && v.height === 768 * sf),
      { width: 1366 * sf, height: 768 * sf }, "restored");
    return JSON.stringify(inner);
  });
})();
