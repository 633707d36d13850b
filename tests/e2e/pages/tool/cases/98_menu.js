// Menus from the page: a window menu built, installed, changed and read back, then the standard
// menu put back (the run closes the window through its Close Window accelerator).
e2e.add("menu_window_menu_built_changed_and_read_back", async () => {
  const internals = window.__ORVEL_INTERNALS__;
  const inv = internals.invoke;
  const handler = "__CHANNEL__:" + internals.transformCallback(() => {});
  const [rid, id] = await inv("plugin:menu|new", {
    kind: "Menu",
    options: {
      items: [
        {
          id: "e2e-tools",
          text: "Tools",
          items: [
            { id: "e2e-run", text: "Run", accelerator: "CmdOrCtrl+Shift+R", handler },
            { id: "e2e-flag", text: "Flag", checked: false },
          ],
        },
      ],
    },
  });
  e2e.eq([typeof rid, typeof id], ["number", "string"], "new answers [rid, id]");
  const replaced = await inv("plugin:menu|set_as_window_menu", { rid });
  e2e.eq(replaced.length, 2, "the menu it replaced");
  const [flag] = await inv("plugin:menu|get", { rid, kind: "Menu", id: "e2e-flag" });
  await inv("plugin:menu|set_checked", { rid: flag, checked: true });
  e2e.eq(await inv("plugin:menu|is_checked", { rid: flag }), true, "checked");
  const [run, runId, runKind] = await inv("plugin:menu|get", { rid, kind: "Menu", id: "e2e-run" });
  e2e.eq([runId, runKind], ["e2e-run", "MenuItem"], "the item found");
  await inv("plugin:menu|set_text", { rid: run, kind: "MenuItem", text: "Run now" });
  e2e.eq(await inv("plugin:menu|text", { rid: run, kind: "MenuItem" }), "Run now", "text");
  let kindError = null;
  try {
    await inv("plugin:menu|text", { rid, kind: "Menu" });
  } catch (e) {
    kindError = e;
  }
  e2e.eq(kindError, "unexpected menu item kind", "a menu has no text");
  const back = await inv("plugin:menu|set_as_window_menu", { rid: replaced[0] });
  e2e.eq(back[1], id, "the page's menu was the window's");
});
