// Marks the page as hosted by the shell and creates the bridge object the later scripts fill.
(function () {
  Object.defineProperty(window, 'isOrvel', { value: true });
  if (!('__ORVEL_INTERNALS__' in window)) {
    Object.defineProperty(window, '__ORVEL_INTERNALS__', { value: { plugins: {} } });
  }
})();
