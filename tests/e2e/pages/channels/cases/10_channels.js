// Page channels fed by the test host's "e2e_stream": inline and fetched messages, their order
// by index, and the end message.
const internals = window.__ORVEL_INTERNALS__;

// Streams `count` messages of `size` bytes and collects them until the end message.
async function stream(count, size, raw) {
  const messages = [];
  let end = null;
  let done;
  const finished = new Promise((resolve) => (done = resolve));
  const id = internals.transformCallback((m) => {
    if (m.end) {
      end = m;
      done();
    } else {
      messages.push(m);
    }
  });
  const answer = await internals.invoke("e2e_stream",
    { channel: "__CHANNEL__:" + id, count, size, raw });
  await e2e.withTimeout(finished, 10000, "end message");
  // Fetched messages may overtake the end message: wait for all of them.
  for (let i = 0; i < 200 && messages.length < count; ++i) await e2e.sleep(25);
  internals.unregisterCallback(id);
  messages.sort((a, b) => a.index - b.index);
  return { answer, end, messages };
}

function check(result, count, size, raw) {
  e2e.eq(result.answer, null, "answer");
  e2e.eq(result.end, { end: true, index: count }, "end message");
  e2e.eq(result.messages.map((m) => m.index), [...Array(count).keys()], "indexes");
  result.messages.forEach((m, i) => {
    if (raw) {
      e2e.assert(m.message instanceof ArrayBuffer, "message " + i + " is not an ArrayBuffer");
      const bytes = new Uint8Array(m.message);
      e2e.eq([bytes.length, bytes[0]], [size, i % 256], "message " + i);
    } else {
      e2e.eq([JSON.stringify(m.message).length, parseInt(m.message, 10)], [size, i], "message " + i);
    }
  });
}

for (const [name, count, size, raw] of [
  ["json_8191_inline", 3, 8191, false],
  ["json_8192_fetched", 3, 8192, false],
  ["raw_1023_inline", 3, 1023, true],
  ["raw_1024_fetched", 3, 1024, true],
  ["raw_64k_many", 40, 65536, true],
]) {
  e2e.add("channel_" + name, async () => {
    check(await stream(count, size, raw), count, size, raw);
  });
}

e2e.add("channel_end_after_no_messages_has_index_0", async () => {
  const r = await stream(0, 10, false);
  e2e.eq(r.end, { end: true, index: 0 }, "end message");
});

e2e.add("channel_argument_with_junk_is_refused", async () => {
  for (const value of ["__CHANNEL__:12x", "__CHANNEL__:4294967296", "CHANNEL:1"]) {
    let error = null;
    try {
      await internals.invoke("e2e_stream", { channel: value, count: 1, size: 4 });
    } catch (e) {
      error = e;
    }
    e2e.eq(error, "invalid args `channel` for command `e2e_stream`: invalid channel value `" +
      value + "`, expected a string in the `__CHANNEL__:ID` format", value);
  }
});

e2e.add("channel_fetch_refuses_bad_ids", async () => {
  const texts = [];
  for (const header of ["+5x", "-1", "abc", "", "4294967296", "4000000000"]) {
    try {
      await internals.invoke("plugin:__ORVEL_CHANNEL__|fetch", null,
        { headers: { "Orvel-Channel-Id": header } });
      texts.push("resolved");
    } catch (e) {
      texts.push(e);
    }
  }
  e2e.eq(texts, ["missing channel id header", "missing channel id header",
    "missing channel id header", "missing channel id header", "missing channel id header",
    "data not found"], "rejections");
});
