// Loaded into frames by pages/tool/cases/60_frame_origins.js (and inlined into its srcdoc,
// blob: and data: frames): one scheme request with a key but without "Orvel-Callback", so that
// the answer shows whether the frame's Origin header was accepted (the next check fails) or
// refused as not a URL (an opaque origin). Posts "<status> <text>" and self.origin to the
// parent.
(async () => {
  let answer;
  try {
    const r = await fetch("ipc://localhost/get_version", {
      method: "POST",
      headers: { "Content-Type": "application/json", "Orvel-Invoke-Key": "guessguessguessguess" },
      body: "{}",
    });
    answer = r.status + " " + (await r.text());
  } catch (e) {
    answer = "failed " + e;
  }
  parent.postMessage({ probe: true, origin: self.origin, answer }, "*");
})();
