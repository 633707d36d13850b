// The command bridge as the page meets it: answers and refusals on both transports, calls with
// a wrong launch key, and calls from a cross-origin frame. The last case switches this document
// to the message transport for good: case files after this one run on it. Once the suite has
// reported its end, the window goes on to a page of the second origin
// (pages/remote/bridge_remote.html), which reports its own case; cases/tool/95_bridge.sh waits
// for it.
(function () {
  const internals = window.__ORVEL_INTERNALS__;
  const WRONG_KEY = "wrongkeywrongkeywron";

  // Registers a one-shot callback pair; `settled` resolves with what arrives first.
  function callbacks() {
    let settle;
    const settled = new Promise((r) => { settle = r; });
    const ok = internals.transformCallback((v) => settle({ ok: v }), true);
    const err = internals.transformCallback((v) => settle({ err: v }), true);
    return { ok, err, settled };
  }

  // "pending" when nothing arrives within ms.
  function within(promise, ms) {
    return Promise.race([promise, e2e.sleep(ms).then(() => "pending")]);
  }

  async function rejection(promise) {
    try {
      return { resolved: await promise };
    } catch (e) {
      return e;
    }
  }

  function schemeHeaders(key, ok, err) {
    const h = { "Content-Type": "application/json", "Orvel-Callback": String(ok), "Orvel-Error": String(err) };
    if (key !== null) h["Orvel-Invoke-Key"] = key;
    return h;
  }

  e2e.add("bridge_scheme_refusals_and_not_found", async () => {
    e2e.eq(await rejection(internals.invoke("plugin:fs|open")),
      "Command plugin:fs|open not allowed by ACL", "ungranted key");
    e2e.eq(await rejection(internals.invoke("plugin:tray|new")), "plugin tray not found", "tray");
    e2e.eq(await rejection(internals.invoke("plugin:webview|internal_toggle_devtools")),
      "Command internal_toggle_devtools not found", "unknown plugin command");
    e2e.eq(await rejection(internals.invoke("plugin:fs")), "Command plugin:fs not allowed by ACL",
      "plugin key without command");
  });

  e2e.add("bridge_scheme_parse_failure_is_answered_500", async () => {
    const r = await fetch("ipc://localhost/get_version", {
      method: "POST", headers: schemeHeaders(null, 1, 2), body: "{}",
    });
    e2e.eq([r.status, r.headers.get("Orvel-Response"), await r.text()],
      [500, null, "missing Orvel-Invoke-Key header"], "answer");
  });

  e2e.add("bridge_wrong_key_on_the_scheme_gets_no_answer", async () => {
    const request = fetch("ipc://localhost/get_version", {
      method: "POST", headers: schemeHeaders(WRONG_KEY, 1, 2), body: "{}",
    }).then((r) => "answered " + r.status, (e) => "failed " + e);
    e2e.eq(await within(request, 2000), "pending", "scheme request");
  });

  e2e.add("bridge_wrong_key_on_the_message_handler_gets_no_answer", async () => {
    const c = callbacks();
    window.ipc.postMessage(JSON.stringify({
      cmd: "get_version", callback: c.ok, error: c.err, payload: {}, __ORVEL_INVOKE_KEY__: WRONG_KEY,
    }));
    e2e.eq(await within(c.settled, 2000), "pending", "callbacks");
  });

  e2e.add("bridge_cross_origin_frame_is_never_answered_as_the_page", async () => {
    const c = callbacks();
    const frame = document.createElement("iframe");
    const loaded = new Promise((r) => { frame.onload = r; });
    frame.src = e2e.config.remote_origin + "/remote/bridge_frame.html";
    document.body.appendChild(frame);
    await loaded;
    const report = new Promise((resolve) => {
      window.addEventListener("message", function onReport(event) {
        if (event.origin !== e2e.config.remote_origin) return;
        window.removeEventListener("message", onReport);
        resolve(event.data);
      });
    });
    // The frame posts and fetches with this page's callback ids, once with a guessed key.
    frame.contentWindow.postMessage({ ok: c.ok, err: c.err }, e2e.config.remote_origin);
    const seen = await e2e.withTimeout(report, 5000, "frame report");
    e2e.eq(seen.noKey, "500 missing Orvel-Invoke-Key header", "frame's keyless request");
    e2e.eq(seen.guessed, "pending", "frame's request with a guessed key");
    e2e.eq(await within(c.settled, 1500), "pending", "this page's callbacks");
    frame.remove();
  });

  // Last: a scheme request that fails in the page (an invalid header name) switches the
  // document to the message transport, where the same answers arrive.
  e2e.add("bridge_message_transport_answers_and_refusals", async () => {
    let switched = false;
    const warn = console.warn;
    console.warn = function (...args) {
      if (String(args[0]).includes("postMessage interface")) switched = true;
      return warn.apply(this, args);
    };
    try {
      // Stays pending: the message reader refuses the header too, with a console error only.
      internals.invoke("get_version", {}, { headers: { "bad name": "x" } }).then(() => {}, () => {});
      await e2e.sleep(200);
      e2e.assert(switched, "the scheme failure did not switch transports");
      e2e.eq(await internals.invoke("get_version"), "1.0.0", "get_version");
      e2e.eq(await rejection(internals.invoke("plugin:fs|open")),
        "Command plugin:fs|open not allowed by ACL", "ungranted key");
      e2e.eq(await rejection(internals.invoke("no_such_command")),
        "Command no_such_command not found", "unknown command");
      e2e.eq(await rejection(internals.invoke("plugin:tray|new")), "plugin tray not found", "tray");
    } finally {
      console.warn = warn;
    }
  });

  // After "__done__" is on record, the window navigates to the second origin.
  e2e.add("bridge_remote_page_follows_the_suite", () => {
    const opaque = e2e.config.origin + "/opaque/origins.html?report=" +
      encodeURIComponent(e2e.config.origin);
    const next = e2e.config.remote_origin + "/remote/bridge_remote.html?report=" +
      encodeURIComponent(e2e.config.origin) + "&next=" + encodeURIComponent(opaque);
    const poll = async () => {
      const results = await (await fetch("/results")).text();
      if (results.includes("__done__")) location.href = next;
      else setTimeout(poll, 100);
    };
    setTimeout(poll, 100);
    return "then " + next;
  });
})();
