// Delivers one event to the page's listeners named by the native side, in the given order.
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
  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', { value: deliver });
})();
