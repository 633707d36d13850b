// What a folder picked in a dialog opens to the page. This host keeps hidden paths out of the
// program's own file-system scope, and the run's folder .picked (top.txt, sub/deep.txt,
// sub/other.txt) is hidden: only the user's picks open it.
(function () {
  const invoke = (cmd, args) => window.__ORVEL_INTERNALS__.invoke(cmd, args);
  async function exists(path) {
    try {
      return { resolved: await invoke("plugin:fs|exists", { path }) };
    } catch (e) {
      return { rejected: e };
    }
  }
  const forbidden = (path) => ({ rejected: "forbidden path: " + path });

  e2e.add("picked_folder_not_recursive_opens_its_direct_entries_only", async () => {
    const folder = e2e.config.scratch + "/.picked";
    e2e.eq(await exists(folder + "/top.txt"), forbidden(folder + "/top.txt"), "before the pick");
    const open = invoke("plugin:dialog|open", { options: { title: "e2e-scope-folder",
      directory: true, recursive: false, defaultPath: folder } });
    await e2e.pressKeys("e2e-scope-folder", ["Return"]);
    e2e.eq(await open, folder, "chosen");
    e2e.eq(await exists(folder), { resolved: true }, "the folder");
    e2e.eq(await exists(folder + "/top.txt"), { resolved: true }, "a direct entry");
    e2e.eq(await exists(folder + "/sub"), { resolved: true }, "a direct folder");
    e2e.eq(await exists(folder + "/sub/deep.txt"), forbidden(folder + "/sub/deep.txt"),
      "below a direct folder");
  });

  e2e.add("picked_file_typed_into_the_chooser_opens_that_file_only", async () => {
    const file = e2e.config.scratch + "/.picked/sub/deep.txt";
    const open = invoke("plugin:dialog|open", { options: { title: "e2e-scope-file",
      defaultPath: e2e.config.scratch } });
    await e2e.pressKeys("e2e-scope-file", ["Return"], file);
    e2e.eq(await open, file, "chosen");
    e2e.eq(await exists(file), { resolved: true }, "the file");
    const other = e2e.config.scratch + "/.picked/sub/other.txt";
    e2e.eq(await exists(other), forbidden(other), "its neighbour");
  });
})();
