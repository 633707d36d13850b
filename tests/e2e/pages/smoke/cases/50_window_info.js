// The platform's window and screen queries, compared with what the page itself measures.
e2e.add("window_info_matches_the_page", async () => {
  const info = (await smokePost("window-info")).result;
  e2e.assert(info !== null, "no window info");
  e2e.eq([info.label, info.title, info.scale], ["main", "沃恩-剪映小助手", 1], "label, title, scale");
  e2e.eq([info.inner.width, info.inner.height], [window.innerWidth, window.innerHeight], "inner size");
  e2e.eq([info.webview.x, info.webview.width, info.webview.height], [0, 1366, 768], "web view bounds");
  e2e.assert(info.webview.y > 0, "the menu bar sits above the web view");
  e2e.eq(info.inner.y - info.outer.y, info.webview.y, "inner below the menu bar");
  e2e.eq(info.outer.height, 768 + info.webview.y, "outer height");
  e2e.eq([info.inner.x, info.outer.x], [277, 277], "centred");
  e2e.eq(info.monitor, { x: 0, y: 0, width: 1920, height: 1080 }, "monitor");
  e2e.eq([info.visible, info.resizable, info.fullscreen, info.monitors], [true, true, false, 1], "state");
  e2e.eq([window.screenX, window.screenY], [info.inner.x, info.inner.y - info.webview.y], "page's screen position");
});
