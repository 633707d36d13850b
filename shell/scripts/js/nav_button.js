// A press or release of the back (3) or forward (4) mouse button, which the web view does not
// handle itself: dispatched as a synthetic mouse event where the pointer is; a release that no
// listener cancelled then goes back or forward in the page's history.
(function () {
  const x = __RAW_x__;
  const y = __RAW_y__;
  const event = new MouseEvent(__RAW_type__, {
    button: __RAW_button__,
    buttons: __RAW_buttons__,
    detail: __RAW_detail__,
    clientX: x,
    clientY: y,
    screenX: window.screenX + x,
    screenY: window.screenY + y,
    ctrlKey: __RAW_ctrl__,
    metaKey: __RAW_meta__,
    shiftKey: __RAW_shift__,
    altKey: __RAW_alt__,
    bubbles: true,
    cancelable: true,
    composed: true,
    view: window,
  });
  for (const name of ['x', 'layerX', 'pageX']) Object.defineProperty(event, name, { value: x });
  for (const name of ['y', 'layerY', 'pageY']) Object.defineProperty(event, name, { value: y });
  const target = document.elementFromPoint(x, y);
  const proceed = target ? target.dispatchEvent(event) : true;
  if (proceed) {
    __RAW_after_release__
  }
})();
