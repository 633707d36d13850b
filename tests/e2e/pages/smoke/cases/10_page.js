// The window and the injected scripts as the page sees them.
e2e.add("user_scripts_run_first_in_order", () => {
  e2e.eq(window.__firstScript.scripts, ["one", "two"], "scripts seen by the first script");
});

e2e.add("content_size_is_1366x768", () => {
  e2e.eq([window.innerWidth, window.innerHeight], [1366, 768], "inner size");
});

e2e.add("post_function_is_locked", () => {
  const d = Object.getOwnPropertyDescriptor(window, "__orvel_ipc_post__");
  e2e.assert(d && typeof d.value === "function", "no function");
  e2e.eq([d.writable, d.enumerable, d.configurable], [false, false, false], "flags");
  const before = window.__orvel_ipc_post__;
  try { window.__orvel_ipc_post__ = () => {}; } catch (_) {}
  try { delete window.__orvel_ipc_post__; } catch (_) {}
  e2e.assert(window.__orvel_ipc_post__ === before, "replaced");
  e2e.assert(!Object.keys(window).includes("__orvel_ipc_post__"), "enumerable");
});
