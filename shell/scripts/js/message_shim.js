// The page's way to the native message handler "ipc". The web-process extension gives every
// frame the fixed function __orvel_ipc_post__, which posts one text together with the real URL
// of its frame; this shim, injected into the main frame only, forwards text messages to it and
// drops anything else.
(function () {
  const post = window.__orvel_ipc_post__;
  const postMessage = Object.freeze(function postMessage(message) {
    if (typeof message === 'string' && typeof post === 'function') post(message);
  });
  Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage }) });
})();
