// The page's pattern object, frozen all the way down.
(function () {
  function deepFreeze(value) {
    if (value !== null && typeof value === 'object' && !Object.isFrozen(value)) {
      for (const member of Object.values(value)) deepFreeze(member);
      Object.freeze(value);
    }
    return value;
  }
  Object.defineProperty(window.__ORVEL_INTERNALS__, '__ORVEL_PATTERN__', {
    value: deepFreeze(__TEMPLATE_pattern__),
  });
})();
