// Events in the window "main": which listeners emit and emit_to reach, what each handler
// receives, unlisten, bad names and targets. (The suite runs again when the page is gone back
// to, so nothing here depends on being the first run.)
(function () {
  const internals = window.__ORVEL_INTERNALS__;
  // Deliveries, copied (the page's event object is reused for every listener).
  const received = [];
  const listen = (event, target, name) =>
    internals.invoke("plugin:event|listen", {
      event,
      target,
      handler: internals.transformCallback((e) =>
        received.push({ name, event: JSON.parse(JSON.stringify(e)) })),
    });
  // Waits for `count` deliveries, then a little longer for any that should not come.
  async function deliveries(count) {
    for (let i = 0; i < 100 && received.length < count; ++i) await e2e.sleep(20);
    await e2e.sleep(150);
    const out = received.splice(0);
    out.sort((a, b) => (a.name < b.name ? -1 : 1));
    return out;
  }

  const targets = {
    any: { kind: "Any" },
    anyLabel: { kind: "AnyLabel", label: "main" },
    app: { kind: "App" },
    window: { kind: "Window", label: "main" },
    webviewWindow: { kind: "WebviewWindow", label: "main" },
  };
  const ids = {};

  e2e.add("emit_to_window_main_reaches_any_window_and_anylabel", async () => {
    for (const [name, target] of Object.entries(targets)) ids[name] = await listen("e2e-sel", target, name);
    e2e.eq(await internals.invoke("plugin:event|emit_to",
      { target: { kind: "Window", label: "main" }, event: "e2e-sel", payload: { n: 1 } }), null, "answer");
    const got = await deliveries(3);
    e2e.eq(got, ["any", "anyLabel", "window"].map((name) =>
      ({ name, event: { event: "e2e-sel", payload: { n: 1 }, id: ids[name] } })), "deliveries");
  });

  e2e.add("emit_to_app_reaches_any_and_app", async () => {
    await internals.invoke("plugin:event|emit_to", { target: { kind: "App" }, event: "e2e-sel" });
    e2e.eq((await deliveries(2)).map((d) => [d.name, d.event.payload]), [["any", null], ["app", null]],
      "deliveries");
  });

  e2e.add("emit_reaches_every_listener_of_the_name", async () => {
    await internals.invoke("plugin:event|emit", { event: "e2e-sel", payload: "all" });
    const got = await deliveries(5);
    e2e.eq(got.map((d) => d.name), ["any", "anyLabel", "app", "webviewWindow", "window"], "names");
    got.forEach((d) => e2e.eq(d.event.id, ids[d.name], d.name + " id"));
  });

  e2e.add("unlisten_stops_delivery", async () => {
    e2e.eq(await internals.invoke("plugin:event|unlisten", { event: "e2e-sel", eventId: ids.any }), null,
      "answer");
    await internals.invoke("plugin:event|emit", { event: "e2e-sel" });
    e2e.eq((await deliveries(4)).map((d) => d.name), ["anyLabel", "app", "webviewWindow", "window"], "names");
  });

  e2e.add("bad_event_names_and_targets_are_refused", async () => {
    const errors = [];
    for (const args of [
      ["plugin:event|listen", { event: "a b", target: { kind: "Any" }, handler: 1 }],
      ["plugin:event|listen", { event: "a", target: { kind: "Window" }, handler: 1 }],
      ["plugin:event|listen", { event: "a", target: { kind: "Any" }, handler: "1" }],
      ["plugin:event|emit", { event: "a.b" }],
    ]) {
      try {
        await internals.invoke(...args);
        errors.push("resolved");
      } catch (e) {
        errors.push(e);
      }
    }
    const rule = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
    e2e.eq(errors, [
      "invalid args `event` for command `listen`: " + rule,
      "invalid args `target` for command `listen`: missing field `label`",
      "invalid args `handler` for command `listen`: invalid type: string \"1\", expected u32",
      "invalid args `event` for command `emit`: " + rule,
    ], "errors");
  });

})();
