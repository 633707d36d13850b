// unregisterListener (event part): drops the page callback of one listener; the registry
// entry stays.
function unregisterListener(event, eventId) {
  const registry = window['__internal_unstable_listeners_object_id__'];
  const listeners = registry ? registry[event] : undefined;
  const listener = listeners ? listeners[eventId] : undefined;
  if (listener) window.__ORVEL_INTERNALS__.unregisterCallback(listener.handlerId);
}
Object.defineProperty(window, '__ORVEL_EVENT_PLUGIN_INTERNALS__', {
  value: Object.freeze({ unregisterListener }),
});
