// The transport (`postMessage` of the internals): sends one message object to the native side,
// over the "ipc" URL scheme until a scheme request fails in this document, then through the
// message handler for the rest of the document's life.
//
// The launch key lives only in this function scope. Everything that carries it is either a
// built-in captured here, before any page script runs, or an object without a prototype, and
// the key is joined to the message text by plain string concatenation; so a page that patches
// built-ins or Object.prototype never gets to see it.
(function () {
  const __ORVEL_INVOKE_KEY__ = __TEMPLATE_invoke_key__;
  const processIpcMessage = __RAW_process_ipc_message_fn__;
  const internals = window.__ORVEL_INTERNALS__;
  const fetch = window.fetch;
  const post = window.ipc.postMessage;
  const create = Object.create;
  const keys = Object.keys;
  const HeadersClass = window.Headers;
  const callJoin = Function.prototype.call.bind(Uint8Array.prototype.join);
  const keyJson = JSON.stringify(__ORVEL_INVOKE_KEY__);
  const ownHeaders = ['content-type', 'orvel-callback', 'orvel-error', 'orvel-invoke-key'];
  let schemeFailed = false;

  // The page's extra headers, minus those the transport sets itself (names compare without case).
  function requestHeaders(options) {
    const headers = create(null);
    const given = options ? options.headers : undefined;
    const add = (value, name) => {
      if (!ownHeaders.includes(String(name).toLowerCase())) headers[name] = String(value);
    };
    if (given instanceof HeadersClass) given.forEach(add);
    else if (given && typeof given === 'object') for (const name of keys(given)) add(given[name], name);
    return headers;
  }

  function readBody(response) {
    const type = (response.headers.get('Content-Type') || '').split(',')[0];
    if (type === 'application/json') return response.json();
    if (type === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  function sendByScheme(message) {
    const { contentType, data } = processIpcMessage(message.payload);
    const headers = requestHeaders(message.options);
    headers['Content-Type'] = contentType;
    headers['Orvel-Callback'] = String(message.callback);
    headers['Orvel-Error'] = String(message.error);
    headers['Orvel-Invoke-Key'] = __ORVEL_INVOKE_KEY__;
    const init = create(null);
    init.method = 'POST';
    // A plain array of numbers travels as the bytes it lists.
    init.body = Array.isArray(data) ? new Uint8Array(data) : data;
    init.headers = headers;
    fetch(internals.convertFileSrc(message.cmd, 'ipc'), init)
      .then((response) => {
        const id = response.headers.get('Orvel-Response') === 'ok' ? message.callback : message.error;
        return readBody(response).then((value) => ({ id, value }));
      })
      .then(
        (answer) => internals.runCallback(answer.id, answer.value),
        (error) => {
          console.warn('IPC custom protocol failed, Orvel will now use the postMessage interface instead', error);
          schemeFailed = true;
          send(message);
        },
      );
  }

  // Byte data as the text of its array of numbers, written at once rather than value by value
  // through the serialiser's replacer (which would leave every number as it is anyway).
  function byteArrayText(bytes) {
    return '[' + callJoin(bytes, ',') + ']';
  }

  const isInteger = Number.isInteger;
  const isArray = Array.isArray;
  const stringify = JSON.stringify;

  // The message text of a call as `invoke` makes it (a command name, two ids, no options) with
  // an object payload, written member by member: the same text as the whole message through
  // the serialiser, without a round of the serialiser's replacer for each member of the message
  // itself. Anything else takes the whole way (undefined here).
  function directText(message, payload, bytes) {
    const { cmd, callback, error } = message;
    if (typeof cmd !== 'string' || message.options != null) return undefined;
    if (!isInteger(callback) || callback < 0 || !isInteger(error) || error < 0) return undefined;
    let payloadText = '';
    if (bytes !== null) {
      payloadText = ',"payload":' + byteArrayText(bytes);
    } else if (payload !== undefined) {
      // Arrays, primitives and values with their own toJSON (which is told its member's name)
      // take the whole way.
      if (typeof payload !== 'object' || payload === null || isArray(payload) || 'toJSON' in payload)
        return undefined;
      const data = processIpcMessage(payload).data;
      if (data !== undefined) payloadText = ',"payload":' + data;
    }
    return '{"cmd":' + stringify(cmd) + ',"callback":' + callback + ',"error":' + error +
      ',"options":{"customProtocolIpcBlocked":true}' + payloadText + ',"__ORVEL_INVOKE_KEY__":' +
      keyJson + '}';
  }

  function sendByMessage(message) {
    let payload = message.payload;
    let bytes = null;
    if (payload instanceof ArrayBuffer) bytes = new Uint8Array(payload);
    else if (ArrayBuffer.isView(payload)) {
      bytes = new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
    }
    const direct = directText(message, payload, bytes);
    if (direct !== undefined) {
      post(direct);
      return;
    }
    const options = Object.assign({}, message.options, { customProtocolIpcBlocked: true });
    const head = { cmd: message.cmd, callback: message.callback, error: message.error, options };
    if (bytes === null) head.payload = payload;
    const { data } = processIpcMessage(head);
    // The same text as with the payload in the object: it is the last member before the key.
    const payloadText = bytes === null ? '' : ',"payload":' + byteArrayText(bytes);
    post(data.slice(0, -1) + payloadText + ',"__ORVEL_INVOKE_KEY__":' + keyJson + '}');
  }

  function send(message) {
    if (schemeFailed) sendByMessage(message);
    else sendByScheme(message);
  }

  Object.defineProperty(internals, 'postMessage', { value: send });
})();
