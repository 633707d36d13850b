// The rest of the menu part in the real program: building a menu up with append, prepend and
// insert, reading and removing its items, the standard menu, the application menu, the two
// roles macOS alone has, enabling, accelerators and icons.
(function () {
  const inv = (cmd, args) => window.__ORVEL_INTERNALS__.invoke(cmd, args);
  const ids = async (rid, kind) =>
    (await inv("plugin:menu|items", { rid, kind })).map(([, id, k]) => id + ":" + k);

  e2e.add("menu_items_added_read_and_removed", async () => {
    const [rid] = await inv("plugin:menu|new", { kind: "Menu", options: { items: [{ id: "m-b", text: "B" }] } });
    const [sub] = await inv("plugin:menu|new", { kind: "Submenu", options: { id: "m-sub", text: "Sub" } });
    await inv("plugin:menu|append", { rid, kind: "Menu", items: [{ id: "m-d", text: "D" }, [sub, "Submenu"]] });
    await inv("plugin:menu|prepend", { rid, kind: "Menu", items: [{ id: "m-a", text: "A", checked: true }] });
    await inv("plugin:menu|insert", { rid, kind: "Menu", items: [{ item: "Separator" }], position: 2 });
    const listed = await ids(rid, "Menu");
    e2e.eq(listed.map((s) => s.split(":")[1]), ["Check", "MenuItem", "Predefined", "MenuItem", "Submenu"], "kinds");
    e2e.eq([listed[0], listed[1], listed[3], listed[4]], ["m-a:Check", "m-b:MenuItem", "m-d:MenuItem", "m-sub:Submenu"], "ids");
    const [d] = await inv("plugin:menu|get", { rid, kind: "Menu", id: "m-d" });
    e2e.eq(await inv("plugin:menu|remove", { rid, kind: "Menu", item: [d, "MenuItem"] }), null, "remove");
    const removed = await inv("plugin:menu|remove_at", { rid, kind: "Menu", position: 0 });
    e2e.eq([removed[1], removed[2]], ["m-a", "Check"], "remove_at");
    e2e.eq(await inv("plugin:menu|remove_at", { rid, kind: "Menu", position: 9 }), null, "past the end");
    e2e.eq((await ids(rid, "Menu")).length, 3, "left");
    e2e.eq(await inv("plugin:menu|get", { rid, kind: "Menu", id: "m-d" }), null, "gone");
  });

  e2e.add("menu_item_states_accelerator_and_icon", async () => {
    const [item] = await inv("plugin:menu|new", { kind: "MenuItem", options: { id: "m-e", text: "E" } });
    await inv("plugin:menu|set_enabled", { rid: item, kind: "MenuItem", enabled: false });
    e2e.eq(await inv("plugin:menu|is_enabled", { rid: item, kind: "MenuItem" }), false, "disabled");
    e2e.eq(await inv("plugin:menu|set_accelerator", { rid: item, kind: "MenuItem", accelerator: "CmdOrCtrl+Alt+J" }), null, "accelerator");
    e2e.eq(await e2e.outcome(inv("plugin:menu|set_accelerator", { rid: item, kind: "MenuItem", accelerator: "Ctrl+Nope+J" })),
      { rejected: "menu error: Couldn't parse accelerator `Ctrl+Nope+J`" }, "unreadable accelerator");
    const [icon] = await inv("plugin:menu|new", { kind: "Icon", options: { text: "I", icon: "Folder" } });
    e2e.eq(await inv("plugin:menu|set_icon", { rid: icon, icon: "TrashFull" }), null, "native icon");
    e2e.eq(await inv("plugin:menu|set_icon", { rid: icon, icon: { rgba: [255, 0, 0, 255], width: 1, height: 1 } }), null, "image");
    e2e.eq(await inv("plugin:menu|set_icon", { rid: icon }), null, "none");
    e2e.eq(await e2e.outcome(inv("plugin:menu|is_checked", { rid: icon })), { rejected: "The resource id " + icon + " is invalid." }, "not a check item");
  });

  e2e.add("menu_default_app_menu_and_macos_roles", async () => {
    const [a, idA] = await inv("plugin:menu|create_default");
    const [b, idB] = await inv("plugin:menu|create_default");
    e2e.assert(a !== b && idA !== idB, "a new pair each call");
    const top = await ids(a, "Menu");
    e2e.eq(top.length, 6, "the standard menus");
    const [sub] = await inv("plugin:menu|new", { kind: "Submenu", options: { text: "Window" } });
    e2e.eq(await inv("plugin:menu|set_as_windows_menu_for_nsapp", { rid: sub }), null, "windows menu");
    e2e.eq(await inv("plugin:menu|set_as_help_menu_for_nsapp", { rid: sub }), null, "help menu");
    const replaced = await inv("plugin:menu|set_as_app_menu", { rid: b });
    e2e.eq(replaced.length, 2, "the application menu it replaced");
    const back = await inv("plugin:menu|set_as_app_menu", { rid: replaced[0] });
    e2e.eq(back[1], idB, "the default menu was the application menu");
  });
})();
