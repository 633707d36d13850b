// Script messages through the extension's function, with the posting frame told apart.
e2e.add("message_from_main_frame", async () => {
  const reply = await smokePost("echo", "héllo 剪映");
  e2e.eq(reply.main_frame, true, "main frame");
  e2e.eq(reply.frame_url, location.href, "frame url");
  e2e.eq(JSON.parse(reply.text).arg, "héllo 剪映", "text");
});

e2e.add("message_that_is_not_a_string_has_no_text", async () => {
  const id = smokeNextId();
  const answered = new Promise((resolve) => window.__smoke_waiters.set(null, resolve));
  window.__orvel_ipc_post__({ id });
  const reply = await answered;
  e2e.eq([reply.text, reply.main_frame], [null, true], "reply");
});

function loadRemoteFrame() {
  return new Promise((resolve, reject) => {
    const frame = document.createElement("iframe");
    frame.src = e2e.config.remote_origin + "/remote/frame.html?x=1";
    frame.onload = () => resolve(frame);
    frame.onerror = reject;
    document.body.appendChild(frame);
  });
}

e2e.add("message_from_cross_origin_frame_names_that_frame", async () => {
  const frame = await loadRemoteFrame();
  const id = smokeNextId();
  const answered = new Promise((resolve) => window.__smoke_waiters.set(id, resolve));
  frame.contentWindow.postMessage({ id }, "*");
  const reply = await e2e.withTimeout(answered, 5000, "frame reply");
  e2e.eq(reply.main_frame, false, "main frame");
  e2e.eq(reply.frame_url, e2e.config.remote_origin + "/remote/frame.html?x=1", "frame url");
  const info = JSON.parse(JSON.parse(reply.text).arg);
  e2e.eq(info, { userScripts: "undefined", hasPost: "function", firstScript: "undefined" }, "frame sees");
  frame.remove();
});

e2e.add("reply_evaluated_from_worker_thread", async () => {
  const reply = await smokePost("thread-eval", "t");
  e2e.eq(reply.main_frame, true, "main frame");
});

e2e.add("message_round_trip_latency", async () => {
  const n = 200;
  const started = performance.now();
  for (let i = 0; i < n; i++) await smokePost("echo", "x");
  const each = (performance.now() - started) / n;
  e2e.assert(each < 20, "too slow: " + each + " ms");
  return each.toFixed(3) + " ms each";
});

e2e.add("message_with_lone_surrogate_has_no_text", async () => {
  const answered = new Promise((resolve) => window.__smoke_waiters.set(null, resolve));
  window.__orvel_ipc_post__("{\"id\":1,\"op\":\"echo\",\"arg\":\"\ud800\"}");
  const reply = await answered;
  e2e.eq([reply.text, reply.main_frame], [null, true], "reply");
});

// Each frame's function holds its JavaScript context while posts keep coming and lets it go
// after a second or two without one: posts after such a quiet spell are handled as before, also
// after a frame that posted has been removed in the meantime.
e2e.add("message_after_a_quiet_spell", async () => {
  const frame = await loadRemoteFrame();
  const id = smokeNextId();
  const answered = new Promise((resolve) => window.__smoke_waiters.set(id, resolve));
  frame.contentWindow.postMessage({ id }, "*");
  e2e.eq((await e2e.withTimeout(answered, 5000, "frame reply")).main_frame, false, "frame");
  await smokePost("echo", "before");
  frame.remove();
  await new Promise((resolve) => setTimeout(resolve, 2500));
  const reply = await smokePost("echo", "after");
  e2e.eq([reply.main_frame, JSON.parse(reply.text).arg], [true, "after"], "reply");
  const again = await loadRemoteFrame();
  const next = smokeNextId();
  const fromFrame = new Promise((resolve) => window.__smoke_waiters.set(next, resolve));
  again.contentWindow.postMessage({ id: next }, "*");
  e2e.eq((await e2e.withTimeout(fromFrame, 5000, "frame reply")).main_frame, false, "new frame");
  again.remove();
});
