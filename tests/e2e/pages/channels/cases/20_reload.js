// Listener ids start at 0 in a fresh process. After a reload the native side still names the
// previous document's listener ids; the new document skips them and delivers to its own
// listener only.
e2e.add("old_listener_ids_are_skipped_after_a_reload", async () => {
  const internals = window.__ORVEL_INTERNALS__;
  const oldId = Number(sessionStorage.getItem("e2e-old-id"));
  const seen = [];
  const handler = internals.transformCallback((event) => seen.push(JSON.parse(JSON.stringify(event))));
  const id = await internals.invoke("plugin:event|listen",
    { event: "e2e-reload", target: { kind: "Any" }, handler });
  // The first document's listener was the first of the process.
  e2e.eq([oldId, id], [0, 1], "listener ids");
  await internals.invoke("plugin:event|emit", { event: "e2e-reload", payload: 7 });
  for (let i = 0; i < 100 && seen.length < 1; ++i) await e2e.sleep(20);
  await e2e.sleep(200);
  e2e.eq(seen, [{ event: "e2e-reload", payload: 7, id }], "delivered");
  const registry = window.__internal_unstable_listeners_object_id__;
  e2e.eq(Object.keys(registry["e2e-reload"]), [String(id)], "the new document's registry");
});
