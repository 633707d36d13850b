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
  // Every id comes from here: `count` random unsigned 32-bit numbers (one for a callback, two
  // for the pair of an `invoke` call, drawn together), drawn again while one of them names an
  // entry in use or repeats another, so a new callback never takes the place of a live one.
  function unusedIds(count) {
    for (;;) {
      const ids = window.crypto.getRandomValues(new Uint32Array(count));
      let usable = true;
      for (let i = 0; i < count && usable; i++) {
        usable = !callbacks.has(ids[i]) && ids.indexOf(ids[i]) === i;
      }
      if (usable) return ids;
    }
  }

  function transformCallback(callback, once = false) {
    const id = unusedIds(1)[0];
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

  // Hands a call's message to `ipc`; a call whose payload cannot be serialised is rejected and
  // its callbacks removed, nothing having been sent.
  function send(message, reject) {
    try {
      internals.ipc(message);
    } catch (thrown) {
      unregisterCallback(message.callback);
      unregisterCallback(message.error);
      reject(thrown);
    }
  }

  // Sends at once when `ipc` exists. Calls made before it exists wait here, in order; a check
  // every 50 ms sends them once it does.
  const waiting = [];
  let timer = 0;
  function sendWhenIpcReady(message, reject) {
    if (internals.ipc) return send(message, reject);
    waiting.push([message, reject]);
    if (timer) return;
    timer = setInterval(() => {
      if (!internals.ipc) return;
      clearInterval(timer);
      timer = 0;
      for (const [queued, queuedReject] of waiting.splice(0)) send(queued, queuedReject);
    }, 50);
  }

  // Two one-shot callbacks, as transformCallback would register them, each a single function:
  // the success one removes itself, resolves and removes the error one; the error one the same
  // the other way round. (One function per entry and one draw for both ids: with hundreds of
  // calls in flight, what a call allocates is most of what it costs the page.)
  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const ids = unusedIds(2);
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
      sendWhenIpcReady({ cmd, callback, error, payload, options }, reject);
    });
  }

  define('convertFileSrc', convertFileSrc);
  define('transformCallback', transformCallback);
  define('unregisterCallback', unregisterCallback);
  define('runCallback', runCallback);
  define('callbacks', callbacks);
  define('invoke', invoke);
})();
