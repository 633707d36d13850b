// print through the web view part.
window.print = function print() {
  return window.__ORVEL_INTERNALS__.invoke('plugin:webview|print');
};
