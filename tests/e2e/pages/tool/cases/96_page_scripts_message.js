// After 95_bridge.js made a scheme request fail, every later call of this document goes by
// message: byte data then travels as an array of numbers inside the JSON message, which the
// native side reads as a JSON value, not as raw bytes.
e2e.add("scripts_after_a_scheme_failure_calls_go_by_message", async () => {
  const internals = window.__ORVEL_INTERNALS__;
  let rejected = null;
  try {
    await internals.invoke("download_file", new Uint8Array([1, 2]));
  } catch (e) {
    rejected = e;
  }
  e2e.eq(rejected, "invalid args `url` for command `download_file`: command download_file " +
    "missing required key url", "bytes payload by message");
  e2e.eq(await internals.invoke("get_version"), "1.0.0", "get_version");
});
