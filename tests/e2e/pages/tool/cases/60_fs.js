// The file-system plugin from the page, over the scheme transport. run.sh starts the program
// with HOME, TMPDIR and the working folder inside its work folder (the parent of "scratch"):
// WORK/home, WORK/tmp and WORK/cwd, under the file-mode mask 022. cases/tool/60_fs.sh checks
// what the page cannot see (modes, permissions of copies).
(function () {
  const internals = () => window.__ORVEL_INTERNALS__;
  const fs = (cmd, args, options) => internals().invoke("plugin:fs|" + cmd, args, options);
  const work = () => e2e.config.scratch.replace(/\/scratch$/, "");
  const dir = () => work() + "/fs";
  const bytes = (v) => Array.from(v instanceof ArrayBuffer ? new Uint8Array(v) : v);
  const os = (text, n) => text + " (os error " + n + ")";
  const ENOENT = os("No such file or directory", 2);
  const EEXIST = os("File exists", 17);
  async function outcome(promise) {
    try {
      const ok = await promise;
      return { ok: ok instanceof ArrayBuffer ? bytes(ok) : ok };
    } catch (err) {
      return { err };
    }
  }
  const ok = (value) => ({ ok: value });
  const err = (text) => ({ err: text });
  // write_file with the path header percent-encoded (every "/" as %2F) and optional options.
  function writeFile(path, data, options, cmd) {
    const headers = { path: encodeURIComponent(path) };
    if (options !== undefined) headers.options = JSON.stringify(options);
    return fs(cmd || "write_file", data, { headers });
  }
  const read = async (path) => bytes(await fs("read_file", { path }));

  e2e.add("fs_write_file_and_read_file_raw_bytes", async () => {
    e2e.eq(await outcome(fs("mkdir", { path: dir(), options: { recursive: true } })), ok(null), "mkdir");
    const p = dir() + "/a.bin";
    e2e.eq(await outcome(writeFile(p, new Uint8Array([0, 1, 2, 255]))), ok(null), "write_file");
    e2e.eq(await outcome(fs("read_file", { path: p })), ok([0, 1, 2, 255]), "read_file");
    e2e.eq(await outcome(fs("read_text_file", { path: p })), ok([0, 1, 2, 255]), "read_text_file");
    e2e.eq(await outcome(writeFile(p, new Uint8Array([9]), { append: true })), ok(null), "append");
    e2e.eq(await read(p), [0, 1, 2, 255, 9], "appended");
    e2e.eq(await outcome(writeFile(p, new Uint8Array([7]), { createNew: true })),
      err("failed to open file at path: " + p + " with error: " + EEXIST), "createNew on existing");
    e2e.eq(await outcome(writeFile(p, new Uint8Array([5, 6]))), ok(null), "truncating write");
    e2e.eq(await read(p), [5, 6], "truncated");
    e2e.eq(await outcome(writeFile(dir() + "/none/x", new Uint8Array([1]), { create: false })),
      err("failed to open file at path: " + dir() + "/none/x with error: " + ENOENT), "create false");
    const text = new TextEncoder().encode("héllo 中\n");
    e2e.eq(await outcome(writeFile(dir() + "/t.txt", text, undefined, "write_text_file")), ok(null), "text");
    e2e.eq(await read(dir() + "/t.txt"), Array.from(text), "text read back");
    // An options header that is no write-options record refuses the call; the file keeps its
    // bytes (taken as absent, it would have been truncated instead of appended to).
    const refused = [
      ['{"append": true, }', "parse error at line 1, column 18: syntax error while parsing object " +
        "key - unexpected '}'; expected string literal"],
      ['{"append":true,"mode":"644"}', 'invalid type: string "644", expected u32'],
    ];
    for (const [options, why] of refused) {
      e2e.eq(await outcome(fs("write_file", new Uint8Array([3]),
        { headers: { path: encodeURIComponent(p), options } })), err("invalid options header: " + why),
        "options " + options);
    }
    const notJson = await outcome(fs("write_file", new Uint8Array([3]),
      { headers: { path: encodeURIComponent(p), options: "{not json" } }));
    e2e.assert(typeof notJson.err === "string" && notJson.err.startsWith("invalid options header: "),
      "not JSON: " + JSON.stringify(notJson));
    e2e.eq(await read(p), [5, 6], "bad options leave the file");
    e2e.eq(await outcome(writeFile(p, new Uint8Array([3]))), ok(null), "rewrite");
    // The mode of a new file (checked from outside): permission bits only, never setuid/setgid.
    e2e.eq(await outcome(writeFile(dir() + "/private.bin", new Uint8Array([1]), { mode: 0o600 })),
      ok(null), "mode");
    e2e.eq(await outcome(writeFile(dir() + "/no-setid.bin", new Uint8Array([1]), { mode: 0o6777 })),
      ok(null), "mode 6777");
  });

  e2e.add("fs_write_file_request_errors", async () => {
    const one = new Uint8Array([1]);
    e2e.eq(await outcome(fs("write_file", one, { headers: {} })), err("missing file path"), "no path");
    e2e.eq(await outcome(fs("write_file", one, { headers: { path: "%FF%FE" } })),
      err("path is not a valid UTF-8"), "not UTF-8");
    e2e.eq(await outcome(fs("write_file", one, { headers: { path: encodeURIComponent(dir() + "/../x") } })),
      err("path not allowed: cannot traverse directory, rewrite the path without the use of `../`"),
      "traversal");
    e2e.eq(await outcome(fs("write_file", { a: 1 }, { headers: { path: encodeURIComponent(dir() + "/j") } })),
      err("unexpected invoke body"), "object body");
  });

  e2e.add("fs_path_arguments", async () => {
    const hosts = await outcome(fs("read_file", { path: "/etc/hosts" }));
    e2e.assert(hosts.ok && hosts.ok.length > 0, "/etc/hosts: " + JSON.stringify(hosts).slice(0, 200));
    e2e.eq(await outcome(fs("read_file", { path: "/x/../etc/hosts" })),
      err("invalid args `path` for command `read_file`: invalid value: string \"/x/../etc/hosts\", " +
        "expected path not allowed: cannot traverse directory, rewrite the path without the use of `../`"),
      "plain path with ..");
    e2e.eq(await outcome(fs("read_file", { path: "file://" + dir() + "/zz/../a.bin" })), ok([3]),
      "URL with .. is read");
    e2e.eq(await outcome(fs("read_file", { path: "file://localhost" + dir() + "/a.bin" })), ok([3]), "localhost");
    e2e.eq(await outcome(fs("read_file", { path: "file://elsewhere/etc/hosts" })),
      err("URL is not a valid path"), "other host");
    e2e.eq(await outcome(fs("read_file", { path: 5 })),
      err("invalid args `path` for command `read_file`: invalid type: integer `5`, expected a string " +
        "representing an file URL or a path"), "number");
    e2e.eq(await outcome(fs("read_file", { path: "relative/x" })),
      err("failed to open file at path: relative/x with error: " + ENOENT), "relative missing");
    e2e.eq(await outcome(writeFile("rel.txt", new Uint8Array([4, 2]))), ok(null), "relative write");
    e2e.eq(await outcome(fs("read_file", { path: "rel.txt" })), ok([4, 2]), "relative read");
    e2e.eq(await outcome(fs("exists", { path: work() + "/cwd/rel.txt" })), ok(true), "in the working folder");
    e2e.eq(await outcome(fs("read_file", { path: dir() })),
      err("failed to read file as text at path: " + dir() + " with error: " + os("Is a directory", 21)),
      "folder");
  });

  e2e.add("fs_exists_and_base_folders", async () => {
    const cache = work() + "/home/Library/Caches/com.vorn.ai";
    e2e.eq(await outcome(fs("mkdir", { path: "cache", options: { baseDir: 16, recursive: true } })),
      ok(null), "mkdir in AppCache");
    e2e.eq(await outcome(writeFile("cache/x", new Uint8Array([1]), { baseDir: 16 })), ok(null), "write");
    e2e.eq(await outcome(fs("exists", { path: "cache/x", options: { baseDir: 16 } })), ok(true), "exists 16");
    e2e.eq(await outcome(fs("exists", { path: cache + "/cache/x" })), ok(true), "absolute");
    e2e.eq(await outcome(fs("exists", { path: "cache/y", options: { baseDir: 16 } })), ok(false), "missing");
    e2e.eq(await outcome(fs("exists", { path: "x", options: { baseDir: 19 } })), err("unknown path"), "$EXE");
    const bad = await outcome(fs("exists", { path: "x", options: { baseDir: 24 } }));
    e2e.assert(typeof bad.err === "string" && bad.err.startsWith("invalid args `options` for command `exists`"),
      "baseDir 24: " + JSON.stringify(bad));
    e2e.eq(await outcome(writeFile("t.bin", new Uint8Array([8]), { baseDir: 12 })), ok(null), "temp write");
    e2e.eq(await outcome(fs("read_file", { path: work() + "/tmp/t.bin" })), ok([8]), "TMPDIR");
    e2e.eq(await outcome(fs("exists", { path: "/etc/hosts", options: { baseDir: 16 } })), ok(true),
      "absolute path replaces the folder");
  });

  e2e.add("fs_mkdir", async () => {
    for (const [name, options] of [["m-default", {}], ["m-1023", { mode: 1023 }], ["m-700", { mode: 0o700 }]]) {
      e2e.eq(await outcome(fs("mkdir", { path: dir() + "/" + name, options })), ok(null), name);
    }
    e2e.eq(await outcome(fs("mkdir", { path: dir() + "/m-default" })),
      err("failed to create directory at path: " + dir() + "/m-default with error: " + EEXIST), "existing");
    e2e.eq(await outcome(fs("mkdir", { path: dir() + "/no/parent" })),
      err("failed to create directory at path: " + dir() + "/no/parent with error: " + ENOENT), "no parent");
    e2e.eq(await outcome(fs("mkdir", { path: dir() + "/deep/a/b", options: { recursive: true } })), ok(null),
      "recursive");
    e2e.eq(await outcome(fs("mkdir", { path: dir() + "/deep/a/b", options: { recursive: true } })), ok(null),
      "recursive again");
  });

  e2e.add("fs_remove_and_rename", async () => {
    const t = dir() + "/tree";
    await fs("mkdir", { path: t + "/sub", options: { recursive: true } });
    await writeFile(t + "/sub/f", new Uint8Array([1]));
    e2e.eq(await outcome(fs("remove", { path: t })),
      err("failed to remove path: " + t + " with error: " + os("Directory not empty", 39)), "not empty");
    e2e.eq(await outcome(fs("remove", { path: t, options: { recursive: true } })), ok(null), "recursive");
    e2e.eq(await outcome(fs("exists", { path: t })), ok(false), "gone");
    e2e.eq(await outcome(fs("remove", { path: t })),
      err("failed to get metadata of path: " + t + " with error: " + ENOENT), "missing");
    await fs("mkdir", { path: t });
    e2e.eq(await outcome(fs("remove", { path: t })), ok(null), "empty folder");
    await writeFile(dir() + "/old", new Uint8Array([6]));
    e2e.eq(await outcome(fs("rename", { oldPath: dir() + "/old", newPath: dir() + "/new" })), ok(null), "rename");
    e2e.eq(await outcome(fs("read_file", { path: dir() + "/new" })), ok([6]), "renamed");
    e2e.eq(await outcome(fs("exists", { path: dir() + "/old" })), ok(false), "old gone");
    e2e.eq(await outcome(fs("rename", { oldPath: dir() + "/old", newPath: dir() + "/new2" })),
      err("failed to rename old path: " + dir() + "/old to new path: " + dir() + "/new2 with error: " + ENOENT),
      "rename missing");
    e2e.eq(await outcome(fs("remove", { path: dir() + "/new" })), ok(null), "remove file");
  });

  e2e.add("fs_copy_file", async () => {
    const src = dir() + "/private.bin";
    e2e.eq(await outcome(fs("copy_file", { fromPath: src, toPath: dir() + "/copy.bin" })), ok(null), "copy");
    e2e.eq(await read(dir() + "/copy.bin"), [1], "copied");
    e2e.eq(await outcome(fs("copy_file", { fromPath: src, toPath: dir() + "/kept.bin" })), ok(null), "kept");
    await writeFile(dir() + "/other.bin", new Uint8Array([2, 2, 2]));
    e2e.eq(await outcome(fs("copy_file", { fromPath: dir() + "/other.bin", toPath: dir() + "/copy.bin" })),
      ok(null), "replace");
    e2e.eq(await read(dir() + "/copy.bin"), [2, 2, 2], "replaced");
    e2e.eq(await outcome(fs("copy_file", { fromPath: dir() + "/copy.bin", toPath: dir() + "/copy.bin" })),
      ok(null), "onto itself");
    e2e.eq(await read(dir() + "/copy.bin"), [2, 2, 2], "itself kept");
    e2e.eq(await outcome(fs("copy_file", { fromPath: dir() + "/deep", toPath: dir() + "/d2" })),
      err("failed to copy file from path: " + dir() + "/deep, to path: " + dir() + "/d2 with error: " +
        "the source path is neither a regular file nor a symlink to a regular file"), "folder source");
    e2e.eq(await outcome(fs("copy_file", { fromPath: dir() + "/nope", toPath: dir() + "/d2" })),
      err("failed to copy file from path: " + dir() + "/nope, to path: " + dir() + "/d2 with error: " + ENOENT),
      "missing source");
  });

  e2e.add("fs_create_write_truncate", async () => {
    const p = dir() + "/handle.bin";
    const rid = await fs("create", { path: p });
    e2e.assert(Number.isInteger(rid), "rid " + rid);
    e2e.eq(await outcome(fs("write", { rid, data: [1, 2, 3] })), ok(3), "write");
    e2e.eq(await outcome(fs("ftruncate", { rid, len: 1 })), ok(null), "ftruncate");
    e2e.eq(await outcome(fs("write", { rid, data: [4] })), ok(1), "write at position 3");
    e2e.eq(await read(p), [1, 0, 0, 4], "content");
    e2e.eq(await outcome(fs("ftruncate", { rid })), ok(null), "ftruncate to 0");
    e2e.eq(await read(p), [], "empty");
    await writeFile(p, new Uint8Array([1, 2, 3]));
    e2e.eq(await outcome(fs("truncate", { path: p, len: 2 })), ok(null), "truncate");
    e2e.eq(await read(p), [1, 2], "truncated");
    e2e.eq(await outcome(fs("truncate", { path: dir() + "/nope" })),
      err("failed to open file at path: " + dir() + "/nope with error: " + ENOENT), "truncate missing");
    e2e.eq(await outcome(fs("create", { path: dir() + "/no/such" })),
      err("failed to create file at path: " + dir() + "/no/such with error: " + ENOENT), "create fails");
    const bogus = (rid + 1) >>> 0;
    e2e.eq(await outcome(fs("write", { rid: bogus, data: [1] })),
      err("The resource id " + bogus + " is invalid."), "bad rid");
    e2e.eq(await outcome(fs("ftruncate", { rid: bogus })), err("The resource id " + bogus + " is invalid."),
      "bad rid ftruncate");
  });

  e2e.add("fs_read_text_file_lines", async () => {
    const p = dir() + "/lines.txt";
    await writeFile(p, new Uint8Array([97, 13, 10, 98]));
    const rid = await fs("read_text_file_lines", { path: p });
    const next = async () => outcome(fs("read_text_file_lines_next", { rid }));
    e2e.eq(await next(), ok([97, 0]), "a");
    e2e.eq(await next(), ok([98, 0]), "b");
    e2e.eq(await next(), ok([1]), "end");
    e2e.eq(await next(), err("The resource id " + rid + " is invalid."), "closed at the end");
    e2e.eq(await outcome(fs("read_text_file_lines", { path: dir() + "/nope" })),
      err("failed to open file at path: " + dir() + "/nope with error: " + ENOENT), "missing");
  });

  e2e.add("fs_read_dir", async () => {
    const d = dir() + "/list";
    await fs("mkdir", { path: d + "/sub", options: { recursive: true } });
    await writeFile(d + "/f.txt", new Uint8Array([1]));
    const listed = await fs("read_dir", { path: d });
    listed.sort((a, b) => (a.name < b.name ? -1 : 1));
    e2e.eq(listed, [
      { name: "f.txt", isDirectory: false, isFile: true, isSymlink: false },
      { name: "sub", isDirectory: true, isFile: false, isSymlink: false },
    ], "entries in member order");
    e2e.eq(await outcome(fs("read_dir", { path: d + "/nope" })),
      err("failed to read directory at path: " + d + "/nope with error: " + ENOENT), "missing");
  });

  e2e.add("fs_keys_without_commands", async () => {
    for (const name of ["scope-app-index", "scope-app-recursive"]) {
      e2e.eq(await outcome(fs(name, {})), err("Command " + name + " not found"), name);
    }
    e2e.eq(await outcome(fs("stat", { path: "/" })), err("Command plugin:fs|stat not allowed by ACL"), "stat");
  });
})();
