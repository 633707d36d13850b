// A dialog shown for a page closes when that page's document ends (here a reload), answering as
// dismissed: with its last button.
e2e.add("page_dialog_closes_with_its_page", async () => {
  const reply = await smokePost("page-dialog");
  e2e.eq(reply.result, { dialog: 2, documents: 2 }, "after the reload");
});
