// The secure custom scheme "ipc", reached from this https page.
async function echo(path, init) {
  const response = await fetch("ipc://localhost" + path, init);
  const body = new Uint8Array(await response.arrayBuffer());
  return { response, body };
}

e2e.add("scheme_post_echoes_body_and_headers", async () => {
  const sent = new TextEncoder().encode("剪映 {\"a\":1}");
  const { response, body } = await echo("/echo", {
    method: "POST", body: sent, headers: { "Content-Type": "application/json" } });
  e2e.eq(response.status, 200, "status");
  e2e.eq(Array.from(body), Array.from(sent), "body");
  e2e.eq(response.headers.get("Content-Type"), "application/json", "content type");
  e2e.eq(response.headers.get("X-Method"), "POST", "method");
  e2e.eq(response.headers.get("X-Origin"), location.origin, "origin");
  e2e.assert(Number(response.headers.get("X-Webview")) > 0, "web view id");
});

e2e.add("scheme_get_has_no_body", async () => {
  const { response, body } = await echo("/echo", { method: "GET" });
  e2e.eq([response.status, response.headers.get("X-Method"), body.length], [200, "GET", 0], "answer");
});

e2e.add("scheme_10mb_body_round_trip", async () => {
  const sent = new Uint8Array(10 * 1024 * 1024);
  for (let i = 0; i < sent.length; i += 4093) sent[i] = i & 255;
  const started = Date.now();
  const { response, body } = await echo("/echo", { method: "POST", body: sent });
  e2e.eq(response.headers.get("X-Length"), String(sent.length), "length seen natively");
  e2e.eq(body.length, sent.length, "length back");
  for (let i = 0; i < sent.length; i += 4093) if (body[i] !== sent[i]) throw new Error("byte " + i);
  return (Date.now() - started) + " ms";
});

e2e.add("scheme_answer_from_worker_thread", async () => {
  const { response, body } = await echo("/thread", { method: "POST", body: "xyz" });
  e2e.eq([response.status, new TextDecoder().decode(body)], [200, "xyz"], "answer");
});

e2e.add("scheme_100_parallel_delayed_answers", async () => {
  const all = [];
  for (let i = 0; i < 100; i++) {
    all.push(echo("/later?" + (i % 10) * 20, { method: "POST", body: "n" + i })
      .then(({ body }) => new TextDecoder().decode(body)));
  }
  const got = await Promise.all(all);
  for (let i = 0; i < 100; i++) e2e.eq(got[i], "n" + i, "answer " + i);
});

e2e.add("scheme_small_post_latency", async () => {
  const n = 200;
  const started = performance.now();
  for (let i = 0; i < n; i++) await echo("/echo", { method: "POST", body: "x" });
  const each = (performance.now() - started) / n;
  e2e.assert(each < 20, "too slow: " + each + " ms");
  return each.toFixed(3) + " ms each";
});

e2e.add("scheme_answer_after_cancel_is_dropped", async () => {
  const frame = document.createElement("iframe");
  frame.src = e2e.config.remote_origin + "/remote/fetch.html";
  const loaded = new Promise((resolve) => { frame.onload = resolve; });
  document.body.appendChild(frame);
  await loaded;
  await e2e.sleep(200);
  frame.remove();  // cancels the pending request
  await e2e.sleep(2000);  // its answer has come and gone
  const { response, body } = await echo("/echo", { method: "POST", body: "still here" });
  e2e.eq([response.status, new TextDecoder().decode(body)], [200, "still here"], "later answer");
});

e2e.add("scheme_request_let_go_unanswered_stays_pending", async () => {
  let settled = "pending";
  fetch("ipc://localhost/drop", { method: "POST", body: "x" })
    .then(() => { settled = "resolved"; }, (e) => { settled = "rejected: " + e; });
  await e2e.sleep(1500);
  e2e.eq(settled, "pending", "fetch");
});

e2e.add("scheme_10mb_request_body", async () => {
  const sent = new Uint8Array(10 * 1024 * 1024);
  const started = performance.now();
  const response = await fetch("ipc://localhost/sink", { method: "POST", body: sent });
  await response.arrayBuffer();
  const ms = performance.now() - started;
  e2e.eq(response.headers.get("X-Length"), String(sent.length), "length seen natively");
  e2e.assert(ms < 5000, "too slow: " + ms + " ms");
  return ms.toFixed(0) + " ms";
});

e2e.add("scheme_10mb_answer_body", async () => {
  const n = 10 * 1024 * 1024;
  const started = performance.now();
  const response = await fetch("ipc://localhost/bytes?" + n, { method: "POST" });
  const body = new Uint8Array(await response.arrayBuffer());
  const ms = performance.now() - started;
  e2e.eq(body.length, n, "length");
  e2e.eq([body[0], body[255], body[256], body[n - 1]], [0, 255, 0, (n - 1) & 255], "bytes");
  e2e.assert(ms < 5000, "too slow: " + ms + " ms");
  return ms.toFixed(0) + " ms";
});
