// Frames whose document origin differs from their URL, on the scheme transport: an opaque
// origin (sandboxed, data:) sends "Origin: null", refused as not a URL; srcdoc and blob: frames
// carry this page's origin, so their requests pass on to the next check. (The message
// transport judges the same frames by the same origin; the opaque and blob: top-level pages
// that the window visits after the suite show it with the launch key, see
// pages/opaque/origins.html and cases/tool/96_frame_origins.sh.)
(function () {
  function probeHtml() {
    return '<!doctype html><meta charset="utf-8"><script src="' + location.origin + '/probe.js"></' + 'script>';
  }

  async function probe(setup) {
    const frame = document.createElement("iframe");
    const answer = new Promise((resolve) => {
      window.addEventListener("message", function onProbe(event) {
        if (event.source !== frame.contentWindow || !event.data || !event.data.probe) return;
        window.removeEventListener("message", onProbe);
        resolve(event.data);
      });
    });
    setup(frame);
    document.body.appendChild(frame);
    try {
      return await e2e.withTimeout(answer, 5000, "frame probe");
    } finally {
      frame.remove();
    }
  }

  e2e.add("frame_origins_on_the_scheme_transport", async () => {
    const refused = "500 Origin header is not a valid URL";
    const passed = "500 missing Orvel-Callback header";
    const here = location.origin;
    const cases = [
      ["sandboxed same-origin page", (f) => { f.sandbox = "allow-scripts"; f.src = "/tool/probe.html"; }, "null", refused],
      ["sandboxed srcdoc", (f) => { f.sandbox = "allow-scripts"; f.srcdoc = probeHtml(); }, "null", refused],
      ["data:", (f) => { f.src = "data:text/html," + encodeURIComponent(probeHtml()); }, "null", refused],
      ["srcdoc", (f) => { f.srcdoc = probeHtml(); }, here, passed],
      ["blob:", (f) => { f.src = URL.createObjectURL(new Blob([probeHtml()], { type: "text/html" })); }, here, passed],
    ];
    for (const [name, setup, origin, answer] of cases) {
      const seen = await probe(setup);
      e2e.eq([seen.origin, seen.answer], [origin, answer], name);
    }
  });
})();
