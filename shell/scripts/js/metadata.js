// Tells the page which window and web view hold it.
(function () {
  const metadata = {
    currentWindow: Object.freeze({ label: __RAW_window_label__ }),
    currentWebview: Object.freeze({ label: __RAW_webview_label__ }),
  };
  Object.defineProperty(window.__ORVEL_INTERNALS__, 'metadata', { value: Object.freeze(metadata) });
})();
