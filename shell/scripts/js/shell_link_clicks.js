// Opens links that ask for a new window with the system's handler (shell plugin).
function onClick(event) {
  const target = event.target;
  const link = target instanceof Element ? target.closest('a') : null;
  if (!link) return;
  const href = link.href;
  if (
    typeof href === 'string' &&
    href !== '' &&
    /^(https?:\/\/|mailto:|tel:)/.test(href) &&
    link.target === '_blank'
  ) {
    window.__ORVEL_INTERNALS__.invoke('plugin:shell|open', { path: href });
    event.preventDefault();
  }
}
function attach() {
  if (document.body) document.body.addEventListener('click', onClick);
}
if (document.readyState === 'interactive' || document.readyState === 'complete') attach();
else document.addEventListener('DOMContentLoaded', attach);
