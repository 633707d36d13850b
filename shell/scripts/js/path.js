// The platform's path separator and list delimiter (path part).
Object.defineProperty(window.__ORVEL_INTERNALS__.plugins, 'path', {
  value: Object.freeze({ sep: __TEMPLATE_sep__, delimiter: __TEMPLATE_delimiter__ }),
});
