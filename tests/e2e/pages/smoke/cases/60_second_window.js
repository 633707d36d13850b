// A window that goes away with a scheme request in flight and a dialog open.
e2e.add("window_gone_drops_its_request_and_answers_its_dialog", async () => {
  const reply = await smokePost("second-window");
  e2e.eq(reply.result, { dialog: 1, view_exists: false, destroyed: 1 }, "after the window");
  const again = await smokePost("echo", "still here");
  e2e.eq(again.main_frame, true, "main window still answers");
});
