// 200 scheme requests with a wrong launch key at once: none is answered. The program holds the
// newest 64 open (they stay pending) and ends the older ones as failed loads; standard error
// gets a few lines naming the key and one line counting the rest (cases/tool/95_bridge.sh).
e2e.add("wrong_key_flood_is_never_answered_and_bounded", async () => {
  const settled = { answered: 0, failed: 0 };
  for (let i = 0; i < 200; i++) {
    fetch("ipc://localhost/get_version", {
      method: "POST",
      headers: {
        "Content-Type": "application/json", "Orvel-Callback": "1", "Orvel-Error": "2",
        "Orvel-Invoke-Key": "floodfloodfloodflood",
      },
      body: "{}",
    }).then(() => { settled.answered += 1; }, () => { settled.failed += 1; });
  }
  for (let i = 0; i < 50 && settled.failed < 136; i++) await e2e.sleep(100);
  await e2e.sleep(500);
  e2e.eq(settled, { answered: 0, failed: 136 }, "after the flood");
  // The next wrong-key calls (95_bridge.js) fall into a second of their own, one line each.
  await e2e.sleep(1200);
});
