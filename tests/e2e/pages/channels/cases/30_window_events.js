// Listeners that outlive the cases, for the shell cases (cases/channels/50_window_events.sh):
// "orvel://resize", and a close request held back once.
(function () {
  const internals = window.__ORVEL_INTERNALS__;
  e2e.add("window_listeners_for_the_shell_cases", async () => {
    // A resize is reported to the server as "late:resize".
    await internals.invoke("plugin:event|listen", {
      event: "orvel://resize",
      target: { kind: "Any" },
      handler: internals.transformCallback((e) =>
        e2e.report({ case: "late:resize", ok: true, detail: e.payload })),
    });
    // The first close request is held back and reported; the listener then goes, so the next
    // one closes the window.
    let closeId = null;
    closeId = await internals.invoke("plugin:event|listen", {
      event: "orvel://close-requested",
      target: { kind: "Window", label: "main" },
      handler: internals.transformCallback(async (e) => {
        await internals.invoke("plugin:event|unlisten", { event: "orvel://close-requested", eventId: closeId });
        e2e.report({ case: "late:close-requested", ok: true, detail: e });
      }, true),
    });
  });
})();
