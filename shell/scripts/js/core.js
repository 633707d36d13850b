// The callback table, `invoke` and the helpers around it.
(function () {
  const internals = window.__ORVEL_INTERNALS__;
  const osName = __TEMPLATE_os_name__;
  const protocolWord = __TEMPLATE_protocol__;
  const define = (name, value) => Object.defineProperty(internals, name, { value });

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath);
    return osName === 'windows' || osName === 'android'
      ? `${protocolWord}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`;
  }

  const callbacks = new Map();
  // Every id comes from here: a random unsigned 32-bit number, drawn again while it names an
  // entry in use, so a new callback never takes the place of a live one.
  function unusedId() {
    let id;
    do {
      id = window.crypto.getRandomValues(new Uint32Array(1))[0];
    } while (callbacks.has(id));
    return id;
  }

  // The two ids of one `invoke` call, drawn together: different from each other and from every
  // entry in use.
  function twoUnusedIds() {
    for (;;) {
      const ids = window.crypto.getRandomValues(new Uint32Array(2));
      if (ids[0] !== ids[1] && !callbacks.has(ids[0]) && !callbacks.has(ids[1])) return ids;
    }
  }

  function transformCallback(callback, once = false) {
    const id = unusedId();
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) return callback(data);
    console.warn(
      `[ORVEL] Couldn't find callback id ${id}. This might happen when the app is reloaded while the native side is running an asynchronous operation.`,
    );
  }

  // Calls made before `ipc` exists wait here; a check every 50 ms sends them once it does.
  const waiting = [];
  let timer = 0;
  function whenIpcReady(step) {
    if (internals.ipc) return step();
    waiting.push(step);
    if (timer) return;
    timer = setInterval(() => {
      if (!internals.ipc) return;
      clearInterval(timer);
      timer = 0;
      for (const queued of waiting.splice(0)) queued();
    }, 50);
  }

  function send(message, reject) {
    try {
      internals.ipc(message);
    } catch (thrown) {
      // The payload could not be serialised: nothing was sent.
      unregisterCallback(message.callback);
      unregisterCallback(message.error);
      reject(thrown);
    }
  }

  // Two one-shot callbacks, as transformCallback would register them, each a single function:
  // the success one removes itself, resolves and removes the error one; the error one the same
  // the other way round. (One function per entry and one draw for both ids: with hundreds of
  // calls in flight, what a call allocates is most of what it costs the page.)
  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const ids = twoUnusedIds();
      const callback = ids[0];
      const error = ids[1];
      callbacks.set(callback, (result) => {
        callbacks.delete(callback);
        resolve(result);
        callbacks.delete(error);
      });
      callbacks.set(error, (reason) => {
        callbacks.delete(error);
        reject(reason);
        callbacks.delete(callback);
      });
      const message = { cmd, callback, error, payload, options };
      if (internals.ipc) send(message, reject);
      else whenIpcReady(() => send(message, reject));
    });
  }

  define('convertFileSrc', convertFileSrc);
  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('callbacks', callbacks);
  define('invoke', invoke);
})();
