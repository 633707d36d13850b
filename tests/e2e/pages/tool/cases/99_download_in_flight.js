// A download left running: the server holds back the second half of the body until
// cases/tool/98_web_process_crash.sh has killed the web process and seen the page come back;
// then the download still finishes its file, and its answer reaches no page.
e2e.add("download_in_flight_started", () => {
  const url = e2e.config.plain_origin + "/hold?name=crash&size=100000";
  window.__ORVEL_INTERNALS__.invoke("download_file", { url, path: e2e.config.scratch + "/in-flight.bin" })
    .then(() => {}, () => {});
  return "held";
});
