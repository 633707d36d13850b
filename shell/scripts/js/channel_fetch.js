// A channel message too large to be written into a script: the page fetches the parked body
// and hands it to the channel's callback with its index.
window.__ORVEL_INTERNALS__.invoke(__TEMPLATE_fetch_key__, null, {
  headers: { 'Orvel-Channel-Id': __RAW_data_id__ },
}).then(
  (response) =>
    window.__ORVEL_INTERNALS__.runCallback(__RAW_callback__, {
      message: response,
      index: __RAW_index__,
    }),
  (reason) => console.error(reason),
);
