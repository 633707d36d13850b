// Context menus from the page in the real window: shown where the page asks (as X places the
// menu's window), kept until Escape (the popup call answers then, nothing activated), and an
// item chosen with the keyboard, its id arriving on the items' channel.
(function () {
  const internals = () => window.__ORVEL_INTERNALS__;
  const inv = (cmd, args) => internals().invoke(cmd, args);
  const title = "沃恩-剪映小助手";
  // Keys for an open menu: it holds the keyboard, as a user finds it.
  const pressInMenu = (keys) => e2e.pressKeys(title, keys, undefined, { focus: false });

  const activated = [];
  let handler = null;
  function channel() {
    if (handler === null)
      handler = "__CHANNEL__:" + internals().transformCallback((m) => activated.push(m.end ? m : m.message));
    return handler;
  }
  async function activations(from, count) {
    for (let i = 0; i < 250 && activated.length < from + count; ++i) await e2e.sleep(20);
    await e2e.sleep(300);
    return activated.slice(from);
  }

  // The visible override-redirect windows (menus) on the screen, as X sees them. (GTK keeps a
  // 1x1 helper window off the screen while a menu is up.)
  async function popups() {
    const all = await (await fetch("/x/windows")).json();
    return all.filter((w) => w.override_redirect && w.x + w.width > 0 && w.y + w.height > 0);
  }

  async function contextMenu() {
    const [rid] = await inv("plugin:menu|new", {
      kind: "Menu",
      options: {
        items: [
          { id: "ctx-one", text: "One", handler: channel() },
          { id: "ctx-two", text: "Two", handler: channel() },
          { item: "Separator" },
          { id: "ctx-three", text: "Three", handler: channel() },
        ],
      },
    });
    return rid;
  }

  // Starts a popup; resolves with its answer and notes when it came.
  function popup(args) {
    const state = { answered: false };
    state.answer = inv("plugin:menu|popup", args).then((v) => {
      state.answered = true;
      return v;
    });
    return state;
  }

  async function shownPopup() {
    for (let i = 0; i < 100; ++i) {
      const shown = await popups();
      if (shown.length > 0) return shown;
      await e2e.sleep(50);
    }
    throw new Error("no menu window became visible");
  }

  e2e.add("menu_popup_at_a_position_stays_until_escape", async () => {
    const rid = await contextMenu();
    const inner = await inv("plugin:window|inner_position");
    e2e.eq(await popups(), [], "menus shown before");
    const from = activated.length;
    const shown = popup({ rid, kind: "Menu", at: { Logical: { x: 40, y: 30 } } });
    const windows = await shownPopup();
    e2e.eq(windows.length, 1, "menu windows");
    e2e.eq([windows[0].x, windows[0].y], [inner.x + 40, inner.y + 30], "menu at");
    await e2e.sleep(500);
    e2e.eq(shown.answered, false, "answered while shown");
    await pressInMenu(["Escape"]);
    e2e.eq(await e2e.withTimeout(shown.answer, 5000, "popup answer"), null, "answer");
    e2e.eq(await activations(from, 0), [], "ids received");
    e2e.eq(await popups(), [], "menus shown after");
  });

  e2e.add("menu_popup_at_a_physical_position", async () => {
    const rid = await contextMenu();
    const inner = await inv("plugin:window|inner_position");
    const shown = popup({ rid, kind: "Menu", at: { Physical: { x: 200, y: 120 } } });
    const windows = await shownPopup();
    e2e.eq([windows[0].x, windows[0].y], [inner.x + 200, inner.y + 120], "menu at");
    await pressInMenu(["Escape"]);
    e2e.eq(await e2e.withTimeout(shown.answer, 5000, "popup answer"), null, "answer");
  });

  e2e.add("menu_popup_item_chosen_with_the_keyboard", async () => {
    const rid = await contextMenu();
    const from = activated.length;
    const shown = popup({ rid, kind: "Menu", at: { Logical: { x: 300, y: 200 } } });
    await shownPopup();
    // Down to One, Down to Two, Down past the separator to Three.
    await pressInMenu(["Down", "Down", "Down", "Return"]);
    e2e.eq(await e2e.withTimeout(shown.answer, 5000, "popup answer"), null, "answer");
    e2e.eq(await activations(from, 1), ["ctx-three"], "ids received");
    e2e.eq(await popups(), [], "menus shown after");
  });

})();
