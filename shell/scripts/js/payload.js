// Serialises a payload for the transports: byte data as it is, labelled
// "application/octet-stream"; anything else as JSON text, with maps, byte arrays and objects
// that know their own IPC form rewritten on the way.
(function () {
  const stringify = JSON.stringify;
  const fromEntries = Object.fromEntries;
  const arrayFrom = Array.from;
  function replacer(_key, value) {
    if (value instanceof Map) return fromEntries(value.entries());
    if (value instanceof Uint8Array) return arrayFrom(value);
    if (value instanceof ArrayBuffer) return arrayFrom(new Uint8Array(value));
    if (value !== null && typeof value === 'object' && '__ORVEL_TO_IPC_KEY__' in value) {
      return value.__ORVEL_TO_IPC_KEY__();
    }
    return value;
  }
  return function processIpcMessage(message) {
    if (message instanceof ArrayBuffer || ArrayBuffer.isView(message) || Array.isArray(message)) {
      return { contentType: 'application/octet-stream', data: message };
    }
    return { contentType: 'application/json', data: stringify(message, replacer) };
  };
})()
