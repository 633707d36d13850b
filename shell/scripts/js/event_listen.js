// Registers one page listener: the registry and the event's entry are made when missing, and
// the listener id names a configurable property holding its target and handler.
(function () {
  const registryName = '__internal_unstable_listeners_object_id__';
  if (!Object.prototype.hasOwnProperty.call(window, registryName)) {
    Object.defineProperty(window, registryName, { value: Object.create(null) });
  }
  const registry = window[registryName];
  const event = __RAW_event__;
  if (registry[event] === undefined) registry[event] = Object.create(null);
  Object.defineProperty(registry[event], __RAW_id__, {
    value: { target: __RAW_target__, handlerId: __RAW_handler__ },
    configurable: true,
    enumerable: true,
  });
})();
