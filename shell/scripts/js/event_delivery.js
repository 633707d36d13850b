// Delivers one event to the page's listeners named by the native side, in the given order; and
// `deliverBatch`, through which the native side hands over replies, events and channel
// messages, several at a time.
(function () {
  const internals = window.__ORVEL_INTERNALS__;
  function deliver(event, ids) {
    const registry = window['__internal_unstable_listeners_object_id__'];
    const listeners = registry ? registry[event.event] : undefined;
    if (!listeners) return;
    for (const id of ids) {
      const listener = listeners[id];
      if (!listener) continue;
      event.id = id;
      internals.runCallback(listener.handlerId, event);
    }
  }

  // Entries of three elements each, taken in order (shell/platform/page_batch.h): 0, a callback
  // id and its value; 1, an event and its listener ids; 2, a channel's callback id and
  // {index, bytes}. Each entry runs as the script of its own that it stands for would: an
  // exception ends that entry only.
  function deliverBatch(entries) {
    for (let i = 0; i + 2 < entries.length; i += 3) {
      const kind = entries[i];
      const first = entries[i + 1];
      const second = entries[i + 2];
      try {
        if (kind === 0) internals.runCallback(first, second);
        else if (kind === 1) deliver(first, second);
        else {
          internals.runCallback(first, {
            message: new Uint8Array(second.bytes).buffer,
            index: second.index,
          });
        }
      } catch (_) {
        // Dropped, as the engine drops the exception of a script that the native side ran.
      }
    }
  }

  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', { value: deliver });
  Object.defineProperty(internals, 'deliverBatch', { value: deliverBatch });
})();
