// The clipboard plugin in the real window, against another X client (xclip through the test
// server): text, HTML with its plain-text alternative, images both ways, and what a read of a
// kind the clipboard lacks answers.
(function () {
  const invoke = (cmd, args) => window.__ORVEL_INTERNALS__.invoke(cmd, args);
  const MISSING = "The clipboard contents were not available in the requested format or the clipboard is empty.";
  const text = (bytes) => (bytes === null ? null : new TextDecoder().decode(bytes));

  e2e.add("clipboard_text_round_trip_and_other_clients", async () => {
    e2e.eq(await invoke("plugin:clipboard-manager|write_text", { text: "剪映 e2e" }), null, "write");
    e2e.eq(await invoke("plugin:clipboard-manager|read_text"), "剪映 e2e", "read back");
    e2e.eq(text(await e2e.clipboardRead("UTF8_STRING")), "剪映 e2e", "another client");
    await e2e.clipboardWrite("UTF8_STRING", new TextEncoder().encode("from xclip 剪映"));
    e2e.eq(await invoke("plugin:clipboard-manager|read_text"), "from xclip 剪映", "written by xclip");
  });

  e2e.add("clipboard_html_wrapper_and_alt_text", async () => {
    await invoke("plugin:clipboard-manager|write_html", { html: "<b>剪映</b>", altText: "剪映 alt" });
    e2e.eq(text(await e2e.clipboardRead("text/html")),
      '<html><head><meta http-equiv="content-type" content="text/html; charset=utf-8"></head><body><b>剪映</b></body></html>',
      "text/html");
    e2e.eq(text(await e2e.clipboardRead("UTF8_STRING")), "剪映 alt", "pasted as text");
    await invoke("plugin:clipboard-manager|write_html", { html: "<i>x</i>" });
    e2e.eq(await e2e.outcome(invoke("plugin:clipboard-manager|read_text")), { rejected: MISSING }, "no alt text");
  });

  // A 3 x 2 PNG made by the page (opaque, so no colour changes through premultiplied alpha).
  async function png() {
    const canvas = document.createElement("canvas");
    canvas.width = 3;
    canvas.height = 2;
    const ctx = canvas.getContext("2d");
    const colours = ["#ff0000", "#00ff00", "#0000ff", "#102030", "#ffffff", "#000000"];
    colours.forEach((c, i) => { ctx.fillStyle = c; ctx.fillRect(i % 3, Math.floor(i / 3), 1, 1); });
    const blob = await new Promise((r) => canvas.toBlob(r, "image/png"));
    return new Uint8Array(await blob.arrayBuffer());
  }

  e2e.add("clipboard_image_from_another_client_is_read_back", async () => {
    await e2e.clipboardWrite("image/png", await png());
    e2e.eq(await e2e.outcome(invoke("plugin:clipboard-manager|read_text")), { rejected: MISSING }, "text of an image");
    const rid = await invoke("plugin:clipboard-manager|read_image");
    e2e.eq(await invoke("plugin:image|size", { rid }), { width: 3, height: 2 }, "size");
    e2e.eq(await invoke("plugin:image|rgba", { rid }), [
      255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
      16, 32, 48, 255, 255, 255, 255, 255, 0, 0, 0, 255,
    ], "pixels");
  });

  e2e.add("clipboard_image_written_is_an_image_for_others_and_clear_empties", async () => {
    e2e.eq(await invoke("plugin:clipboard-manager|write_image",
      { image: { rgba: [1, 2, 3, 255, 4, 5, 6, 255], width: 2, height: 1 } }), null, "write");
    const bytes = await e2e.clipboardRead("image/png");
    e2e.assert(bytes !== null && bytes.length > 8 && bytes[1] === 0x50 && bytes[2] === 0x4e, "a PNG for others");
    const rid = await invoke("plugin:clipboard-manager|read_image");
    e2e.eq(await invoke("plugin:image|rgba", { rid }), [1, 2, 3, 255, 4, 5, 6, 255], "read back");
    e2e.eq(await invoke("plugin:clipboard-manager|clear"), null, "clear");
    e2e.eq(await e2e.clipboardRead("UTF8_STRING"), null, "nothing for others");
    e2e.eq(await e2e.outcome(invoke("plugin:clipboard-manager|read_image")), { rejected: MISSING }, "no image");
  });
})();
