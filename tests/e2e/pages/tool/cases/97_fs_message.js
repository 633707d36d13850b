// The file-system plugin over the message transport (95_bridge.js made the scheme fail, so every
// call of this document goes by message): raw-byte replies arrive as arrays of numbers, and a
// write_file body is a JSON array whose non-negative integers are bytes modulo 256.
e2e.add("fs_raw_bytes_by_message", async () => {
  const fs = (cmd, args, options) => window.__ORVEL_INTERNALS__.invoke("plugin:fs|" + cmd, args, options);
  const p = e2e.config.scratch.replace(/\/scratch$/, "") + "/fs/message.bin";
  const headers = { path: encodeURIComponent(p) };
  e2e.eq(await fs("write_file", [1, 300, -1, "x", 2.5, 2], { headers }), null, "JSON-array body");
  e2e.eq(await fs("read_file", { path: p }), [1, 44, 2], "read_file by message");
  e2e.eq(await fs("write_file", new Uint8Array([10, 13, 10, 7]), { headers }), null, "bytes body");
  const rid = await fs("read_text_file_lines", { path: p });
  e2e.eq(await fs("read_text_file_lines_next", { rid }), [0], "empty line");
  e2e.eq(await fs("read_text_file_lines_next", { rid }), [0], "CR LF line");
  e2e.eq(await fs("read_text_file_lines_next", { rid }), [7, 0], "last line");
  e2e.eq(await fs("read_text_file_lines_next", { rid }), [1], "end");
});
