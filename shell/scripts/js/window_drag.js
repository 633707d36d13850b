// Drag regions (window part): a press on an element marked data-orvel-drag-region starts a
// window drag; a double click that does not move toggles maximisation.
const attribute = 'data-orvel-drag-region';
let pressed = null;
function inRegion(event) {
  const target = event.target;
  return (
    target instanceof Element &&
    target.hasAttribute(attribute) &&
    target.getAttribute(attribute) !== 'false'
  );
}
document.addEventListener('mousedown', (event) => {
  if (!inRegion(event) || event.button !== 0) return;
  if (event.detail === 2) {
    pressed = { x: event.clientX, y: event.clientY };
  } else if (event.detail === 1) {
    event.preventDefault();
    event.stopImmediatePropagation();
    window.__ORVEL_INTERNALS__.invoke('plugin:window|start_dragging');
  }
});
document.addEventListener('mouseup', (event) => {
  if (!inRegion(event) || event.button !== 0 || event.detail !== 2 || pressed === null) return;
  if (event.clientX === pressed.x && event.clientY === pressed.y) {
    window.__ORVEL_INTERNALS__.invoke('plugin:window|internal_toggle_maximize');
  }
});
