// download_file against servers that lie about the length or break off: never a success, and
// (cases/tool/40_download_faults.sh) never a file. A sound download beside them shows that the
// files would be seen.
(function () {
  const invoke = (cmd, args) => window.__ORVEL_INTERNALS__.invoke(cmd, args);

  async function download(query, name) {
    const url = e2e.config.plain_origin + "/length?" + query;
    try {
      return { url, resolved: await invoke("download_file", { url, path: e2e.config.scratch + "/" + name }) };
    } catch (e) {
      return { url, rejected: e };
    }
  }

  e2e.add("download_untrustworthy_length_or_broken_body_is_refused", async () => {
    const sent = (url) => "请求失败: error sending request for url (" + url + ")";
    const cases = [
      ["cl=18446744073709551615&send=100", "cl20.bin", sent],
      ["cl=100abc&send=100", "cl-text.bin", sent],
      ["cl=100&cl=60&send=60", "cl-two.bin", sent],
      ["cl=100000&send=60000&reset=1", "reset.bin", () => "读取响应体失败: error decoding response body"],
    ];
    for (const [query, name, text] of cases) {
      const r = await download(query, name);
      e2e.eq(r, { url: r.url, rejected: text(r.url) }, query);
    }
    const sound = await download("cl=100&send=100", "sound.bin");
    e2e.eq(sound, { url: sound.url, resolved: null }, "sound download");
  });
})();
