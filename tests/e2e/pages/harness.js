// The page side of the end-to-end harness. A suite page (pages/<suite>/index.html) loads this
// file after its first script; the harness then loads every file of the suite's cases/ folder
// (in name order), runs the registered cases one after the other, reports each to /report and
// ends with {"case": "__done__"}.
//
// A case file registers cases with
//   e2e.add("name", async () => { ...; e2e.eq(actual, expected, "what"); return "detail"; });
// A case passes when its function resolves within e2e.caseTimeoutMs, fails when it throws,
// rejects or times out.
(function () {
  "use strict";
  const cases = [];

  async function report(record) {
    await fetch("/report", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(record),
    });
  }

  function withTimeout(promise, ms, what) {
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error((what || "case") + " timed out after " + ms + " ms")), ms);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement("script");
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error("cannot load " + src));
      document.head.appendChild(s);
    });
  }

  const show = (v) => {
    try { return JSON.stringify(v); } catch (_) { return String(v); }
  };

  window.e2e = {
    caseTimeoutMs: 15000,
    // options.timeoutMs: a longer limit for this case.
    add(name, fn, options) { cases.push({ name, fn, timeoutMs: options && options.timeoutMs }); },
    assert(condition, detail) { if (!condition) throw new Error(detail || "assertion failed"); },
    eq(actual, expected, what) {
      if (show(actual) !== show(expected)) {
        throw new Error((what || "value") + ": expected " + show(expected) + ", got " + show(actual));
      }
    },
    sleep(ms) { return new Promise((r) => setTimeout(r, ms)); },
    // How a promise settled: { resolved: value } or { rejected: reason }.
    async outcome(promise) {
      try {
        return { resolved: await promise };
      } catch (e) {
        return { rejected: e };
      }
    },
    // Like a user, through the test server: types text (if any) and presses keys (xdotool
    // names) in the visible window of that exact title, once it shows (at most 10 s). The keys
    // are pressed again while the window stays, unless options.once (a window that stays open);
    // options.focus false presses them once where the keyboard is (an open menu holds it)
    // without focusing the window first.
    async pressKeys(title, keys, text, options) {
      const once = !!(options && options.once);
      const focus = !(options && options.focus === false);
      const body = JSON.stringify({ title, keys, text, once, focus });
      const r = await fetch("/x/keys", { method: "POST", body });
      if (r.status !== 202) throw new Error("/x/keys: " + r.status);
    },
    // Another X client on the clipboard (xclip): what it reads as `target` (null when nothing),
    // and taking the clipboard with bytes of that type.
    async clipboardRead(target) {
      const r = await fetch("/x/clipboard?target=" + encodeURIComponent(target));
      return r.status === 200 ? new Uint8Array(await r.arrayBuffer()) : null;
    },
    async clipboardWrite(target, bytes) {
      const r = await fetch("/x/clipboard?target=" + encodeURIComponent(target), { method: "POST", body: bytes });
      if (r.status !== 204) throw new Error("/x/clipboard: " + r.status);
    },
    // The programs the program started so far: [[name, arg...], ...].
    async launches() {
      const text = await (await fetch("/x/launches")).text();
      return text.split("\n").filter((l) => l !== "").map((l) => l.split("\t"));
    },
    withTimeout,
    report,
    config: null,
  };

  async function run() {
    try {
      e2e.config = await (await fetch("/config.json")).json();
      const names = await (await fetch("cases/index.json")).json();
      for (const name of names) await loadScript("cases/" + name);
    } catch (e) {
      await report({ case: "__load__", ok: false, detail: String(e && e.message || e) });
    }
    for (const c of cases) {
      let ok = false;
      let detail = "";
      try {
        const result = await withTimeout(Promise.resolve().then(c.fn), c.timeoutMs || e2e.caseTimeoutMs, c.name);
        ok = true;
        detail = result === undefined ? "" : result;
      } catch (e) {
        detail = String(e && e.message || e);
      }
      await report({ case: c.name, ok, detail });
    }
    await report({ case: "__done__", ok: true, detail: cases.length + " cases" });
  }

  if (document.readyState === "complete") run();
  else window.addEventListener("load", run);
})();
