// The injected page scripts as the front-end page meets them: invoke and its callbacks, the
// payload forms as the native side reads them, the read-only globals, and the plugin scripts
// (links, confirm, drag regions). Runs on the scheme transport (95_bridge.js switches later).
(function () {
  const internals = window.__ORVEL_INTERNALS__;

  // Watches what the page scripts do on their own: how many callbacks they register (two per
  // invoke) and which of their calls reject unhandled, during `action`.
  async function watchCalls(action, settleMs = 400) {
    const table = internals.callbacks;
    const set = table.set;
    let registered = 0;
    table.set = function (id, fn) {
      registered += 1;
      return set.call(this, id, fn);
    };
    const reasons = [];
    const onReject = (event) => {
      reasons.push(String(event.reason));
      event.preventDefault();
    };
    window.addEventListener("unhandledrejection", onReject);
    try {
      await action();
      await e2e.sleep(settleMs);
    } finally {
      delete table.set;
      window.removeEventListener("unhandledrejection", onReject);
    }
    return { calls: registered / 2, reasons };
  }

  e2e.add("scripts_invoke_from_first_script_sent_at_once", async () => {
    const first = window.__firstInvoke;
    e2e.assert(first && first.invoke, "the first script did not call invoke");
    e2e.eq(first.ipcPresent, true, "ipc present when the first script ran");
    const version = await first.invoke;
    e2e.eq(version, "1.0.0", "answer");
    e2e.eq(first.timers, 0, "waiting checks started");
    return "answered after " + first.answeredAfterMs + " ms";
  });

  e2e.add("scripts_concurrent_calls_settle_independently", async () => {
    const calls = [
      internals.invoke("get_version"),
      internals.invoke("no_such_command"),
      internals.invoke("plugin:fs|open"),
      internals.invoke("get_version"),
    ];
    const got = await Promise.all(calls.map(e2e.outcome));
    e2e.eq(got, [
      { resolved: "1.0.0" },
      { rejected: "Command no_such_command not found" },
      { rejected: "Command plugin:fs|open not allowed by ACL" },
      { resolved: "1.0.0" },
    ], "outcomes");
    e2e.eq(internals.callbacks.size, 0, "callbacks left behind");
  });

  e2e.add("scripts_500_text_answer_rejects_with_the_text", async () => {
    // A lone surrogate is valid JSON text for the page but not for the native JSON reader: the
    // request fails to parse and is answered 500 with a plain-text body.
    const got = await e2e.outcome(internals.invoke("get_version", { s: "\ud800" }));
    e2e.assert("rejected" in got, "resolved: " + JSON.stringify(got));
    e2e.eq(typeof got.rejected, "string", "rejection type");
    e2e.assert(!got.rejected.startsWith('"') && /parse|surrogate|invalid/i.test(got.rejected),
      "rejection: " + got.rejected);
    return got.rejected;
  });

  e2e.add("scripts_map_and_byte_members_arrive_as_json", async () => {
    // download_file reads `url` as a string: its complaint shows what arrived.
    const asMap = await e2e.outcome(internals.invoke("download_file", new Map([["url", 5]])));
    e2e.assert(/invalid args `url` for command `download_file`/.test(asMap.rejected) &&
      !/missing required key/.test(asMap.rejected), "map: " + asMap.rejected);
    const asBytes = await e2e.outcome(internals.invoke("download_file", { url: new Uint8Array([1, 2]) }));
    e2e.assert(/invalid args `url` for command `download_file`/.test(asBytes.rejected) &&
      /array|sequence/i.test(asBytes.rejected), "Uint8Array member: " + asBytes.rejected);
    // Byte data as the whole payload travels as bytes on the scheme.
    const raw = await e2e.outcome(internals.invoke("download_file", new Uint8Array([1, 2])));
    e2e.eq(raw.rejected, "invalid args `url` for command `download_file`: command download_file " +
      "expected a value for key url but the IPC call used a bytes payload", "bytes payload");
    return [asMap.rejected, asBytes.rejected].join(" | ");
  });

  e2e.add("scripts_run_callback_unknown_id_warns_and_throws_nothing", () => {
    const warnings = [];
    const warn = console.warn;
    console.warn = (...args) => warnings.push(args.join(" "));
    try {
      internals.runCallback(123456789, { any: 1 });
    } finally {
      console.warn = warn;
    }
    e2e.eq(warnings, ["[ORVEL] Couldn't find callback id 123456789. This might happen when the " +
      "app is reloaded while the native side is running an asynchronous operation."], "warnings");
  });

  e2e.add("scripts_globals_cannot_be_overwritten", () => {
    const targets = [
      [window, "ipc"], [window, "isOrvel"], [window, "__ORVEL_INTERNALS__"],
      [window, "__internal_unstable_listeners_function_id__"],
      [window, "__ORVEL_EVENT_PLUGIN_INTERNALS__"], [internals.plugins, "path"],
    ];
    for (const name of ["postMessage", "metadata", "__ORVEL_PATTERN__", "ipc", "convertFileSrc",
      "transformCallback", "unregisterCallback", "runCallback", "callbacks", "invoke"]) {
      targets.push([internals, name]);
    }
    for (const [object, name] of targets) {
      const before = object[name];
      const d = Object.getOwnPropertyDescriptor(object, name);
      e2e.eq([d.writable, d.enumerable, d.configurable], [false, false, false], name);
      let threw = false;
      try {
        "use strict";
        object[name] = null;
      } catch (_) {
        threw = true;
      }
      e2e.assert(object[name] === before, name + " changed");
      e2e.assert(!Reflect.deleteProperty(object, name), name + " deleted");
      e2e.assert(threw || object[name] === before, name);
    }
    e2e.eq(typeof window.__ORVEL_INVOKE_KEY__, "undefined", "key as a global");
    e2e.eq(internals.__ORVEL_PATTERN__.pattern, "brownfield", "pattern");
    e2e.eq([internals.plugins.path.sep, internals.plugins.path.delimiter], ["/", ":"], "path");
  });

  e2e.add("scripts_confirm_returns_a_promise", async () => {
    const watched = await watchCalls(async () => {
      const answer = window.confirm("proceed?");
      e2e.assert(answer instanceof Promise, "confirm returned " + typeof answer);
      // Declined, refused or answered; or a native dialog is up and waits for the user.
      // A native dialog titled with the application's name is up: the user dismisses it.
      const got = await Promise.race([e2e.outcome(answer), e2e.sleep(1000).then(() => "pending")]);
      e2e.eq(got, "pending", "answered before the user chose");
      await e2e.pressKeys("沃恩剪映小助手", ["Escape"]);
      e2e.eq(await e2e.outcome(answer), { resolved: false }, "dismissed");
    });
    e2e.eq(watched.calls, 1, "calls");
  });

  function link(href, target) {
    const a = document.createElement("a");
    a.href = href;
    if (target) a.target = target;
    a.textContent = "link";
    document.body.appendChild(a);
    return a;
  }

  function click(element, init) {
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
    element.dispatchEvent(event);
    return event;
  }

  e2e.add("scripts_blank_link_to_other_origin_opens_through_the_shell_once", async () => {
    const a = link(e2e.config.remote_origin + "/remote/frame.html?blank", "_blank");
    let prevented = null;
    const watched = await watchCalls(async () => {
      prevented = click(a).defaultPrevented;
    });
    a.remove();
    e2e.eq(prevented, true, "default prevented");
    e2e.eq(watched.calls, 1, "calls");
    e2e.assert(watched.reasons.every((r) => !/open_url/.test(r)), "opener called: " + watched.reasons);
    e2e.assert(watched.reasons.every((r) => /\bopen\b/.test(r)), "reasons: " + watched.reasons);
    return watched.reasons.join(" | ") || "resolved";
  });

  e2e.add("scripts_ctrl_click_opens_the_absolute_url_through_the_opener", async () => {
    const a = link(e2e.config.remote_origin + "/remote/../remote/frame.html?ctrl");
    let prevented = null;
    const watched = await watchCalls(async () => {
      prevented = click(a, { ctrlKey: true }).defaultPrevented;
    });
    // A plain click on the same link and a ctrl-click on a same-origin link are left alone.
    const plain = await watchCalls(async () => {
      a.addEventListener("click", (e) => e.preventDefault(), { once: true });
      click(a);
    }, 200);
    const same = link(e2e.config.origin + "/tool/index.html?same");
    same.addEventListener("click", (e) => e.preventDefault(), { once: true });
    const local = await watchCalls(async () => click(same, { ctrlKey: true }), 200);
    a.remove();
    same.remove();
    e2e.eq(prevented, true, "default prevented");
    e2e.eq([watched.calls, plain.calls, local.calls], [1, 0, 0], "calls");
    e2e.assert(watched.reasons.every((r) => /open_url/.test(r)), "reasons: " + watched.reasons);
    return watched.reasons.join(" | ") || "resolved";
  });

  e2e.add("scripts_drag_region_double_click_in_place_toggles_maximize", async () => {
    const region = document.createElement("div");
    region.setAttribute("data-orvel-drag-region", "");
    region.style.cssText = "position:fixed;left:0;top:0;width:50px;height:50px";
    document.body.appendChild(region);
    const mouse = (type, detail, x) => region.dispatchEvent(new MouseEvent(type, {
      bubbles: true, cancelable: true, button: 0, detail, clientX: x, clientY: 10,
    }));
    const press = await watchCalls(async () => mouse("mousedown", 1, 10));
    const moved = await watchCalls(async () => {
      mouse("mousedown", 2, 10);
      mouse("mouseup", 2, 12);
    }, 200);
    const still = await watchCalls(async () => {
      mouse("mousedown", 2, 10);
      mouse("mouseup", 2, 10);
    });
    region.remove();
    e2e.eq(press.reasons, ["Command plugin:window|start_dragging not allowed by ACL"], "single press");
    e2e.eq([press.calls, moved.calls, still.calls], [1, 0, 1], "calls");
    e2e.assert(still.reasons.every((r) => /internal_toggle_maximize/.test(r)), "reasons: " + still.reasons);
    return still.reasons.join(" | ") || "resolved";
  });

  e2e.add("scripts_cross_origin_frame_has_no_bridge", async () => {
    const frame = document.createElement("iframe");
    const loaded = new Promise((r) => { frame.onload = r; });
    frame.src = e2e.config.remote_origin + "/remote/scripts_frame.html";
    document.body.appendChild(frame);
    await loaded;
    const report = new Promise((resolve) => {
      window.addEventListener("message", function onReport(event) {
        if (event.origin !== e2e.config.remote_origin || !event.data.scriptsFrame) return;
        window.removeEventListener("message", onReport);
        resolve(event.data);
      });
    });
    frame.contentWindow.postMessage("look", e2e.config.remote_origin);
    const seen = await e2e.withTimeout(report, 5000, "frame report");
    frame.remove();
    e2e.eq(seen, {
      scriptsFrame: true, internals: "undefined", ipc: "undefined", isOrvel: "undefined",
      key: "undefined", keyInGlobals: false,
    }, "what the frame sees");
  });
})();
