// The HTTP plugin against the local servers: what the server sees, the response head, the body
// stream, handles, cancelling, cookies and the error texts.
(function () {
  const internals = () => window.__ORVEL_INTERNALS__;
  const invoke = (cmd, args) => internals().invoke(cmd, args);
  const plain = () => e2e.config.plain_origin;

  // A page channel that gathers its messages; `done` resolves once the end message and every
  // message before it have arrived (large ones are fetched, so they may come after the end).
  function channel() {
    const messages = [];
    let ended;
    let total = null;
    const done = new Promise((resolve) => (ended = resolve));
    const id = internals().transformCallback((m) => {
      if (m && m.end) total = m.index;
      else messages.push(m);
      if (total !== null && messages.length === total) ended();
    });
    return { name: "__CHANNEL__:" + id, messages, done };
  }

  async function rejection(promise) {
    try {
      const value = await promise;
      return { resolved: value };
    } catch (e) {
      return { rejected: e };
    }
  }

  const config = (url, extra) => Object.assign({ method: "GET", url, headers: [] }, extra || {});

  // The body stream's messages in index order, each as an array of numbers.
  async function readBody(rid) {
    const ch = channel();
    const result = await invoke("plugin:http|fetch_read_body", { rid, streamChannel: ch.name });
    await e2e.withTimeout(ch.done, 5000, "channel end");
    const data = ch.messages
      .slice()
      .sort((a, b) => a.index - b.index)
      .map((m) => Array.from(new Uint8Array(m.message)));
    return { result, data };
  }

  // fetch, fetch_send and fetch_read_body; the body as text, its framing checked.
  async function request(clientConfig) {
    const rid = await invoke("plugin:http|fetch", { clientConfig });
    const head = await invoke("plugin:http|fetch_send", { rid });
    const { result, data } = await readBody(head.rid);
    e2e.eq(result, null, "fetch_read_body result");
    e2e.eq(data[data.length - 1], [1], "last message");
    const bytes = [];
    for (const piece of data.slice(0, -1)) {
      e2e.eq(piece[piece.length - 1], 0, "piece ends in 0");
      bytes.push(...piece.slice(0, -1));
    }
    return { head, bytes, text: new TextDecoder().decode(new Uint8Array(bytes)), pieces: data };
  }
  const echo = async (extra, path) =>
    JSON.parse((await request(config(plain() + (path || "/http/echo"), extra))).text);
  const header = (seen, name) => seen.headers.filter(([n]) => n === name).map(([, v]) => v);

  e2e.add("http_fetch_headers_the_server_sees", async () => {
    const seen = await echo({ headers: [["Cookie", "a=b"], ["Origin", "https://evil.test"], ["X-Trace", "1"]] });
    e2e.eq(header(seen, "x-trace"), ["1"], "x-trace");
    e2e.eq(header(seen, "origin"), [e2e.config.origin], "origin of the page");
    e2e.eq(header(seen, "cookie"), [], "no page cookie (and none from the damaged cookie file)");
    e2e.eq(header(seen, "user-agent"), ["orvel-plugin-http/2.5.0"], "default user-agent");
    e2e.eq(header(seen, "accept"), ["*/*"], "default accept");
    const own = await echo({ headers: [["User-Agent", "mine/1"], ["Range", "bytes=0-1"]] });
    e2e.eq(header(own, "user-agent"), ["mine/1"], "own user-agent");
    e2e.eq(header(own, "accept-encoding"), ["identity"], "range asks for identity");
  });

  e2e.add("http_fetch_content_length_of_bodiless_post", async () => {
    const post = await echo({ method: "POST" });
    e2e.eq([post.method, header(post, "content-length")], ["POST", ["0"]], "POST");
    const put = await echo({ method: "PUT" });
    e2e.eq(header(put, "content-length"), ["0"], "PUT");
    const get = await echo({});
    e2e.eq(header(get, "content-length"), [], "GET");
    const data = await echo({ method: "POST", data: [1, 2, 3] });
    e2e.eq([header(data, "content-length"), data.body_length], [["3"], 3], "POST with data");
  });

  e2e.add("http_fetch_response_head", async () => {
    const r = await request(config(plain() + "/bytes/3"));
    e2e.eq([r.head.status, r.head.statusText, r.head.url], [200, "OK", plain() + "/bytes/3"], "head");
    e2e.eq(Object.keys(r.head), ["status", "statusText", "headers", "url", "rid"], "member order");
    e2e.assert(r.head.headers.some(([n, v]) => n === "content-length" && v === "3"), "content-length");
    e2e.eq(r.pieces.flat(), [0, 1, 2, 0, 1], "framing");
    const big = await request(config(plain() + "/bytes/300000"));
    e2e.eq(big.bytes.length, 300000, "large body length");
    e2e.assert(big.bytes.every((b, i) => b === i % 256), "large body content");
    const missing = await request(config(plain() + "/status/404"));
    e2e.eq([missing.head.status, missing.head.statusText], [404, "Not Found"], "404");
  });

  e2e.add("http_fetch_redirects", async () => {
    const to = plain() + "/http/echo";
    const held = await request(config(plain() + "/http/redirect?to=" + encodeURIComponent(to), { maxRedirections: 0 }));
    e2e.eq(held.head.status, 302, "3xx returned");
    e2e.assert(held.head.headers.some(([n, v]) => n === "location" && v === to), "location header");
    const followed = await request(config(plain() + "/http/redirect?to=" + encodeURIComponent(to)));
    e2e.eq([followed.head.status, followed.head.url], [200, to], "followed");
  });

  e2e.add("http_fetch_data_url", async () => {
    const r = await request(config("data:text/plain;base64,SGVsbG8="));
    e2e.eq([r.head.status, r.head.headers, r.text], [200, [["content-type", "text/plain"]], "Hello"], "data url");
    e2e.eq(Object.keys(r.head), ["status", "statusText", "headers", "url", "rid"], "member order");
    const bad = await rejection(invoke("plugin:http|fetch", { clientConfig: config("data:text/plain;base64,S") }));
    e2e.eq(bad, { rejected: "failed to decode data url into bytes" }, "bad payload");
  });

  e2e.add("http_fetch_refusals", async () => {
    const cases = [
      [config(plain() + "/", { danger: { acceptInvalidCerts: false, acceptInvalidHostnames: false } }),
       "dangerous settings used but are not enabled"],
      [config("ftp://127.0.0.1/x"), "scheme ftp not supported"],
      [config(plain() + "/", { method: "GE T" }), "invalid HTTP method"],
      [config(plain() + "/", { headers: [["bad name", "1"]] }), "invalid HTTP header name"],
      [config(plain() + "/", { headers: [["x", "a\nb"]] }), "failed to parse header value"],
    ];
    for (const [clientConfig, text] of cases) {
      e2e.eq(await rejection(invoke("plugin:http|fetch", { clientConfig })), { rejected: text }, text);
    }
    const port = await request(config("http://127.0.0.1:9/"))
      .then(() => "resolved", (e) => e);
    e2e.eq(port, "error sending request for url (http://127.0.0.1:9/)", "any port passes the scope");
    const bad = await rejection(
      invoke("plugin:http|fetch", { clientConfig: config(plain() + "/http/bad-header") })
        .then((rid) => invoke("plugin:http|fetch_send", { rid })));
    e2e.eq(bad, { rejected: "invalid utf-8 sequence of 1 bytes from index 2" }, "bad header value");
  });

  e2e.add("http_fetch_handles_are_used_once", async () => {
    const rid = await invoke("plugin:http|fetch", { clientConfig: config(plain() + "/bytes/3") });
    const head = await invoke("plugin:http|fetch_send", { rid });
    const again = await rejection(invoke("plugin:http|fetch_send", { rid }));
    e2e.assert(/^The resource id \d+ is invalid\.$/.test(again.rejected) &&
               again.rejected !== "The resource id " + rid + " is invalid.", "second send: " + again.rejected);
    await readBody(head.rid);
    const reread = await rejection(readBody(head.rid));
    e2e.eq(reread, { rejected: "The resource id " + head.rid + " is invalid." }, "second read");
  });

  e2e.add("http_fetch_cancel_before_and_during_send", async () => {
    const rid = await invoke("plugin:http|fetch", { clientConfig: config(plain() + "/bytes/3") });
    e2e.eq(await invoke("plugin:http|fetch_cancel", { rid }), null, "cancel");
    const twice = await rejection(invoke("plugin:http|fetch_cancel", { rid }));
    e2e.assert(/^The resource id \d+ is invalid\.$/.test(twice.rejected), "second cancel: " + twice.rejected);
    e2e.eq(await rejection(invoke("plugin:http|fetch_send", { rid })), { rejected: "Request canceled" }, "send after cancel");

    const slow = await invoke("plugin:http|fetch", { clientConfig: config(plain() + "/http/stall-head") });
    const sending = rejection(invoke("plugin:http|fetch_send", { rid: slow }));
    await e2e.sleep(300);
    await invoke("plugin:http|fetch_cancel", { rid: slow });
    e2e.eq(await sending, { rejected: "Request canceled" }, "cancel during send");
  });

  e2e.add("http_fetch_stalled_body_blocks_nothing", async () => {
    const rid = await invoke("plugin:http|fetch", { clientConfig: config(plain() + "/http/stall-body") });
    const head = await invoke("plugin:http|fetch_send", { rid });
    const ch = channel();
    const reading = rejection(invoke("plugin:http|fetch_read_body", { rid: head.rid, streamChannel: ch.name }));
    await e2e.sleep(300);
    const other = await request(config(plain() + "/bytes/5"));
    e2e.eq(other.bytes.length, 5, "another request completes meanwhile");
    await invoke("plugin:http|fetch_cancel", { rid });
    e2e.eq(await reading, { rejected: "Request canceled" }, "the stalled read ends when cancelled");
  });

  e2e.add("http_fetch_cookies_stored_and_sent_back", async () => {
    const set = await request(config(plain() + "/http/set-cookies"));
    e2e.eq(set.head.headers.filter(([n]) => n === "set-cookie").length, 2, "two set-cookie headers");
    e2e.eq(header(await echo({}), "cookie"), ["s=session; p=persist"], "sent back");
    const hop = plain() + "/http/redirect?cookie=r&to=" + encodeURIComponent(plain() + "/http/echo");
    const seen = JSON.parse((await request(config(hop))).text);
    e2e.eq(header(seen, "cookie"), ["s=session; p=persist; r=hop"], "stored on a redirect hop, sent after it");
  });

  e2e.add("http_fetch_thousand_requests_in_flight", async () => {
    const t0 = performance.now();
    const one = async () => (await request(config(plain() + "/bytes/10"))).bytes.length;
    const all = await Promise.all(Array.from({ length: 1000 }, one));
    e2e.eq(all.filter((n) => n === 10).length, 1000, "all complete");
    return Math.round(performance.now() - t0) + " ms";
  }, { timeoutMs: 90000 });
})();
