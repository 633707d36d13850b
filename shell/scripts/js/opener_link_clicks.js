// Opens links to other origins with the system's handler when the user asks for a new window
// (opener plugin). Runs after the shell plugin's listener, which prevents the default of the
// links it takes.
const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
window.addEventListener('click', (event) => {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const link = event.composedPath().find((node) => node instanceof Element && node.nodeName === 'A');
  if (!link || typeof link.href !== 'string' || link.href === '') return;
  if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
  let url;
  try {
    url = new URL(link.href);
  } catch {
    return;
  }
  if (url.origin === window.location.origin || !schemes.includes(url.protocol)) return;
  event.preventDefault();
  window.__ORVEL_INTERNALS__.invoke('plugin:opener|open_url', { url: url.toString() });
});
