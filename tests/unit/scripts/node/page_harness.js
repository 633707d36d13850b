// Runs the rendered page scripts in node with a small stand-in for the browser, then one check.
//
//   node page_harness.js RENDERED.json CASE
//
// RENDERED.json: {"key": launch key, "page": [page scripts in order], "pieces": [pattern, ipc,
// core, event delivery], "nav": {name: script}}. Prints "ok" and exits 0 when the check holds;
// prints the failure and exits 1 otherwise.
'use strict';
const vm = require('vm');
const fs = require('fs');
const assert = require('assert');

const [, , file, caseName] = process.argv;
const rendered = JSON.parse(fs.readFileSync(file, 'utf8'));
const KEY = rendered.key;

// ---- the stand-in browser -------------------------------------------------------------------
globalThis.window = globalThis;
const warnings = [];
const posted = [];
const fetched = [];
console.warn = (...args) => warnings.push(args);
Object.defineProperty(window, '__orvel_ipc_post__', { value: (text) => posted.push(text) });
// Reads the request dictionary the way the engine's bindings do: every member by name.
const requestInitMembers = ['body', 'cache', 'credentials', 'headers', 'integrity', 'keepalive',
  'method', 'mode', 'priority', 'redirect', 'referrer', 'referrerPolicy', 'signal', 'window'];
window.fetch = (url, init) => {
  const seen = Object.create(null);
  for (const name of requestInitMembers) seen[name] = init[name];
  const headers = Object.create(null);
  for (const name of Object.keys(seen.headers)) headers[name] = seen.headers[name];
  return new Promise((resolve, reject) => fetched.push({ url, init: seen, headers, resolve, reject }));
};
function response(headers, body) {
  const bytes = typeof body === 'string' ? new TextEncoder().encode(body) : body;
  return {
    headers: new Headers(headers),
    json: async () => JSON.parse(new TextDecoder().decode(bytes)),
    text: async () => new TextDecoder().decode(bytes),
    arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength),
  };
}
class Element {
  constructor(name, attributes = {}, parent = null) {
    this.nodeName = name.toUpperCase();
    this.attributes = attributes;
    this.parentElement = parent;
  }
  hasAttribute(name) { return name in this.attributes; }
  getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; }
  closest(selector) {
    for (let e = this; e; e = e.parentElement) if (e.nodeName === selector.toUpperCase()) return e;
    return null;
  }
}
window.Element = Element;
const windowListeners = {};
window.addEventListener = (type, fn) => { (windowListeners[type] ||= []).push(fn); };
const documentListeners = {};
window.document = {
  readyState: 'loading',
  body: null,
  addEventListener(type, fn) { (documentListeners[type] ||= []).push(fn); },
};
function fire(type, fields) {
  const event = { defaultPrevented: false, stopped: false, ...fields };
  event.preventDefault = () => { event.defaultPrevented = true; };
  event.stopImmediatePropagation = () => { event.stopped = true; };
  for (const fn of documentListeners[type] || []) fn(event);
  return event;
}
const tick = (ms = 0) => new Promise((r) => setTimeout(r, ms));
const run = (scripts) => { for (const s of scripts) vm.runInThisContext(s); };
const I = () => window.__ORVEL_INTERNALS__;

// Does `value` hold the key anywhere, without running any getter on the way?
function holdsKey(value, seen = new Set()) {
  if (typeof value === 'string') return value.includes(KEY);
  if ((typeof value !== 'object' && typeof value !== 'function') || value === null) return false;
  if (seen.has(value)) return false;
  seen.add(value);
  for (const d of Object.values(Object.getOwnPropertyDescriptors(value))) {
    if ('value' in d && holdsKey(d.value, seen)) return true;
  }
  return false;
}

