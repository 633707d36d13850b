#!/usr/bin/env python3
"""The end-to-end tests' web server: HTTPS on 127.0.0.1, two origins.

    server.py --port P --cert CERT --key KEY --results FILE [--remote-port P2] [--pages DIR]
              [--scratch DIR]

Both ports serve the folder tests/e2e/pages/ (so https://localhost:P/tool/index.html is the
front-end page and pages/remote/ holds what the second origin shows in cross-origin iframes),
and the same handler answers plain HTTP on an ephemeral loopback port (`plain_origin`: the
download client trusts only public roots, so downloads are tested over HTTP), plus:

  GET  /config.json                {"origin": ..., "remote_origin": ...}
  GET  /<folder>/cases/index.json  the *.js files of that cases folder, sorted
  POST /report                     JSON {"case", "ok", "detail"}: appended to FILE (JSON lines)
  GET  /results                    FILE as it stands
  GET  /status/<code>              an empty answer with that status
  GET  /bytes/<n>                  n bytes (0..255 repeating), Content-Length set
  GET  /opaque/...                  as any page, with "Content-Security-Policy: sandbox
                                   allow-scripts" (an opaque origin even at the top)
  POST /resize_window             JSON {"width", "height"}: resizes the program's window with
                                   xdotool (found by its title); 204 when xdotool succeeded
  GET  /hold?name=X&size=N           N bytes, the second half only once /release?name=X came
  GET  /release?name=X              lets every held answer of that name finish
  POST /x/keys                    JSON {"title", "keys": [...], "text", "once", "focus"}: like a
                                   user, in a thread of its own: waits (at most 10 s) for a
                                   visible window of that exact title, focuses it, types text (if
                                   any, once) and presses the keys (xdotool names), again while
                                   the window stays unless "once"; with "focus" false, once and
                                   without focusing (into an open menu); 202 at once
  GET  /x/windows                  the visible top-level windows as X has them: JSON [{"x", "y",
                                   "width", "height", "override_redirect"}]
  GET  /x/clipboard?target=T       what another X client reads from the clipboard as type T
                                   (xclip); 404 when it gets nothing
  POST /x/clipboard?target=T       another X client (xclip) takes the clipboard with the body as
                                   type T
  GET  /x/launches                 the programs the program started (the recorders in place of
                                   xdg-open, firefox, gio, ...): one line per start, the program's
                                   name and its arguments separated by tabs
  GET  /length?cl=V&cl=W&send=N&reset=1
                                   one Content-Length field per cl, exactly as given, N bytes,
                                   then the connection is closed (with reset=1, a TCP reset)

The HTTP plugin's cases use, on every origin:

  ANY  /http/echo                  JSON {"method", "path", "headers": [[name, value]...],
                                   "body_length"} of the request as received
  GET  /http/set-cookies           two cookies: s (no expiry) and p (Max-Age 3600)
  GET  /http/redirect?to=URL[&cookie=NAME]
                                   302 to URL, setting cookie NAME (Max-Age 3600) when asked
  GET  /http/bad-header            a header value that is not UTF-8
  GET  /http/stall-head            no answer for 30 s
  GET  /http/stall-body            a head announcing 100 bytes, 10 of them, then 30 s silence

config.json carries "origin", "remote_origin", "plain_origin" and "scratch" (a folder the run
owns, for files the page has the program write).

Answers are not cached and carry Access-Control-Allow-Origin "*".
"""

import argparse
import json
import os
import re
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
HELD = {}  # name -> events of the /hold answers waiting for /release


