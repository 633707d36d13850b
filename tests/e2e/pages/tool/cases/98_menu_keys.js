// Menus from the page used as a user uses them, with the keyboard of the real window (the test
// server presses the keys with xdotool): an item's accelerator, and the menu bar opened with F10
// and walked with the arrow keys. Each activation reaches the page as the item's id on the items'
// channel. The window gets its standard menu back at the end. (Context menus:
// 98_menu_popup.js.)
(function () {
  const internals = () => window.__ORVEL_INTERNALS__;
  const inv = (cmd, args) => internals().invoke(cmd, args);
  const title = "沃恩-剪映小助手";
  const press = (keys) => e2e.pressKeys(title, keys, undefined, { once: true });

  // The ids the items' channel received, in order (the channel is made by the first case).
  const activated = [];
  let handler = null;

  // Waits until `count` ids have arrived, then a little longer for any that should not come;
  // answers what arrived since `from`.
  async function activations(from, count) {
    for (let i = 0; i < 250 && activated.length < from + count; ++i) await e2e.sleep(20);
    await e2e.sleep(300);
    return activated.slice(from);
  }

  let standard = null; // the menu the window showed before, [rid, id]
  let bar = null; // the page's window menu

  e2e.add("menu_item_activated_by_its_accelerator", async () => {
    handler = "__CHANNEL__:" + internals().transformCallback((m) => activated.push(m.end ? m : m.message));
    [bar] = await inv("plugin:menu|new", {
      kind: "Menu",
      options: {
        items: [
          {
            id: "keys-tools",
            text: "Tools",
            items: [
              { id: "keys-run", text: "Run", accelerator: "CmdOrCtrl+Shift+K", handler },
              { id: "keys-flag", text: "Flag", checked: false, handler },
            ],
          },
          {
            id: "keys-second",
            text: "Second",
            items: [
              { id: "keys-alpha", text: "Alpha", handler },
              { id: "keys-beta", text: "Beta", handler },
              { id: "keys-gamma", text: "Gamma", handler },
            ],
          },
        ],
      },
    });
    standard = await inv("plugin:menu|set_as_window_menu", { rid: bar });
    const from = activated.length;
    await press(["ctrl+shift+k"]);
    e2e.eq(await activations(from, 1), ["keys-run"], "ids received");
  });

  e2e.add("menu_bar_walked_with_the_keyboard_activates_the_item", async () => {
    // F10 opens the first menu (Tools); Right goes on to Second; Down twice reaches Beta.
    const from = activated.length;
    await press(["F10", "Right", "Down", "Down", "Return"]);
    e2e.eq(await activations(from, 1), ["keys-beta"], "ids received");
  });

  e2e.add("menu_check_item_chosen_with_the_keyboard_turns_on", async () => {
    const [flag] = await inv("plugin:menu|get", { rid: bar, kind: "Menu", id: "keys-flag" });
    e2e.eq(await inv("plugin:menu|is_checked", { rid: flag }), false, "before");
    const from = activated.length;
    await press(["F10", "Down", "Down", "Return"]);
    e2e.eq(await activations(from, 1), ["keys-flag"], "ids received");
    e2e.eq(await inv("plugin:menu|is_checked", { rid: flag }), true, "after");
  });

  e2e.add("menu_standard_window_menu_back", async () => {
    e2e.assert(standard !== null, "the page's menu was installed");
    const back = await inv("plugin:menu|set_as_window_menu", { rid: standard[0] });
    e2e.eq(back.length, 2, "the page's menu replaced");
  });
})();
