// `ipc` of the internals: hands a message to the transport.
(function () {
  const internals = window.__ORVEL_INTERNALS__;
  const ipc = Object.freeze(function ipc(message) {
    internals.postMessage(message);
  });
  Object.defineProperty(internals, 'ipc', { value: ipc });
})();
