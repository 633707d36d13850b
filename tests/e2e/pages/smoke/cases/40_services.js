// Clipboard and the system opener, driven through messages (checked again from outside by
// cases/smoke/*.sh).
e2e.add("clipboard_round_trip", async () => {
  await smokePost("clipboard-set", "剪映 smoke clip");
  const reply = await smokePost("clipboard-get");
  e2e.eq(reply.result, "剪映 smoke clip", "clipboard");
});

e2e.add("open_with_system_path", async () => {
  const reply = await smokePost("open", "/tmp/orvel e2e/file.txt");
  e2e.eq(reply.result, "ok", "result");
});

e2e.add("open_with_system_url", async () => {
  const reply = await smokePost("open", "https://localhost/some?q=1");
  e2e.eq(reply.result, "ok", "result");
});
