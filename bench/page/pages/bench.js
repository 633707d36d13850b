// The page side of the page benchmarks. GET /mode says what to do: {"mode": "startup"} (the
// first script's report is all) or {"mode": "bridge", ...counts}, which times `invoke` against
// the bare echoes of bench/page/page_host.cc and reports each measure as
// {"kind": "result", "name", "unit", "samples": {variant: [one number per round]}}, then
// {"kind": "done"}. Variants of one measure run in turn within a round, in an order that
// alternates between rounds. Besides the program and its baseline, some measures carry
// variants that tell where the difference goes: "platform_echo" (the echo through the
// program's platform layer) and "headers_echo" (the raw echo sent with the scheme transport's
// request headers and read as JSON). performance.now() is only good to 1 ms here, so every sample
// times a whole loop.
(async function () {
  const report = (record) =>
    fetch("/report", { method: "POST", body: JSON.stringify(record) });
  const config = await (await fetch("/mode")).json();
  if (config.mode !== "bridge") return;

  const internals = window.__ORVEL_INTERNALS__;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const fail = (text) => report({ kind: "error", text: String(text) });

  try {
    // The raw baselines are put on the web view when its first load starts.
    for (let i = 0; i < 250 && !(window.webkit && window.webkit.messageHandlers &&
        window.webkit.messageHandlers.benchraw); i++) await sleep(20);
    if (!window.webkit.messageHandlers.benchraw) throw new Error("no benchraw message handler");

    const pending = new Map();
    let nextId = 1;
    window.__benchRawReply = (m) => {
      const resolve = pending.get(m.id);
      pending.delete(m.id);
      resolve(m.v);
    };
    const rawMessage = (v) => new Promise((resolve) => {
      const id = nextId++;
      pending.set(id, resolve);
      window.webkit.messageHandlers.benchraw.postMessage(JSON.stringify({ id, v }));
    });
    const schemeEcho = (scheme) => () =>
      fetch(scheme + "://localhost/echo", { method: "POST", body: "{}" }).then((r) => r.text());
    const invokeVersion = () => internals.invoke("get_version");
    // The raw echo with the request the scheme transport sends: its headers, a JSON body, and
    // the answer read as JSON.
    const transportHeaders = {
      "Content-Type": "application/json",
      "Orvel-Callback": "1",
      "Orvel-Error": "2",
      "Orvel-Invoke-Key": "0123456789abcdefghij",
    };
    const headersEcho = () =>
      fetch("benchraw://localhost/echo", { method: "POST", body: "{}", headers: transportHeaders })
        .then((r) => r.json());

    // Per-call milliseconds of n calls one after the other, or of n calls all started at once.
    async function sequential(call, n) {
      const t0 = performance.now();
      for (let i = 0; i < n; i++) await call();
      return (performance.now() - t0) / n;
    }
    // Batches of n concurrent calls, one batch after the other, for a total of config.seq.
    async function concurrent(call, n) {
      const batches = Math.max(1, Math.round(config.seq / n));
      const t0 = performance.now();
      for (let b = 0; b < batches; b++) {
        const all = [];
        for (let i = 0; i < n; i++) all.push(call());
        await Promise.all(all);
      }
      return (performance.now() - t0) / (n * batches);
    }
    // One measure: each variant once per round; `run(variant)` gives one sample.
    async function measure(name, unit, variants, run, rounds = config.rounds) {
      const samples = {};
      const names = Object.keys(variants);
      for (const v of names) samples[v] = [];
      for (let round = 0; round < rounds; round++) {
        const order = round % 2 ? names.slice().reverse() : names;
        for (const v of order) samples[v].push(await run(variants[v]));
      }
      await report({ kind: "result", name, unit, samples });
    }
    async function check(what, value, expected) {
      if (value !== expected) throw new Error(what + ": " + JSON.stringify(value));
    }

    // Every path answers before anything is timed.
    await check("get_version", await invokeVersion(), "1.0.0");
    await check("raw scheme", await schemeEcho("benchraw")(), "{}");
    await check("platform scheme", await schemeEcho("benchecho")(), "{}");
    await check("raw scheme, transport headers", JSON.stringify(await headersEcho()), "{}");
    await check("raw message", await rawMessage("1.0.0"), "1.0.0");

    // ---- small calls on the scheme transport
    const smallScheme = {
      program: invokeVersion,
      baseline: schemeEcho("benchraw"),
      platform_echo: schemeEcho("benchecho"),
      headers_echo: headersEcho,
    };
    for (const call of Object.values(smallScheme)) await sequential(call, config.warm);
    await measure("scheme: get_version, sequential", "ms/call", smallScheme,
      (call) => sequential(call, config.seq));
    await measure("scheme: get_version, " + config.conc + " concurrent", "ms/call", smallScheme,
      (call) => concurrent(call, config.conc));

    // ---- large bodies on the scheme transport (throughput in MiB/s)
    for (const mib of config.sizes) {
      const n = mib * 1024 * 1024;
      const body = new Uint8Array(n);
      for (let i = 0; i < n; i += 4096) body[i] = i & 255;
      const up = {
        program: () => internals.invoke("bench_sink", body),
        baseline: () => fetch("benchraw://localhost/sink", { method: "POST", body }).then((r) => r.text()),
        platform_echo: () => fetch("benchecho://localhost/sink", { method: "POST", body }).then((r) => r.text()),
      };
      const down = {
        program: () => internals.invoke("bench_bytes", { n }),
        baseline: () => fetch("benchraw://localhost/bytes/" + n, { method: "POST", body: "{}" }).then((r) => r.arrayBuffer()),
        platform_echo: () => fetch("benchecho://localhost/bytes/" + n, { method: "POST", body: "{}" }).then((r) => r.arrayBuffer()),
      };
      await check("sink", await up.program(), n);
      await check("bytes", (await down.program()).byteLength, n);
      await check("raw sink", await up.baseline(), String(n));
      await check("raw bytes", (await down.baseline()).byteLength, n);
      const throughput = async (call) => {
        const t0 = performance.now();
        await call();
        return mib / ((performance.now() - t0) / 1000);
      };
      await measure("scheme: " + mib + " MiB page -> command", "MiB/s", up, throughput,
        config.big_rounds);
      await measure("scheme: " + mib + " MiB command -> page", "MiB/s", down, throughput,
        config.big_rounds);
    }

    // ---- small calls on the message transport. A scheme request that fails in the page (an
    // invalid header name) moves this document to the message transport for good; that one
    // call stays unanswered.
    let switched = false;
    const warn = console.warn;
    console.warn = function (...args) {
      if (String(args[0]).includes("postMessage interface")) switched = true;
      return warn.apply(this, args);
    };
    internals.invoke("get_version", {}, { headers: { "bad name": "x" } }).then(() => {}, () => {});
    for (let i = 0; i < 100 && !switched; i++) await sleep(10);
    console.warn = warn;
    if (!switched) throw new Error("the transport did not switch to messages");
    await check("get_version by message", await invokeVersion(), "1.0.0");

    const smallMessage = { program: invokeVersion, baseline: () => rawMessage("1.0.0") };
    for (const call of Object.values(smallMessage)) await sequential(call, config.warm);
    await measure("message: get_version, sequential", "ms/call", smallMessage,
      (call) => sequential(call, config.seq));
    await measure("message: get_version, " + config.conc + " concurrent", "ms/call", smallMessage,
      (call) => concurrent(call, config.conc));
  } catch (e) {
    await fail(e && e.stack ? e.stack : e);
  }
  await report({ kind: "done" });
})();