def make_handler(pages, results, config, launch_log=None):
    class Handler(SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=pages, **kwargs)

        def log_message(self, fmt, *args):
            if os.environ.get("ORVEL_E2E_VERBOSE"):
                sys.stderr.write("server: " + (fmt % args) + "\n")

        def end_headers(self):
            if self.path.startswith("/opaque/"):
                # Pages under /opaque/ get an opaque origin even as the top document.
                self.send_header("Content-Security-Policy", "sandbox allow-scripts")
            self.send_header("Cache-Control", "no-store")
            self.send_header("Access-Control-Allow-Origin", "*")
            super().end_headers()

        def reply(self, status, body=b"", content_type="application/json"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def do_OPTIONS(self):
            self.send_response(204)
            self.send_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS")
            self.send_header("Access-Control-Allow-Headers", "*")
            self.send_header("Content-Length", "0")
            self.end_headers()

        def http_plugin_case(self, path):
            query = urllib.parse.parse_qs(self.path.partition("?")[2], keep_blank_values=True)
            if path == "/http/echo":
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                seen = {"method": self.command, "path": self.path,
                        "headers": [[k.lower(), v] for k, v in self.headers.items()],
                        "body_length": len(body)}
                return self.reply(200, json.dumps(seen).encode())
            if path == "/http/set-cookies":
                self.send_response(200)
                self.send_header("Set-Cookie", "s=session; Path=/")
                self.send_header("Set-Cookie", "p=persist; Max-Age=3600; Path=/")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            if path == "/http/redirect":
                self.send_response(302)
                self.send_header("Location", query.get("to", ["/"])[0])
                for name in query.get("cookie", []):
                    self.send_header("Set-Cookie", name + "=hop; Max-Age=3600; Path=/")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            if path == "/http/bad-header":
                self.send_response(200)
                self.send_header("X-Bad", "ok\xff")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            if path == "/http/stall-head":
                time.sleep(30)
                self.close_connection = True
                return None
            if path == "/http/stall-body":
                self.send_response(200)
                self.send_header("Content-Length", "100")
                self.end_headers()
                self.wfile.write(b"0123456789")
                self.wfile.flush()
                time.sleep(30)
                self.close_connection = True
                return None
            return self.reply(404, b"", "text/plain")

        def do_PUT(self):
            path = self.path.split("?", 1)[0]
            return self.http_plugin_case(path)

        do_DELETE = do_PUT
        do_PATCH = do_PUT

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            if path.startswith("/http/"):
                return self.http_plugin_case(path)
            if path == "/config.json":
                return self.reply(200, json.dumps(config).encode())
            if path == "/results":
                with LOCK:
                    data = open(results, "rb").read() if os.path.exists(results) else b""
                return self.reply(200, data, "application/x-ndjson")
            if path.endswith("/cases/index.json"):
                folder = os.path.join(pages, path[1:-len("/index.json")])
                names = sorted(n for n in os.listdir(folder) if n.endswith(".js")) \
                    if os.path.isdir(folder) else []
                return self.reply(200, json.dumps(names).encode())
            if path == "/x/clipboard":
                return self.clipboard_read()
            if path == "/x/windows":
                return self.reply(200, json.dumps(visible_windows()).encode())
            if path == "/x/launches":
                data = open(launch_log, "rb").read() if launch_log and os.path.exists(launch_log) \
                    else b""
                return self.reply(200, data, "text/plain; charset=utf-8")
            if path.startswith("/status/"):
                return self.reply(int(path[len("/status/"):]), b"", "text/plain")
            if path == "/length":
                return self.lying_length()
            if path in ("/hold", "/release"):
                return self.hold_or_release(path)
            if path.startswith("/bytes/"):
                n = int(path[len("/bytes/"):])
                return self.reply(200, bytes(i % 256 for i in range(n)),
                                  "application/octet-stream")
            return super().do_GET()

        def hold_or_release(self, path):
            query = urllib.parse.parse_qs(self.path.partition("?")[2])
            name = query.get("name", [""])[0]
            if path == "/release":
                with LOCK:
                    events = HELD.pop(name, [])
                for event in events:
                    event.set()
                return self.reply(200, str(len(events)).encode(), "text/plain")
            size = int(query.get("size", ["1000"])[0])
            event = threading.Event()
            with LOCK:
                HELD.setdefault(name, []).append(event)
            data = bytes(i % 256 for i in range(size))
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.write(data[: size // 2])
            self.wfile.flush()
            event.wait(120)
            self.wfile.write(data[size // 2 :])

        def lying_length(self):
            query = urllib.parse.parse_qs(self.path.partition("?")[2], keep_blank_values=True)
            self.send_response(200)
            for value in query.get("cl", []):
                self.send_header("Content-Length", value)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(bytes(i % 256 for i in range(int(query.get("send", ["0"])[0]))))
            self.wfile.flush()
            if query.get("reset") == ["1"]:
                # Closed at once with a zero linger: the peer gets a reset, not an end of data.
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                           struct.pack("ii", 1, 0))
                os.close(self.connection.detach())
            self.close_connection = True

        def do_POST(self):
            if self.path.startswith("/http/"):
                return self.http_plugin_case(self.path.split("?", 1)[0])
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length)
            if self.path == "/report":
                try:
                    record = json.loads(body)
                except ValueError as e:
                    return self.reply(400, str(e).encode(), "text/plain")
                with LOCK, open(results, "a", encoding="utf-8") as out:
                    out.write(json.dumps(record, ensure_ascii=False) + "\n")
                return self.reply(204)
            if self.path == "/resize_window":
                return self.resize_window(body)
            if self.path == "/x/keys":
                return self.press_keys(body)
            if self.path.split("?", 1)[0] == "/x/clipboard":
                return self.clipboard_write(body)
            return self.reply(404, b"", "text/plain")

        def resize_window(self, body):
            try:
                size = json.loads(body)
                width, height = int(size["width"]), int(size["height"])
            except (ValueError, KeyError, TypeError) as e:
                return self.reply(400, str(e).encode(), "text/plain")
            done = subprocess.run(
                ["xdotool", "search", "--name", "^沃恩-剪映小助手$", "windowsize", "%1",
                 str(width), str(height)], capture_output=True, timeout=10, check=False)
            return self.reply(204 if done.returncode == 0 else 500, b"" if done.returncode == 0
                              else done.stderr, "text/plain")

        def target(self):
            query = urllib.parse.parse_qs(self.path.partition("?")[2])
            return query.get("target", ["UTF8_STRING"])[0]

        def clipboard_read(self):
            done = subprocess.run(["xclip", "-selection", "clipboard", "-t", self.target(), "-o"],
                                  capture_output=True, timeout=10, check=False)
            if done.returncode != 0:
                return self.reply(404, done.stderr, "text/plain")
            return self.reply(200, done.stdout, "application/octet-stream")

        def clipboard_write(self, body):
            # xclip stays in the background, serving the selection until another owner takes it.
            # It returns before that background copy owns the selection: answered once the
            # clipboard gives these bytes back (at most 5 s).
            target = self.target()
            command = ["xclip", "-selection", "clipboard", "-t", target]
            done = subprocess.run(command + ["-i"], input=body, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=10, check=False)
            if done.returncode != 0:
                return self.reply(500)
            deadline = time.time() + 5
            while subprocess.run(command + ["-o"], capture_output=True, timeout=10,
                                 check=False).stdout != body:
                if time.time() > deadline:
                    return self.reply(500, b"the clipboard does not hold what xclip took",
                                      "text/plain")
                time.sleep(0.05)
            return self.reply(204)

        def press_keys(self, body):
            try:
                what = json.loads(body)
                title, keys, text = str(what["title"]), list(what.get("keys", [])), what.get("text")
                once = bool(what.get("once", False))
                focus = bool(what.get("focus", True))
            except (ValueError, KeyError, TypeError) as e:
                return self.reply(400, str(e).encode(), "text/plain")
            threading.Thread(target=press_in_window, args=(title, keys, text, once, focus),
                             daemon=True).start()
            return self.reply(202)

    return Handler


def visible_windows():
    """The mapped children of the root window, as X sees them: [{"x", "y", "width", "height",
    "override_redirect"}]; menus and other pop-ups are override-redirect windows."""
    tree = subprocess.run(["xwininfo", "-root", "-children", "-int"], capture_output=True,
                          text=True, timeout=10, check=False).stdout
    found = []
    for match in re.finditer(r"^\s+(\d+) [\"(]", tree, re.M):
        info = subprocess.run(["xwininfo", "-id", match.group(1), "-stats", "-wm"],
                              capture_output=True, text=True, timeout=10, check=False).stdout
        if "Map State: IsViewable" not in info:
            continue
        number = {name: int(re.search(r"^\s*" + name + r":\s*(-?\d+)", info, re.M).group(1))
                  for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
        found.append({"x": number["Absolute upper-left X"], "y": number["Absolute upper-left Y"],
                      "width": number["Width"], "height": number["Height"],
                      "override_redirect": "Override Redirect State: yes" in info})
    return found


def press_in_window(title, keys, text, once=False, focus=True):
    """Types text (once) and presses keys in the visible window of that title, like a user; the
    keys again while the window stays (a key can arrive before the window takes input), unless
    `once` (for a window that stays, such as the main window). Without `focus` the keys go,
    once, where the keyboard is (an open menu holds it), without focusing the window first."""
    pattern = "^" + re.escape(title) + "$"
    find = ["xdotool", "search", "--onlyvisible", "--name", pattern]
    deadline = time.time() + 10
    while subprocess.run(find, capture_output=True, check=False).returncode != 0:
        if time.time() > deadline:
            return
        time.sleep(0.1)
    for attempt in range(1 if once or not focus else 10):
        if focus and subprocess.run(find + ["windowfocus", "--sync"], capture_output=True,
                                    timeout=30, check=False).returncode != 0:
            return
        # Typed into the focused window, named nowhere: xdotool then sends press and release
        # alike through XTEST. Given the window, it sends a release that comes after the key
        # closed that window with XSendEvent, which fails, and the key stays down, repeating
        # into every window that takes the focus later.
        if text and attempt == 0:
            subprocess.run(["xdotool", "type", "--delay", "20", text], capture_output=True,
                           timeout=60, check=False)
            time.sleep(0.5)  # a file chooser completes a typed path before it takes a key
        if keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers"] + keys, capture_output=True,
                           timeout=30, check=False)
        time.sleep(0.5)
        if subprocess.run(find, capture_output=True, check=False).returncode != 0:
            return


class Server(ThreadingHTTPServer):
    request_queue_size = 1024  # many requests at once (the HTTP plugin's cases) must not queue


def serve(port, handler, context):
    httpd = Server(("127.0.0.1", port), handler)
    httpd.daemon_threads = True
    if context is not None:
        httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    thread = threading.Thread(target=httpd.serve_forever, daemon=True)
    thread.start()
    return httpd


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--remote-port", type=int)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--results", required=True)
    ap.add_argument("--pages", default=os.path.join(here, "pages"))
    ap.add_argument("--scratch", default="")
    ap.add_argument("--launch-log", default="")
    args = ap.parse_args()
    remote_port = args.remote_port or args.port + 1

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    config = {
        "origin": "https://localhost:%d" % args.port,
        "remote_origin": "https://localhost:%d" % remote_port,
        "scratch": os.path.abspath(args.scratch) if args.scratch else "",
    }
    handler = make_handler(os.path.abspath(args.pages), os.path.abspath(args.results), config,
                           os.path.abspath(args.launch_log) if args.launch_log else None)
    serve(args.port, handler, context)
    serve(remote_port, handler, context)
    plain = serve(0, handler, None)
    config["plain_origin"] = "http://127.0.0.1:%d" % plain.server_address[1]
    print("serving on %d and %d" % (args.port, remote_port), flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
