// The window "main" and the injected page scripts, as the front-end page sees them.
e2e.add("injected_scripts_ran_before_first_script", () => {
  e2e.eq(window.__firstScript, { ran: true, internals: "object", isOrvel: true, ipcPost: "function" },
    "seen by the first script");
});

e2e.add("content_size_is_1366x768", () => {
  e2e.eq([window.innerWidth, window.innerHeight], [1366, 768], "inner size");
});

e2e.add("metadata_names_window_and_webview_main", () => {
  const m = window.__ORVEL_INTERNALS__.metadata;
  e2e.eq([m.currentWindow.label, m.currentWebview.label], ["main", "main"], "labels");
});

e2e.add("window_ipc_is_frozen_and_read_only", () => {
  const d = Object.getOwnPropertyDescriptor(window, "ipc");
  e2e.eq([d.writable, d.enumerable, d.configurable], [false, false, false], "flags");
  e2e.assert(Object.isFrozen(window.ipc), "not frozen");
});

e2e.add("get_version_answers_1_0_0", async () => {
  e2e.eq(await window.__ORVEL_INTERNALS__.invoke("get_version"), "1.0.0", "version");
});

e2e.add("unknown_command_is_not_found", async () => {
  let rejected = null;
  try {
    await window.__ORVEL_INTERNALS__.invoke("no_such_command");
  } catch (e) {
    rejected = e;
  }
  e2e.eq(rejected, "Command no_such_command not found", "rejection");
});
