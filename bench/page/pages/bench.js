// The page side of the page benchmarks. GET /mode says what to do: {"mode": "startup"} (the
// first script's report is all) or {"mode": "bridge", ...counts}, which times `invoke` against
// the bare echoes of bench/page/page_host.cc and reports each measure as
// {"kind": "result", "name", "unit", "samples": {variant: [one number per round]}} (and, for
// the small calls, {"kind": "cpu", "name", "costs": {variant: {ui, web, network}}}, each
// process's CPU microseconds per call), then
// {"kind": "done"}. Variants of one measure run in turn within a round, in an order that
// alternates between rounds. Besides the program and its baseline, some measures carry
// variants that tell where the difference goes: "platform_echo" (the echo through the
// program's platform layer) and "wire_replica" (the raw baseline with the transport's own
// request and answer forms, without `invoke` and the bridge), "platform_wire" (the same through
// the program's platform layer), "callback_replica" (the same
// with `invoke`'s callback table) and "extension_echo" (a message through the program's own
// message path that the bridge answers at once, without `invoke` or a command) and
// "bridge_direct" (the whole call through the bridge and get_version, without `invoke` and the
// transport scripts) and "bridge_early" (a scheme request that the bridge refuses while
// reading its headers). performance.now() is only good to 1 ms here, so every sample
// times a whole loop.
(async function () {
  // Mode "http": {"url", "mib", "rounds"}. Fetches the URL through the HTTP plugin and streams
  // its body to this page (program) against the bare scheme echo of as many bytes (baseline);
  // marks "idle" before and "fetched" after the plugin's rounds, so that the runner can read
  // the program's memory.
  async function httpSuite(config) {
    const internals = window.__ORVEL_INTERNALS__;
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const send = (record) => fetch("/report", { method: "POST", body: JSON.stringify(record) });
    const n = config.mib * 1024 * 1024;
    const streamed = async () => {
      const clientConfig = { method: "GET", url: config.url, headers: [] };
      const rid = await internals.invoke("plugin:http|fetch", { clientConfig });
      const head = await internals.invoke("plugin:http|fetch_send", { rid });
      let total = 0;
      let count = 0;
      let expected = null;
      let ended;
      const done = new Promise((resolve) => (ended = resolve));
      // Large pieces are fetched by the page, so the end message may come before them.
      const id = internals.transformCallback((m) => {
        if (m.end) expected = m.index;
        else {
          total += m.message.byteLength - 1;  // each piece ends in a framing byte
          count++;
        }
        if (expected !== null && count === expected) ended();
      });
      await internals.invoke("plugin:http|fetch_read_body",
        { rid: head.rid, streamChannel: "__CHANNEL__:" + id });
      await done;
      return total;
    };
    const echo = () => fetch("benchraw://localhost/bytes/" + n, { method: "POST", body: "{}" })
      .then((r) => r.arrayBuffer()).then((b) => b.byteLength);
    try {
      await send({ kind: "idle" });
      await sleep(500);
      const timed = async (call) => {
        const t0 = performance.now();
        const got = await call();
        if (got !== n) throw new Error("received " + got + " of " + n + " bytes");
        return config.mib / ((performance.now() - t0) / 1000);
      };
      const program = [];
      for (let i = 0; i < config.rounds; i++) program.push(await timed(streamed));
      await send({ kind: "fetched" });
      await sleep(500);
      const baseline = [];
      for (let i = 0; i < config.rounds; i++) baseline.push(await timed(echo));
      await send({ kind: "result", name: "http: " + config.mib + " MiB fetched and streamed to the page",
        unit: "MiB/s", samples: { program, baseline } });
    } catch (e) {
      await send({ kind: "error", text: String(e && e.stack || e) });
    }
    await send({ kind: "done" });
  }

  const report = (record) =>
    fetch("/report", { method: "POST", body: JSON.stringify(record) });
  const config = await (await fetch("/mode")).json();
  if (config.mode === "fs") return fileSuite(config, report);
  if (config.mode === "http") return httpSuite(config);
  if (config.mode === "events") return eventsSuite(config, report);
  if (config.mode !== "bridge") return;

  const internals = window.__ORVEL_INTERNALS__;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const fail = (text) => report({ kind: "error", text: String(text) });
  // config.parts, when given, names the groups of measures to run (a run that looks at one
  // thing): "scheme_small", "scheme_shell", "scheme_big", "message_small", "message_forms",
  // "message_big", "message_shell". Without it every group runs.
  const want = (part) => !config.parts || config.parts.includes(part);

  try {
    // The raw baselines are put on the web view when its first load starts.
    for (let i = 0; i < 250 && !(window.webkit && window.webkit.messageHandlers &&
        window.webkit.messageHandlers.benchraw); i++) await sleep(20);
    if (!window.webkit.messageHandlers.benchraw) throw new Error("no benchraw message handler");

    const pending = new Map();
    let nextId = 1;
    window.__benchRawReply = (m) => {
      if (m.floor !== undefined) return floorRun(m.floor, m.v);
      const id = m.id !== undefined ? m.id : m.callback;
      const resolve = pending.get(id);
      pending.delete(id);
      resolve(m.v !== undefined ? m.v : "1.0.0");
    };
    const rawMessage = (v) => new Promise((resolve) => {
      const id = nextId++;
      pending.set(id, resolve);
      window.webkit.messageHandlers.benchraw.postMessage(JSON.stringify({ id, v }));
    });
    const schemeEcho = (scheme) => () =>
      fetch(scheme + "://localhost/echo", { method: "POST", body: "{}" }).then((r) => r.text());
    const invokeVersion = () => internals.invoke("get_version");
    // The raw baselines with the transports' own wire forms: on the scheme, the request headers
    // and JSON body that the transport sends and the answer as the bridge gives it ("/wire":
    // "Orvel-Response", exposed, and a JSON body), read as the transport reads it; as a message,
    // the text the transport posts (answered by evaluating it back).
    const transportHeaders = {
      "Content-Type": "application/json",
      "Orvel-Callback": "1",
      "Orvel-Error": "2",
      "Orvel-Invoke-Key": "0123456789abcdefghij",
    };
    const schemeWire = (scheme = "benchraw") => () =>
      fetch(scheme + "://localhost/wire", { method: "POST", body: "{}", headers: transportHeaders })
        .then((r) => {
          const id = r.headers.get("Orvel-Response") === "ok" ? 1 : 2;
          const type = (r.headers.get("Content-Type") || "").split(",")[0];
          return (type === "application/json" ? r.json() : r.text()).then((v) => ({ id, v }));
        })
        .then((answer) => answer.v);
    // The scheme wire form with `invoke`'s own bookkeeping: the page's callback table (two
    // one-shot callbacks per call, answered through runCallback).
    const callbackWire = () => new Promise((resolve, reject) => {
      const ok = internals.transformCallback((v) => { resolve(v); internals.unregisterCallback(err); }, true);
      const err = internals.transformCallback((v) => { reject(v); internals.unregisterCallback(ok); }, true);
      schemeWire()().then((v) => internals.runCallback(ok, v));
    });
    // The floor of a call on bare WebKit: the call as the protocol has any page make it, with
    // none of the program's code on either side. In the page: a promise, two one-shot callbacks
    // under random 32-bit ids from the cryptographic source kept in a table, the payload written
    // through the serialiser's replacer, the command in the URL or the message. On the scheme,
    // the transport's request, answered by a bare handler that reads what any handler must (the
    // call's headers and body) and answers as the bridge does, the answer read by its
    // Orvel-Response and Content-Type; as a message, the transport's text, read by a bare handler
    // for its callback id and answered with one JSON argument.
    const floorCallbacks = new Map();
    const floorIds = () => {
      for (;;) {
        const ids = window.crypto.getRandomValues(new Uint32Array(2));
        if (ids[0] !== ids[1] && !floorCallbacks.has(ids[0]) && !floorCallbacks.has(ids[1])) return ids;
      }
    };
    // The replacer of the page scripts' serialiser (shell/scripts/js/payload.js).
    const ipcReplacer = (_key, value) => {
      if (value instanceof Map) return Object.fromEntries(value.entries());
      if (value instanceof Uint8Array) return Array.from(value);
      if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
      if (value !== null && typeof value === "object" && "__ORVEL_TO_IPC_KEY__" in value) {
        return value.__ORVEL_TO_IPC_KEY__();
      }
      return value;
    };
    const floorRun = (id, value) => {
      const callback = floorCallbacks.get(id);
      if (callback) callback(value);
    };
    const floorCall = (cmd, payload, send) => new Promise((resolve, reject) => {
      const ids = floorIds();
      const ok = ids[0];
      const err = ids[1];
      floorCallbacks.set(ok, (v) => { floorCallbacks.delete(ok); floorCallbacks.delete(err); resolve(v); });
      floorCallbacks.set(err, (v) => { floorCallbacks.delete(ok); floorCallbacks.delete(err); reject(v); });
      send(cmd, ok, err, JSON.stringify(payload, ipcReplacer));
    });
    const floorSchemeOf = (command, args) => () => floorCall(command, args, (cmd, ok, err, body) => {
      fetch("benchraw://localhost/call/" + encodeURIComponent(cmd), {
        method: "POST", body,
        headers: { ...transportHeaders, "Orvel-Callback": String(ok), "Orvel-Error": String(err) },
      }).then((r) => {
        const id = r.headers.get("Orvel-Response") === "ok" ? ok : err;
        const type = (r.headers.get("Content-Type") || "").split(",")[0];
        const read = type === "application/json" ? r.json() : type === "text/plain" ? r.text() : r.arrayBuffer();
        return read.then((v) => floorRun(id, v));
      });
    });
    const floorMessageOf = (command, args) => () => floorCall(command, args, (cmd, ok, err, payload) => {
      window.webkit.messageHandlers.benchraw.postMessage('{"cmd":' + JSON.stringify(cmd) +
        ',"callback":' + ok + ',"error":' + err + ',"options":{"customProtocolIpcBlocked":true},"payload":' +
        payload + ',"__ORVEL_INVOKE_KEY__":"floor000000000000000"}');
    });
    const floorScheme = floorSchemeOf("get_version", {});
    const floorMessage = floorMessageOf("get_version", {});
    // The bridge itself, without `invoke` and the transport scripts: the request or message that
    // the transport would send, built here with the launch key that the benchmark program
    // hands out, answered into the page's callback table.
    const key = await (await fetch("benchraw://localhost/key")).text();
    const bridgeScheme = () => new Promise((resolve) => {
      const ok = internals.transformCallback(resolve, true);
      fetch("ipc://localhost/get_version", {
        method: "POST", body: "{}",
        headers: { "Content-Type": "application/json", "Orvel-Callback": String(ok), "Orvel-Error": String(ok + 1), "Orvel-Invoke-Key": key },
      }).then((r) => r.json()).then((v) => internals.runCallback(ok, v));
    });
    // The same request without its callback header: the bridge refuses it while reading the
    // headers, before any call is handled, so this is the floor of a scheme answer from the
    // bridge.
    const bridgeEarly = () =>
      fetch("ipc://localhost/get_version", {
        method: "POST", body: "{}",
        headers: { "Content-Type": "application/json", "Orvel-Error": "1", "Orvel-Invoke-Key": key },
      }).then((r) => r.text());
    const bridgeMessage = () => new Promise((resolve) => {
      const ok = internals.transformCallback(resolve, true);
      window.ipc.postMessage('{"cmd":"get_version","callback":' + ok + ',"error":' + (ok + 1) +
        ',"options":{"customProtocolIpcBlocked":true},"payload":{},"__ORVEL_INVOKE_KEY__":"' + key + '"}');
    });
    const messageWire = () => new Promise((resolve) => {
      const id = nextId++;
      pending.set(id, resolve);
      const options = Object.assign({}, undefined, { customProtocolIpcBlocked: true });
      const data = JSON.stringify({ cmd: "get_version", callback: id, error: id + 1, options, payload: {} });
      window.webkit.messageHandlers.benchraw.postMessage(
        data.slice(0, -1) + ',"__ORVEL_INVOKE_KEY__":"0123456789abcdefghij"}');
    });

    // Per-call milliseconds of n calls one after the other, or of n calls all started at once.
    async function sequential(call, n) {
      const t0 = performance.now();
      for (let i = 0; i < n; i++) await call();
      return (performance.now() - t0) / n;
    }
    // How many parts of n calls make config.seq calls.
    const partsOf = (n) => Math.max(1, Math.round(config.seq / n));
    // Batches of n concurrent calls, one batch after the other, for a total of config.seq.
    async function concurrent(call, n, batches = partsOf(n)) {
      const t0 = performance.now();
      for (let b = 0; b < batches; b++) {
        const all = [];
        for (let i = 0; i < n; i++) all.push(call());
        await Promise.all(all);
      }
      return (performance.now() - t0) / (n * batches);
    }
    // The variants a measure runs: config.variants, when given, keeps only those (a run under a
    // profiler).
    const measured = (variants) =>
      Object.keys(variants).filter((v) => !config.variants || config.variants.includes(v));
    // One measure, in rounds: each variant runs `slices` slices a round, the variants taking
    // turns slice by slice (in an order that alternates from slice to slice), so that a change
    // in the machine's load during the round falls on every variant alike rather than on the
    // one whose turn it was. `run(variant)` gives one slice's figure; every slice of a measure
    // is the same work, so a round's sample is their mean. With one slice a round, each variant
    // runs once per round and its figure is the round's sample.
    async function measure(name, unit, variants, run, rounds = config.rounds, slices = 1) {
      const names = measured(variants);
      const samples = {};
      for (const v of names) samples[v] = [];
      for (let round = 0; round < rounds; round++) {
        const spent = {};
        for (const v of names) spent[v] = 0;
        for (let s = 0; s < slices; s++) {
          const order = (round * slices + s) % 2 ? names.slice().reverse() : names;
          for (const v of order) spent[v] += await run(variants[v]);
        }
        for (const v of names) samples[v].push(spent[v] / slices);
      }
      await report({ kind: "result", name, unit, samples });
    }
    // config.seq calls one after the other per variant and round, in slices of config.slice.
    const measureSequential = (name, variants) =>
      measure(name, "ms/call", variants, (call) => sequential(call, config.slice), config.rounds,
        partsOf(config.slice));
    // Batches of config.conc calls started at once, a slice being one batch.
    const measureConcurrent = (name, variants) =>
      measure(name, "ms/call", variants, (call) => concurrent(call, config.conc, 1), config.rounds,
        partsOf(config.conc));
    // The CPU time that each process of the program spends per call of each variant (the
    // runner reads it from /proc around a run of n calls): where a variant's extra time goes,
    // and whether it is work at all or waiting. Median of three runs, microseconds. The
    // variants take turns run by run: work the engine has left over from the measures before
    // (a collection of their garbage) falls into the first run made, and the median drops it.
    async function cpuPerCall(name, variants, run, n) {
      const cpu = async () => (await fetch("/cpu")).json();
      const names = measured(variants);
      const runs = {};
      for (const v of names) runs[v] = { ui: [], web: [], network: [] };
      for (let i = 0; i < 3; i++) {
        for (const v of names) {
          const before = await cpu();
          await run(variants[v], n);
          const after = await cpu();
          for (const k of Object.keys(runs[v])) runs[v][k].push((after[k] - before[k]) / n / 1000);
        }
      }
      const median = (a) => a.sort((x, y) => x - y)[1];
      const costs = {};
      for (const v of names) {
        costs[v] = { ui: median(runs[v].ui), web: median(runs[v].web), network: median(runs[v].network) };
      }
      await report({ kind: "cpu", name, costs });
    }

    // get_version and its variants on one transport: warm-up calls, then sequential and
    // concurrent calls, then each process's CPU time per call.
    async function smallCalls(transport, variants) {
      for (const call of Object.values(variants)) await sequential(call, config.warm);
      await measureSequential(transport + ": get_version, sequential", variants);
      await measureConcurrent(transport + ": get_version, " + config.conc + " concurrent", variants);
      await cpuPerCall(transport + ": get_version, sequential", variants, sequential, config.seq);
    }
    async function check(what, value, expected) {
      if (value !== expected) throw new Error(what + ": " + JSON.stringify(value));
    }

    // Every path answers before anything is timed.
    await check("get_version", await invokeVersion(), "1.0.0");
    await check("raw scheme", await schemeEcho("benchraw")(), "{}");
    await check("platform scheme", await schemeEcho("benchecho")(), "{}");
    await check("raw scheme, wire form", await schemeWire()(), "1.0.0");
    await check("a call on bare WebKit, scheme", await floorScheme(), "1.0.0");
    await check("platform scheme, wire form", await schemeWire("benchecho")(), "1.0.0");
    await check("bridge by scheme, no invoke", await bridgeScheme(), "1.0.0");
    await check("bridge refusing a call", await bridgeEarly(), "missing Orvel-Callback header");
    await check("raw message", await rawMessage("1.0.0"), "1.0.0");

    // ---- pure page-script costs, no I/O: microseconds per call
    {
      const n = 20000;
      const perCall = (fn) => {
        const t0 = performance.now();
        for (let i = 0; i < n; i++) fn(i);
        return ((performance.now() - t0) * 1000) / n;
      };
      const u32 = new Uint32Array(1);
      const costs = {
        "two ids from crypto.getRandomValues": perCall(() => {
          window.crypto.getRandomValues(u32);
          window.crypto.getRandomValues(new Uint32Array(1));
        }),
        "two ids from Math.random": perCall(() => (Math.random() * 4294967296) ^ (Math.random() * 4294967296)),
        "message text as the message transport builds it": perCall((i) => {
          const options = Object.assign({}, undefined, { customProtocolIpcBlocked: true });
          const replacer = (_k, v) => (v instanceof Map ? Object.fromEntries(v.entries()) : v);
          const data = JSON.stringify({ cmd: "get_version", callback: i, error: i + 1, options, payload: {} }, replacer);
          return data.slice(0, -1) + ',"__ORVEL_INVOKE_KEY__":"0123456789abcdefghij"}';
        }),
        "request as the scheme transport builds it": perCall((i) => {
          const headers = Object.create(null);
          headers["Content-Type"] = "application/json";
          headers["Orvel-Callback"] = String(i);
          headers["Orvel-Error"] = String(i + 1);
          headers["Orvel-Invoke-Key"] = "0123456789abcdefghij";
          return [internals.convertFileSrc("get_version", "ipc"), JSON.stringify({}), headers];
        }),
        "callback table: two callbacks, one answered": perCall(() => {
          const ok = internals.transformCallback(() => 0, true);
          const err = internals.transformCallback(() => 0, true);
          internals.runCallback(ok, 1);
          internals.unregisterCallback(err);
        }),
      };
      await report({ kind: "info", costs });
    }

    // ---- small calls on the scheme transport
    const smallScheme = {
      program: invokeVersion,
      baseline: schemeEcho("benchraw"),
      platform_echo: schemeEcho("benchecho"),
      wire_replica: schemeWire(),
      platform_wire: schemeWire("benchecho"),
      callback_replica: callbackWire,
      bridge_direct: bridgeScheme,
      bridge_early: bridgeEarly,
      protocol_floor: floorScheme,
    };
    if (want("scheme_small")) await smallCalls("scheme", smallScheme);

    // ---- a shell command against get_version and the echo: `plugin:path|join` should sit at
    // the same ratio to the echo as get_version.
    const joinArgs = { paths: ["a", "b"] };
    const joinPaths = () => internals.invoke("plugin:path|join", joinArgs);
    await check("path join", await joinPaths(), "a/b");
    const shellScheme = {
      program: joinPaths, get_version: invokeVersion, baseline: schemeEcho("benchraw"),
      protocol_floor: floorSchemeOf("plugin:path|join", joinArgs),
    };
    if (want("scheme_shell")) {
      await measureSequential("scheme: plugin:path|join, sequential", shellScheme);
    }

    // ---- `image` `rgba` of a 1920x1080 image (8 MiB of pixels as a JSON array) against the
    // bare scheme answering the same JSON text.
    const pixelCount = 1920 * 1080 * 4;
    const pixels = new Array(pixelCount);
    for (let i = 0; i < pixelCount; i++) pixels[i] = i & 255;
    const imageRid = await internals.invoke("plugin:image|new", { rgba: pixels, width: 1920, height: 1080 });
    const imageRgba = () => internals.invoke("plugin:image|rgba", { rid: imageRid });
    await check("image rgba", (await imageRgba()).length, pixelCount);
    const rawJson = () => fetch("benchraw://localhost/json/" + pixelCount, { method: "POST", body: "{}" }).then((r) => r.json());
    await check("raw json", (await rawJson()).length, pixelCount);
    const timed = async (call) => {
      const t0 = performance.now();
      await call();
      return performance.now() - t0;
    };
    if (want("scheme_shell")) {
      await measure("scheme: image rgba 1920x1080", "ms/call", { program: imageRgba, baseline: rawJson },
        timed, config.big_rounds);
    }

    // ---- large bodies on the scheme transport (throughput in MiB/s)
    for (const mib of want("scheme_big") ? config.sizes : []) {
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

    await check("raw message, wire form", await messageWire(), "1.0.0");
    await check("a call on bare WebKit, message", await floorMessage(), "1.0.0");
    await check("bridge by message, no invoke", await bridgeMessage(), "1.0.0");
    // The program's own message path without `invoke` and without a command: a text that is
    // not JSON, posted through window.ipc.postMessage, is answered by the bridge with a
    // console.error call in the page.
    const errorWaiters = [];
    const pageError = console.error;
    console.error = function (...args) {
      if (errorWaiters.length) return errorWaiters.shift()();
      return pageError.apply(this, args);
    };
    const extensionEcho = () => new Promise((resolve) => {
      errorWaiters.push(resolve);
      window.ipc.postMessage("x");
    });
    await extensionEcho();
    // The web process's own share of posting one message, timed in the page: a loop of posts
    // without waiting for their answers (which arrive later and are dropped here), through the
    // program's message path and through the bare message handler.
    if (want("message_small")) {
      const n = 2000;
      const posts = (post) => {
        const t0 = performance.now();
        for (let i = 0; i < n; i++) post("x");
        return ((performance.now() - t0) * 1000) / n;
      };
      const settle = async () => {
        const waited = errorWaiters.length;
        await sleep(500);
        errorWaiters.length = waited;
      };
      const dropErrors = () => {
        for (let i = 0; i < n; i++) errorWaiters.push(() => {});
      };
      const sunkBefore = window.__benchRawSunk;
      window.__benchRawSunk = () => {};
      const costs = {};
      for (let round = 0; round < 3; round++) {
        dropErrors();
        costs["post a message, the program's path (round " + round + ")"] = posts((t) => window.ipc.postMessage(t));
        await settle();
        costs["post a message, the bare handler (round " + round + ")"] =
          posts((t) => window.webkit.messageHandlers.benchsink.postMessage(t));
        await settle();
      }
      window.__benchRawSunk = sunkBefore;
      errorWaiters.length = 0;
      await report({ kind: "info", label: "page side of one post, no answer awaited", unit: "µs", costs });
    }
    // Three ways for the native side to answer the same short message (bench/page/page_host.cc):
    // a script of its own per reply, the same script text every time, one fixed function
    // called with the id as its argument.
    window.__benchRawFirst = () => {
      const [id, resolve] = pending.entries().next().value;
      pending.delete(id);
      resolve("1.0.0");
    };
    const shortMessage = (form) => () => new Promise((resolve) => {
      const id = nextId++;
      pending.set(id, resolve);
      window.webkit.messageHandlers.benchraw.postMessage(form + id);
    });
    window.__benchRawTwo = (id, value) => {
      const resolve = pending.get(id);
      pending.delete(id);
      resolve(value);
    };
    if (want("message_forms")) {
      const forms = {
        program: shortMessage("T"),
        baseline: shortMessage("J"),
        object_literal: shortMessage("E"),
        same_script: shortMessage("C"),
        fixed_function: shortMessage("F"),
        json_message: () => rawMessage("1.0.0"),
      };
      await check("reply by a fixed function", await forms.fixed_function(), "1.0.0");
      await check("reply with two arguments", await forms.program(), "1.0.0");
      await check("reply by the same script", await forms.same_script(), "1.0.0");
      for (const call of Object.values(forms)) await sequential(call, config.warm);
      await measureSequential("message: bare echo answered by a call with two arguments as the bridge's reply, against one JSON argument, sequential (no program)", forms);
      await measureConcurrent("message: bare echo answered by a call with two arguments as the bridge's reply, against one JSON argument, " + config.conc + " concurrent (no program)", forms);
    }
    const smallMessage = {
      program: invokeVersion,
      baseline: () => rawMessage("1.0.0"),
      wire_replica: messageWire,
      extension_echo: extensionEcho,
      bridge_direct: bridgeMessage,
      protocol_floor: floorMessage,
    };
    if (want("message_small")) await smallCalls("message", smallMessage);

    // ---- large texts on the message transport, against the bare message echo of the same
    // text: replies (a JSON array, and raw bytes written as their array of numbers) and
    // payloads (the same JSON array, and raw bytes), in milliseconds per transfer.
    const bigPending = new Map();
    window.__benchRawBig = (id, value) => {
      const resolve = bigPending.get(id);
      bigPending.delete(id);
      resolve(value);
    };
    const rawBig = (big, n) => new Promise((resolve) => {
      const id = nextId++;
      bigPending.set(id, resolve);
      window.webkit.messageHandlers.benchraw.postMessage(JSON.stringify({ big, id, n }));
    });
    let sunk = null;
    window.__benchRawSunk = (length) => sunk(length);
    const rawSink = (text) => new Promise((resolve) => {
      sunk = resolve;
      window.webkit.messageHandlers.benchsink.postMessage(text);
    });
    for (const mib of want("message_big") ? config.message_sizes || [] : []) {
      const n = mib * 1024 * 1024;
      const jsonValue = await internals.invoke("bench_json", { n });
      // The page's own share of sending the JSON array: writing its text with and without a
      // replacer like the transport's (milliseconds, no I/O).
      {
        const replacer = ipcReplacer;
        // The same replacer with the test for objects before the class tests.
        const objectsFirst = (_key, value) => {
          if (typeof value !== "object" || value === null) return value;
          if (value instanceof Map) return Object.fromEntries(value.entries());
          if (value instanceof Uint8Array) return Array.from(value);
          if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
          if ("__ORVEL_TO_IPC_KEY__" in value) return value.__ORVEL_TO_IPC_KEY__();
          return value;
        };
        const once = (fn) => {
          const t0 = performance.now();
          fn();
          return performance.now() - t0;
        };
        const costs = {};
        // Each form in turn, in an order that alternates between rounds; the median of the rounds.
        const forms = {
          "plain": () => JSON.stringify(jsonValue),
          "with the transport's replacer": () => JSON.stringify(jsonValue, replacer),
          "with the same replacer testing for objects first": () => JSON.stringify(jsonValue, objectsFirst),
          "with a replacer that returns every value": () => JSON.stringify(jsonValue, (_key, value) => value),
        };
        const names = Object.keys(forms);
        const times = {};
        for (const name of names) times[name] = [];
        for (let round = 0; round < 7; round++) {
          for (const name of round % 2 ? names.slice().reverse() : names) times[name].push(once(forms[name]));
        }
        for (const name of names) {
          const sorted = times[name].slice().sort((a, b) => a - b);
          costs["text of the " + mib + " MiB JSON array, " + name + " (ms, median of 7)"] = sorted[3];
        }
        await report({ kind: "info", label: "page script, no I/O", unit: "ms", costs });
      }
      const bytes = new Uint8Array(n);
      for (let i = 0; i < n; i++) bytes[i] = i & 255;
      await check("json reply", JSON.stringify(await rawBig("json", n)), JSON.stringify(jsonValue));
      const byteReply = await internals.invoke("bench_bytes", { n });
      await check("bytes reply", byteReply.length, n);
      await check("raw bytes reply", (await rawBig("bytes", n)).length, n);
      await check("json sink", await internals.invoke("bench_sink", jsonValue), jsonValue.length);
      await check("bytes sink", await internals.invoke("bench_sink", bytes), n);
      await measure("message: " + mib + " MiB JSON array command -> page", "ms/transfer", {
        program: () => internals.invoke("bench_json", { n }),
        baseline: () => rawBig("json", n),
      }, timed, config.text_rounds || config.big_rounds);
      await measure("message: " + mib + " MiB raw bytes command -> page", "ms/transfer", {
        program: () => internals.invoke("bench_bytes", { n }),
        baseline: () => rawBig("bytes", n),
      }, timed, config.big_rounds);
      // The page's own work to write the text is part of both: the transport writes the message
      // from the value, the baseline writes the same value's text.
      // Variants: the bare sink given the text as the page scripts must write it (the JSON
      // through the serialiser's replacer; the bytes as the transport joins them), the floor of
      // any program that keeps the page scripts' serialisation.
      await measure("message: " + mib + " MiB JSON array page -> command", "ms/transfer", {
        program: () => internals.invoke("bench_sink", jsonValue),
        baseline: () => rawSink(JSON.stringify(jsonValue)),
        page_serialised: () => rawSink(JSON.stringify(jsonValue, ipcReplacer)),
      }, timed, config.text_rounds || config.big_rounds);
      await measure("message: " + mib + " MiB raw bytes page -> command", "ms/transfer", {
        program: () => internals.invoke("bench_sink", bytes),
        baseline: () => rawSink(JSON.stringify(Array.from(bytes))),
        page_serialised: () => rawSink("[" + bytes.join(",") + "]"),
      }, timed, config.big_rounds);
    }

    // ---- the shell's commands on the message transport: path join against get_version and
    // the echo, and `image` `rgba` of the 1920x1080 image against the bare message answering
    // the same JSON array text.
    const shellMessage = {
      program: joinPaths, get_version: invokeVersion, baseline: () => rawMessage("1.0.0"),
      protocol_floor: floorMessageOf("plugin:path|join", joinArgs),
    };
    if (want("message_shell")) {
      await measureSequential("message: plugin:path|join, sequential", shellMessage);
      await check("image rgba by message", (await imageRgba()).length, pixelCount);
      await check("raw json by message", (await rawBig("bytes", pixelCount)).length, pixelCount);
      await measure("message: image rgba 1920x1080", "ms/call",
        { program: imageRgba, baseline: () => rawBig("bytes", pixelCount) }, timed, config.big_rounds);
    }
  } catch (e) {
    await fail(e && e.stack ? e.stack : e);
  }
  await report({ kind: "done" });
})();

// {"mode": "fs", "dir", "mib", "rounds"}: read_file and write_file of `mib` MiB through the
// scheme transport against the raw scheme echo of as many bytes. run.py wrote DIR/in.bin; the
// page reports {"kind": "idle"} before the first transfer, so that run.py can read the
// process's memory at rest, then one result per measure and {"kind": "done"}. With "only":
// "program" the baselines are left out (a run for the program's own memory).
async function fileSuite(config, report) {
  const internals = window.__ORVEL_INTERNALS__;
  const n = config.mib << 20;
  const fs = (cmd, args, options) => internals.invoke("plugin:fs|" + cmd, args, options);
  try {
    for (let i = 0; i < 250 && !internals.ipc; i++) await new Promise((r) => setTimeout(r, 20));
    await report({ kind: "idle" });
    await new Promise((r) => setTimeout(r, 500));
    const body = new Uint8Array(n);
    for (let i = 0; i < n; i += 4096) body[i] = i & 255;
    const read = {
      program: () => fs("read_file", { path: config.dir + "/in.bin" }),
      baseline: () => fetch("benchraw://localhost/bytes/" + n, { method: "POST", body: "{}" }).then((r) => r.arrayBuffer()),
    };
    const write = {
      program: () => fs("write_file", body, { headers: { path: encodeURIComponent(config.dir + "/out.bin") } }),
      baseline: () => fetch("benchraw://localhost/sink", { method: "POST", body }).then((r) => r.text()),
    };
    // {"only": "program" or "baseline"}: those alone, for their memory; {"measure": "read" or
    // "write"}: that measure alone.
    const names = config.only ? [config.only] : ["program", "baseline"];
    for (const v of names) {
      if (config.measure === "write") break;
      const got = await read[v]();
      if (got.byteLength !== n) throw new Error(v + " read gave " + got.byteLength + " bytes");
    }
    async function measure(name, variants) {
      const samples = {};
      for (const v of names) samples[v] = [];
      for (let round = 0; round < config.rounds; round++) {
        const order = round % 2 ? names.slice().reverse() : names;
        for (const v of order) {
          const t0 = performance.now();
          await variants[v]();
          samples[v].push(config.mib / ((performance.now() - t0) / 1000));
        }
      }
      await report({ kind: "result", name, unit: "MiB/s", samples });
    }
    if (config.measure !== "write") await measure("scheme: read_file of " + config.mib + " MiB", read);
    if (config.measure !== "read") await measure("scheme: write_file of " + config.mib + " MiB", write);
  } catch (e) {
    await report({ kind: "error", text: String(e && e.message ? e.message : e) });
    return;
  }
  await report({ kind: "done" });
}

// {"mode": "events", "mib", "piece", "count", "rounds"}: a page channel and events against the
// bare transports, in interleaved rounds (variants in an order that alternates between rounds).
// - channel: `mib` MiB sent by bench_stream in raw messages of `piece` bytes, reassembled by
//   the page into one buffer at each message's index (program), against the bare scheme echo
//   moving the same bytes in one answer (baseline), and in as many pieces of the same size,
//   all asked at once and reassembled (pieces); MiB/s.
// - events: `count` events emitted by bench_emit to one listener (program), against `count`
//   bare scripts evaluated by the message echo, each calling a page function with the same
//   event object (baseline), the same scripts through the program's platform layer
//   (platform_scripts), the program's delivery scripts through it (delivery_scripts) and the
//   bare scripts with the delivery call's second argument (two_args); milliseconds until the
//   page has received the last one.
// Before the rounds the program streams once alone between the marks "idle" and "streamed",
// so that run.py can read its memory; with "memory_of": "baseline" the bare echo moves the
// bytes once in their place and the run ends there.
async function eventsSuite(config, report) {
  const internals = window.__ORVEL_INTERNALS__;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const n = config.mib * 1024 * 1024;
  const pieces = Math.ceil(n / config.piece);
  try {
    for (let i = 0; i < 250 && !(window.webkit && window.webkit.messageHandlers &&
        window.webkit.messageHandlers.benchraw); i++) await sleep(20);
    if (!window.webkit.messageHandlers.benchraw) throw new Error("no benchraw message handler");

    // One buffer of n bytes, filled from a channel's messages at their indexes. Resolves when
    // the end message has come and every message before it has been placed.
    const streamed = () => new Promise((resolve, reject) => {
      const whole = new Uint8Array(n);
      let placed = 0;
      let total = 0;
      let expected = null;
      let answered = false;
      const finish = () => {
        if (!answered || expected === null || placed !== expected) return;
        internals.unregisterCallback(id);
        resolve(whole);
      };
      const id = internals.transformCallback((m) => {
        if (m.end) expected = m.index;
        else {
          const bytes = new Uint8Array(m.message);
          whole.set(bytes, m.index * config.piece);
          total += bytes.byteLength;
          placed++;
        }
        finish();
      });
      internals.invoke("bench_stream", { channel: "__CHANNEL__:" + id, count: pieces, size: config.piece })
        .then(() => { answered = true; finish(); }, reject);
    });
    const echo = () => fetch("benchraw://localhost/bytes/" + n, { method: "POST", body: "{}" })
      .then((r) => r.arrayBuffer()).then((b) => new Uint8Array(b));
    const echoPieces = () => {
      const whole = new Uint8Array(n);
      const all = [];
      for (let i = 0; i < pieces; i++) {
        const size = Math.min(config.piece, n - i * config.piece);
        all.push(fetch("benchraw://localhost/bytes/" + size, { method: "POST", body: "{}" })
          .then((r) => r.arrayBuffer()).then((b) => whole.set(new Uint8Array(b), i * config.piece)));
      }
      return Promise.all(all).then(() => whole);
    };
    // The program's bytes are the payload from its start: byte i is i mod 256. The echo in
    // pieces starts every piece anew.
    const checkWhole = (what, whole, pieceSize) => {
      if (whole.byteLength !== n) throw new Error(what + ": " + whole.byteLength + " bytes of " + n);
      for (let i = 0; i < n; i += 4093) {
        const want = (pieceSize ? i % pieceSize : i) & 255;
        if (whole[i] !== want) throw new Error(what + ": byte " + i + " is " + whole[i]);
      }
    };

    await report({ kind: "idle" });
    await sleep(500);
    if (config.memory_of === "baseline") {
      // A run for the bare echo's memory alone.
      checkWhole("bare scheme echo", await echo());
      await report({ kind: "streamed" });
      await report({ kind: "done" });
      return;
    }
    checkWhole("channel", await streamed());
    await report({ kind: "streamed" });
    await sleep(200);
    checkWhole("bare scheme echo", await echo());
    checkWhole("bare scheme echo in pieces", await echoPieces(), config.piece);

    // Events: one listener, and a page function for the bare scripts; each counts its arrivals
    // and checks their order.
    let seen = 0;
    let arrived = null;
    const arrive = (e) => {
      if (e.payload !== seen) {
        report({ kind: "error", text: "event " + seen + " arrived as " + JSON.stringify(e) });
        return;
      }
      if (++seen === config.count) arrived();
    };
    window.__benchTick = arrive;
    const listener = await internals.invoke("plugin:event|listen",
      { event: "bench-tick", target: { kind: "Any" }, handler: internals.transformCallback(arrive) });
    // The time until the last of `count` deliveries (and the starting call's answer, if any).
    const burst = (start) => async () => {
      seen = 0;
      const all = new Promise((resolve) => (arrived = resolve));
      const t0 = performance.now();
      await Promise.all([all, start()]);
      return performance.now() - t0;
    };
    const events = {
      program: burst(() => internals.invoke("bench_emit", { event: "bench-tick", count: config.count })),
      baseline: burst(async () =>
        window.webkit.messageHandlers.benchraw.postMessage(JSON.stringify({ scripts: config.count }))),
      platform_scripts: burst(() => internals.invoke("bench_scripts", { count: config.count })),
      delivery_scripts: burst(() => internals.invoke("bench_scripts", { count: config.count, listener })),
      two_args: burst(async () => window.webkit.messageHandlers.benchraw.postMessage(
        JSON.stringify({ scripts: config.count, ids: [listener] }))),
    };
    for (const run of Object.values(events)) await run();
    // The page's own share, no I/O: the delivery function against the bare page function.
    {
      const perCall = (fn) => {
        seen = 0;
        arrived = () => {};
        const t0 = performance.now();
        for (let i = 0; i < config.count; i++) fn(i);
        return ((performance.now() - t0) * 1000) / config.count;
      };
      const deliver = window.__internal_unstable_listeners_function_id__;
      await report({ kind: "info", costs: {
        "an event through the delivery function to one listener": perCall((i) =>
          deliver({ event: "bench-tick", payload: i }, [listener])),
        "the same event object to the bare page function": perCall((i) =>
          window.__benchTick({ event: "bench-tick", payload: i })),
      } });
    }

    const throughput = (call) => async () => {
      const t0 = performance.now();
      await call();
      return config.mib / ((performance.now() - t0) / 1000);
    };
    async function measure(name, unit, variants) {
      const samples = {};
      const names = Object.keys(variants);
      for (const v of names) samples[v] = [];
      for (let round = 0; round < config.rounds; round++) {
        const order = round % 2 ? names.slice().reverse() : names;
        for (const v of order) samples[v].push(await variants[v]());
      }
      await report({ kind: "result", name, unit, samples });
    }
    const kib = config.piece / 1024;
    await measure("channel: " + config.mib + " MiB in " + kib + " KiB raw messages, reassembled",
      "MiB/s", { program: throughput(streamed), baseline: throughput(echo), pieces: throughput(echoPieces) });
    await measure("events: " + config.count + " emitted to one listener", "ms/transfer", events);
  } catch (e) {
    await report({ kind: "error", text: String(e && e.stack ? e.stack : e) });
    return;
  }
  await report({ kind: "done" });
}
