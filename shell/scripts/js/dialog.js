// alert and confirm as native dialogs (dialog plugin). confirm answers a promise.
window.alert = function alert(message) {
  window.__ORVEL_INTERNALS__.invoke('plugin:dialog|message', {
    message: arguments.length ? String(message) : '',
  });
};
window.confirm = function confirm(message) {
  return window.__ORVEL_INTERNALS__.invoke('plugin:dialog|confirm', {
    message: arguments.length ? String(message) : '',
  });
};