// Two page listeners of "ping" (ids 1 and 2, target Any) in the page's registry; each records
// a copy of the event it is given under its name.
function listenToPing(got, name1, name2) {
  const h1 = I().transformCallback((e) => got.push([name1, { ...e }]));
  const h2 = I().transformCallback((e) => got.push([name2, { ...e }]));
  const registry = Object.create(null);
  registry.ping = Object.create(null);
  registry.ping[1] = { target: { kind: 'Any' }, handlerId: h1 };
  registry.ping[2] = { target: { kind: 'Any' }, handlerId: h2 };
  window.__internal_unstable_listeners_object_id__ = registry;
  return { h1, h2, registry };
}

// ---- the checks -----------------------------------------------------------------------------
const cases = {
  async globals_are_read_only() {
    run(rendered.page);
    const internals = I();
    const readOnly = [
      [window, 'ipc'], [window, 'isOrvel'], [window, '__ORVEL_INTERNALS__'],
      [internals, 'postMessage'], [internals, 'metadata'], [internals, '__ORVEL_PATTERN__'],
      [internals, 'ipc'], [internals, 'convertFileSrc'], [internals, 'transformCallback'],
      [internals, 'unregisterCallback'], [internals, 'runCallback'], [internals, 'callbacks'],
      [internals, 'invoke'], [window, '__internal_unstable_listeners_function_id__'],
      [internals.plugins, 'path'], [window, '__ORVEL_EVENT_PLUGIN_INTERNALS__'],
    ];
    for (const [object, name] of readOnly) {
      const d = Object.getOwnPropertyDescriptor(object, name);
      assert.ok(d, name);
      assert.deepStrictEqual([d.writable, d.enumerable, d.configurable], [false, false, false], name);
      const before = object[name];
      assert.throws(() => { object[name] = 1; }, TypeError, name);
      assert.throws(() => { delete object[name]; }, TypeError, name);
      assert.strictEqual(object[name], before, name);
    }
    assert.strictEqual(window.isOrvel, true);
    assert.ok(Object.isFrozen(window.ipc));
    assert.ok(Object.isFrozen(internals.ipc));
    assert.ok(Object.isFrozen(internals.__ORVEL_PATTERN__));
    assert.strictEqual(internals.__ORVEL_PATTERN__.pattern, 'brownfield');
    assert.strictEqual(internals.metadata.currentWindow.label, 'main');
    assert.strictEqual(internals.metadata.currentWebview.label, 'main');
    assert.deepStrictEqual({ ...internals.plugins.path }, { sep: '/', delimiter: ':' });
    assert.ok(internals.callbacks instanceof Map);
    for (const name of ['alert', 'confirm', 'print']) assert.strictEqual(typeof window[name], 'function');
    // The shim posts text and nothing else.
    window.ipc.postMessage({ cmd: 'x' });
    window.ipc.postMessage(7);
    window.ipc.postMessage('text');
    assert.deepStrictEqual(posted, ['text']);
  },

  async key_stays_in_the_transport() {
    run(rendered.page);
    // A hostile page patches what it can before calling.
    const hooked = ['Orvel-Invoke-Key', 'signal', 'mode', 'cache', 'toJSON', 'window', 'then'];
    const leaks = [];
    let watching = false;
    const watch = (where, self, args) => {
      if (watching) return;
      watching = true;
      if (holdsKey(self) || args.some((a) => holdsKey(a))) leaks.push(where);
      watching = false;
    };
    const apply = Reflect.apply;
    for (const name of hooked) {
      Object.defineProperty(Object.prototype, name, {
        configurable: true,
        get() { watch('get ' + name, this, []); return undefined; },
        set(v) { watch('set ' + name, this, [v]); },
      });
    }
    const patch = (object, name) => {
      const original = object[name];
      object[name] = function (...args) { watch(name, this, args); return apply(original, this, args); };
    };
    patch(JSON, 'stringify');
    patch(String.prototype, 'slice');
    patch(String.prototype, 'concat');
    patch(Array.prototype, 'includes');
    patch(Object, 'assign');
    patch(Function.prototype, 'call');
    patch(Function.prototype, 'apply');
    patch(window, 'fetch');
    const call = I().invoke('plugin:fs|read_file', { a: new Map([['b', new Uint8Array([1])]]) },
      { headers: { 'X-A': 'b' } });
    assert.strictEqual(fetched.length, 1);
    assert.strictEqual(fetched[0].headers['Orvel-Invoke-Key'], KEY);
    fetched[0].reject(new TypeError('blocked'));
    await tick();
    I().invoke('get_version', new Uint8Array([1, 2]));
    assert.strictEqual(posted.length, 2);
    assert.ok(posted.every((text) => JSON.parse(text).__ORVEL_INVOKE_KEY__ === KEY));
    for (const name of hooked) {
      delete Object.prototype[name];
    }
    assert.deepStrictEqual(leaks, []);
    assert.strictEqual(typeof globalThis.__ORVEL_INVOKE_KEY__, 'undefined');
    assert.ok(!holdsKey(window), 'no global holds the key');
    void call;
  },

  async scheme_request_and_reply() {
    run(rendered.page);
    const payload = { m: new Map([['a', 1], ['b', { c: 2 }]]), u: new Uint8Array([1, 2, 255]) };
    const headers = { 'X-Extra': 'v', 'orvel-invoke-key': 'forged', 'content-type': 'text/plain' };
    const call = I().invoke('plugin:fs|read_file', payload, { headers });
    assert.strictEqual(fetched.length, 1, 'sent at once, without waiting');
    const request = fetched[0];
    assert.strictEqual(request.url, 'ipc://localhost/plugin%3Afs%7Cread_file');
    assert.strictEqual(request.init.method, 'POST');
    const ids = [...I().callbacks.keys()];
    assert.strictEqual(ids.length, 2);
    assert.deepStrictEqual({ ...request.headers }, {
      'X-Extra': 'v',
      'Content-Type': 'application/json',
      'Orvel-Callback': String(ids[0]),
      'Orvel-Error': String(ids[1]),
      'Orvel-Invoke-Key': KEY,
    });
    assert.strictEqual(request.init.body, '{"m":{"a":1,"b":{"c":2}},"u":[1,2,255]}');
    request.resolve(response({ 'Orvel-Response': 'ok', 'Content-Type': 'application/json' }, '{"x":[1]}'));
    assert.deepStrictEqual(await call, { x: [1] });
    assert.strictEqual(I().callbacks.size, 0, 'both callbacks are gone');
  },

  async concurrent_replies_by_content_type() {
    run(rendered.page);
    const calls = [1, 2, 3, 4].map((n) => I().invoke('c' + n).then((v) => ['ok', v], (e) => ['err', e]));
    assert.strictEqual(fetched.length, 4);
    const order = [];
    calls.forEach((p, i) => p.then(() => order.push(i)));
    fetched[3].resolve(response({ 'Orvel-Response': 'ok', 'Content-Type': 'application/octet-stream' }, new Uint8Array([7, 8])));
    await tick();
    fetched[1].resolve(response({ 'Orvel-Response': 'ok', 'Content-Type': 'text/plain' }, 'plain'));
    await tick();
    fetched[0].resolve(response({ 'Content-Type': 'text/plain' }, 'missing Origin header'));
    await tick();
    fetched[2].resolve(response({ 'Orvel-Response': 'error', 'Content-Type': 'application/json' }, '"Command x not found"'));
    const results = await Promise.all(calls);
    assert.deepStrictEqual(order, [3, 1, 0, 2]);
    assert.deepStrictEqual(results[0], ['err', 'missing Origin header']);
    assert.deepStrictEqual(results[1], ['ok', 'plain']);
    assert.deepStrictEqual(results[2], ['err', 'Command x not found']);
    assert.ok(results[3][1] instanceof ArrayBuffer);
    assert.deepStrictEqual([...new Uint8Array(results[3][1])], [7, 8]);
    assert.strictEqual(warnings.length, 0);
  },

  async payload_forms() {
    run(rendered.page);
    const buffer = new Uint8Array([1, 2, 3]).buffer;
    const table = [
      [buffer, 'application/octet-stream', [1, 2, 3]],
      [new Uint8Array([4, 5]), 'application/octet-stream', [4, 5]],
      [new Uint16Array([258]), 'application/octet-stream', [2, 1]],
      [new DataView(new Uint8Array([9, 8, 7]).buffer, 1, 2), 'application/octet-stream', [8, 7]],
      [[1, 2, 255], 'application/octet-stream', [1, 2, 255]],
      [{ b: buffer, n: null, s: 'x' }, 'application/json', '{"b":[1,2,3],"n":null,"s":"x"}'],
      [{ v: { __ORVEL_TO_IPC_KEY__: () => 'own form' } }, 'application/json', '{"v":"own form"}'],
      [new Map([['k', new Map([['n', 1]])]]), 'application/json', '{"k":{"n":1}}'],
    ];
    for (const [payload, type, expected] of table) {
      I().invoke('p', payload);
      const request = fetched[fetched.length - 1];
      assert.strictEqual(request.headers['Content-Type'], type);
      const body = request.init.body;
      if (typeof expected === 'string') assert.strictEqual(body, expected);
      else {
        const view = body instanceof ArrayBuffer ? new Uint8Array(body)
          : new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
        assert.deepStrictEqual([...view], expected);
      }
    }
  },

  async fallback_to_messages() {
    run(rendered.page);
    const first = I().invoke('get_version', { a: 1 }, { headers: { 'X-A': 'b' } });
    const failure = new TypeError('Load failed');
    fetched[0].reject(failure);
    await tick();
    assert.strictEqual(warnings.length, 1);
    assert.strictEqual(warnings[0][0], 'IPC custom protocol failed, Orvel will now use the postMessage interface instead');
    assert.strictEqual(warnings[0][1], failure);
    assert.strictEqual(posted.length, 1, 'the same message went again by message');
    const message = JSON.parse(posted[0]);
    assert.deepStrictEqual(Object.keys(message), ['cmd', 'callback', 'error', 'options', 'payload', '__ORVEL_INVOKE_KEY__']);
    assert.strictEqual(message.cmd, 'get_version');
    assert.deepStrictEqual(message.payload, { a: 1 });
    assert.deepStrictEqual(message.options, { headers: { 'X-A': 'b' }, customProtocolIpcBlocked: true });
    assert.strictEqual(message.__ORVEL_INVOKE_KEY__, KEY);
    I().runCallback(message.callback, '1.0.0');
    assert.strictEqual(await first, '1.0.0');
    // Every later call of the document goes by message, bytes as arrays of numbers.
    const second = I().invoke('x', new Uint16Array([258]));
    assert.strictEqual(fetched.length, 1);
    const again = JSON.parse(posted[1]);
    assert.deepStrictEqual(again.payload, [2, 1]);
    assert.ok(posted[1].endsWith('"options":{"customProtocolIpcBlocked":true},"payload":[2,1],"__ORVEL_INVOKE_KEY__":' + JSON.stringify(KEY) + '}'), posted[1]);
    // An empty buffer and a view into part of one.
    I().invoke('x', new ArrayBuffer(0));
    assert.deepStrictEqual(JSON.parse(posted[2]).payload, []);
    I().invoke('x', new Uint8Array([9, 8, 7, 6]).subarray(1, 3));
    assert.deepStrictEqual(JSON.parse(posted[3]).payload, [8, 7]);
    assert.deepStrictEqual(again.options, { customProtocolIpcBlocked: true });
    I().runCallback(again.error, 'refused');
    await assert.rejects(second, (e) => e === 'refused');
    assert.strictEqual(warnings.length, 1, 'one warning only');
  },

  // Every message text on the message transport is the whole message through the serialiser's
  // replacer, however it is written: checked against a reference built from the rules.
  async message_text_is_the_serialised_message() {
    run(rendered.page);
    I().invoke('x');
    fetched[0].reject(new TypeError('Load failed'));
    await tick();
    const replacer = (_key, value) => {
      if (value instanceof Map) return Object.fromEntries(value.entries());
      if (value instanceof Uint8Array) return Array.from(value);
      if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
      if (value !== null && typeof value === 'object' && '__ORVEL_TO_IPC_KEY__' in value) return value.__ORVEL_TO_IPC_KEY__();
      return value;
    };
    const expected = (m, payload) => {
      const head = { cmd: m.cmd, callback: m.callback, error: m.error,
        options: Object.assign({}, m.options, { customProtocolIpcBlocked: true }), payload };
      return JSON.stringify(head, replacer).slice(0, -1) + ',"__ORVEL_INVOKE_KEY__":' + JSON.stringify(KEY) + '}';
    };
    const toJsonKeys = [];
    const payloads = [
      {}, undefined, { a: 1, s: 'q"\\u2028\u00e9', n: null, f: () => 1, u: undefined },
      { m: new Map([['k', new Uint8Array([1, 2])]]), b: new Uint8Array([3]).buffer },
      new Map([['a', 1]]), { __ORVEL_TO_IPC_KEY__: () => ({ own: true }) },
      { __ORVEL_TO_IPC_KEY__: () => undefined }, { v: { __ORVEL_TO_IPC_KEY__: () => 'form' } },
      { toJSON: (key) => { toJsonKeys.push(key); return { key }; } }, new Date(0),
      [1, 'a', { b: 2 }], 'text', 7, null, true,
    ];
    const messages = [];
    for (const payload of payloads) messages.push({ cmd: 'plugin:fs|read_file', callback: 1, error: 4294967295, payload });
    messages.push({ cmd: 'a"b', callback: 0, error: 2, payload: {} });
    messages.push({ cmd: 'c', callback: 1, error: 2, payload: { a: 1 }, options: { headers: { h: new Map([['x', 1]]) } } });
    messages.push({ cmd: new Map([['n', 1]]), callback: 1, error: 2, payload: {} });
    messages.push({ cmd: 'c', callback: 1.5, error: -1, payload: {} });
    messages.push({ cmd: 'c', callback: NaN, error: 2, payload: {} });
    for (const m of messages) {
      const before = posted.length;
      I().postMessage(m);
      assert.strictEqual(posted.length, before + 1);
      assert.strictEqual(posted[before], expected(m, m.payload), JSON.stringify(m.cmd));
    }
    // A payload's own toJSON is told the member's name, as in the whole message.
    assert.deepStrictEqual(toJsonKeys, ['payload', 'payload']);
  },

  async unknown_callback_warns() {
    run(rendered.page);
    assert.doesNotThrow(() => I().runCallback(4242, { any: 1 }));
    assert.deepStrictEqual(warnings, [[
      "[ORVEL] Couldn't find callback id 4242. This might happen when the app is reloaded while the native side is running an asynchronous operation.",
    ]]);
    const id = I().transformCallback((v) => v * 2, true);
    assert.strictEqual(I().runCallback(id, 21), 42);
    assert.ok(!I().callbacks.has(id), 'one-shot callbacks remove themselves');
    const kept = I().transformCallback((v) => v);
    I().runCallback(kept, 1);
    assert.ok(I().callbacks.has(kept));
    I().unregisterCallback(kept);
    assert.ok(!I().callbacks.has(kept));
    assert.strictEqual(I().convertFileSrc('/a b/c?.png'), 'asset://localhost/%2Fa%20b%2Fc%3F.png');
    assert.strictEqual(I().convertFileSrc('x', 'ipc'), 'ipc://localhost/x');
  },

  async callback_ids_never_clash() {
    // A random source that gives ids already in use, and a call's two ids equal: each of them
    // is drawn again, so two calls and a listener in flight keep five entries of their own. A
    // call draws its two ids at once, a listener its one.
    const draws = [7, 7, 7, 9, 9, 7, 11, 13, 9, 13, 13, 13, 14];
    Object.defineProperty(window, 'crypto', {
      configurable: true,
      value: {
        getRandomValues(array) {
          for (let i = 0; i < array.length; i++) array[i] = draws.shift();
          return array;
        },
      },
    });
    run(rendered.page);
    const first = I().invoke('first');
    const listener = I().transformCallback((v) => 'heard ' + v);
    const second = I().invoke('second');
    assert.strictEqual(draws.length, 0);
    assert.deepStrictEqual([...I().callbacks.keys()], [7, 9, 11, 13, 14]);
    assert.strictEqual(listener, 11);
    const ids = fetched.map((f) => [f.headers['Orvel-Callback'], f.headers['Orvel-Error']]);
    assert.deepStrictEqual(ids, [['7', '9'], ['13', '14']]);
    fetched[1].resolve(response({ 'Orvel-Response': 'ok', 'Content-Type': 'text/plain' }, 'two'));
    fetched[0].resolve(response({ 'Content-Type': 'text/plain' }, 'refused'));
    assert.strictEqual(await second, 'two');
    await assert.rejects(first, (e) => e === 'refused');
    assert.deepStrictEqual([...I().callbacks.keys()], [11], 'only the listener stays');
    assert.strictEqual(I().runCallback(listener, 1), 'heard 1');
    assert.strictEqual(warnings.length, 0);
  },

  async calls_wait_for_ipc() {
    // The bridge scripts without `ipc`: calls queue until it appears.
    const [pattern, ipc, core, delivery] = rendered.pieces;
    run(rendered.page.slice(0, 4));
    run([pattern, core, delivery]);
    I().invoke('first');
    I().invoke('second');
    await tick(120);
    assert.strictEqual(fetched.length, 0);
    run([ipc]);
    await tick(80);
    assert.deepStrictEqual(fetched.map((f) => f.url), ['ipc://localhost/first', 'ipc://localhost/second']);
  },

  async events_delivery_and_unregister() {
    run(rendered.page);
    const got = [];
    const { h1, h2, registry } = listenToPing(got, 'h1', 'h2');
    const deliver = window.__internal_unstable_listeners_function_id__;
    deliver({ event: 'ping', payload: { n: 1 } }, [2, 7, 1]);
    deliver({ event: 'other', payload: null }, [1]);
    assert.deepStrictEqual(got, [
      ['h2', { event: 'ping', payload: { n: 1 }, id: 2 }],
      ['h1', { event: 'ping', payload: { n: 1 }, id: 1 }],
    ]);
    window.__ORVEL_EVENT_PLUGIN_INTERNALS__.unregisterListener('ping', 1);
    window.__ORVEL_EVENT_PLUGIN_INTERNALS__.unregisterListener('ping', 9);
    window.__ORVEL_EVENT_PLUGIN_INTERNALS__.unregisterListener('none', 1);
    assert.ok(!I().callbacks.has(h1) && I().callbacks.has(h2));
    assert.ok(registry.ping[1], 'the registry entry stays');
  },

  async batch_runs_each_entry_in_order() {
    // rendered.batch: one script that the native side joined from replies, an event and
    // channel messages (in_node_test.cc); rendered.alone: a reply that keeps a script of its own.
    run(rendered.page);
    const got = [];
    const record = (name) => (value) => { got.push([name, value]); };
    I().callbacks.set(11, (v) => { got.push(['ok', v]); throw new Error('the page failed'); });
    I().callbacks.set(22, record('refused'));
    I().callbacks.set(13, record('channel'));
    I().callbacks.set(31, record('alone'));
    listenToPing(got, 'listener 1', 'listener 2');
    run([rendered.batch, rendered.alone]);
    const bytes = got[3][1];
    assert.ok(bytes.message instanceof ArrayBuffer);
    assert.deepStrictEqual([...new Uint8Array(bytes.message)], [1, 2, 255]);
    got[3][1] = { message: 'bytes', index: bytes.index };
    const [alone] = got.splice(7);
    assert.deepStrictEqual(got, [
      ['ok', { n: 1 }],
      ['listener 1', { event: 'ping', payload: { p: 2 }, id: 1 }],
      ['listener 2', { event: 'ping', payload: { p: 2 }, id: 2 }],
      ['channel', { message: 'bytes', index: 0 }],
      ['channel', { message: 'x', index: 1 }],
      ['refused', 'no'],
      ['channel', { end: true, index: 2 }],
    ]);
    // The member "__proto__" set the prototype, as in any script of its own.
    assert.strictEqual(alone[0], 'alone');
    assert.strictEqual(Object.getPrototypeOf(alone[1]).z, 1);
    assert.ok(!Object.prototype.hasOwnProperty.call(alone[1], 'z'));
  },

  async dialog_print_and_drag() {
    run(rendered.page);
    const answer = window.confirm('sure?');
    assert.ok(answer instanceof Promise);
    assert.strictEqual(fetched[0].url, 'ipc://localhost/plugin%3Adialog%7Cconfirm');
    assert.strictEqual(fetched[0].init.body, '{"message":"sure?"}');
    assert.strictEqual(window.alert(12), undefined);
    assert.strictEqual(fetched[1].url, 'ipc://localhost/plugin%3Adialog%7Cmessage');
    assert.strictEqual(fetched[1].init.body, '{"message":"12"}');
    assert.ok(window.print() instanceof Promise);
    assert.strictEqual(fetched[2].url, 'ipc://localhost/plugin%3Awebview%7Cprint');

    const region = new Element('div', { 'data-orvel-drag-region': '' });
    const off = new Element('div', { 'data-orvel-drag-region': 'false' });
    const inner = new Element('span', {}, region);
    const press = fire('mousedown', { target: region, button: 0, detail: 1, clientX: 5, clientY: 5 });
    assert.ok(press.defaultPrevented && press.stopped);
    assert.strictEqual(fetched[3].url, 'ipc://localhost/plugin%3Awindow%7Cstart_dragging');
    assert.strictEqual(fetched[3].init.body, '{}');
    const count = fetched.length;
    for (const [target, button] of [[off, 0], [inner, 0], [region, 1]]) {
      fire('mousedown', { target, button, detail: 1, clientX: 1, clientY: 1 });
    }
    assert.strictEqual(fetched.length, count, 'no drag outside a region or with another button');
    fire('mousedown', { target: region, button: 0, detail: 2, clientX: 5, clientY: 5 });
    fire('mouseup', { target: region, button: 0, detail: 2, clientX: 6, clientY: 5 });
    assert.strictEqual(fetched.length, count, 'a moved double click does nothing');
    fire('mousedown', { target: region, button: 0, detail: 2, clientX: 5, clientY: 5 });
    fire('mouseup', { target: region, button: 0, detail: 2, clientX: 5, clientY: 5 });
    assert.strictEqual(fetched.length, count + 1);
    assert.strictEqual(fetched[count].url, 'ipc://localhost/plugin%3Awindow%7Cinternal_toggle_maximize');
  },

  async link_clicks() {
    const bodyListeners = [];
    window.document.readyState = 'complete';
    window.document.body = { addEventListener: (type, fn) => bodyListeners.push([type, fn]) };
    window.location = { origin: 'https://front.example' };
    run(rendered.page);
    assert.deepStrictEqual(bodyListeners.map(([type]) => type), ['click']);
    // A click bubbles from the body to the window.
    const click = (link, init = {}) => {
      const event = { target: link, button: 0, defaultPrevented: false, ...init };
      event.preventDefault = () => { event.defaultPrevented = true; };
      event.composedPath = () => [link, window.document.body, window.document, window];
      for (const [, fn] of bodyListeners) fn(event);
      for (const fn of windowListeners.click || []) fn(event);
      return event;
    };
    const anchor = (href, target = '') => Object.assign(new Element('a'), { href, target });
    const sent = () => fetched.map((f) => [decodeURIComponent(f.url.slice(16)), JSON.parse(f.init.body)]);

    const blank = anchor('https://other.example/a', '_blank');
    assert.ok(click(new Element('span', {}, blank)).defaultPrevented);
    const ctrl = click(anchor('https://other.example/b?q=1#f'), { ctrlKey: true });
    assert.ok(ctrl.defaultPrevented);
    click(anchor('https://other.example/c', '_self'), { shiftKey: true });
    click(anchor('mailto:someone@example.com', '_blank'));
    // Left alone: a plain click, the page's own origin, another button, meta or alt held,
    // another scheme.
    const untouched = [
      click(anchor('https://other.example/d')),
      click(anchor('https://front.example/e'), { ctrlKey: true }),
      click(anchor('https://other.example/f'), { ctrlKey: true, button: 1 }),
      click(anchor('https://other.example/g'), { ctrlKey: true, metaKey: true }),
      click(anchor('https://other.example/h'), { ctrlKey: true, altKey: true }),
      click(anchor('ftp://other.example/i', '_blank')),
    ];
    assert.ok(untouched.every((e) => !e.defaultPrevented));
    assert.deepStrictEqual(sent(), [
      ['plugin:shell|open', { path: 'https://other.example/a' }],
      ['plugin:opener|open_url', { url: 'https://other.example/b?q=1#f' }],
      ['plugin:opener|open_url', { url: 'https://other.example/c' }],
      ['plugin:shell|open', { path: 'mailto:someone@example.com' }],
    ]);
  },

  async nav_buttons() {
    const dispatched = [];
    const moves = [];
    let cancel = false;
    window.screenX = 100;
    window.screenY = 50;
    window.history = { back: () => moves.push('back'), forward: () => moves.push('forward') };
    window.MouseEvent = class {
      constructor(type, init) { Object.assign(this, init, { type }); }
    };
    const target = {
      dispatchEvent(event) { dispatched.push(event); return !cancel; },
    };
    window.document.elementFromPoint = (x, y) => (x === 0 && y === 7 ? target : null);
    vm.runInThisContext(rendered.nav.back_press);
    vm.runInThisContext(rendered.nav.back_release);
    cancel = true;
    vm.runInThisContext(rendered.nav.forward_release);
    cancel = false;
    vm.runInThisContext(rendered.nav.forward_release);
    assert.deepStrictEqual(moves, ['back', 'forward']);
    const [press] = dispatched;
    assert.strictEqual(press.type, 'mousedown');
    assert.deepStrictEqual(
      [press.button, press.buttons, press.detail, press.x, press.y, press.clientX, press.clientY,
        press.layerX, press.layerY, press.pageX, press.pageY, press.screenX, press.screenY],
      [3, 8, 2, 0, 7, 0, 7, 0, 7, 0, 7, 100, 57]);
    assert.deepStrictEqual([press.ctrlKey, press.metaKey, press.shiftKey, press.altKey], [true, false, true, false]);
    assert.ok(press.bubbles && press.cancelable && press.composed);
    assert.strictEqual(dispatched[1].type, 'mouseup');
    assert.strictEqual(dispatched[2].button, 4);
  },
};

const check = cases[caseName];
if (!check) {
  process.stdout.write('unknown case ' + caseName + '\n');
  process.exit(2);
}
check().then(
  () => { process.stdout.write('ok\n'); process.exit(0); },
  (e) => { process.stdout.write('FAIL ' + (e && e.stack ? e.stack : e) + '\n'); process.exit(1); },
);
