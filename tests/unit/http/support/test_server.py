#!/usr/bin/env python3
"""Loopback HTTP(S) server for the HTTP client and download tests.

Prints "PORT <n>" on its first line once it listens on 127.0.0.1. Routes:
  /status/<code>?body=<text>     that status with the given body
  /bytes/<n>                     n bytes (byte i is i % 251), with a Content-Length
  /empty?code=<c>&announce=<n>   status c, Content-Length n if given, no body, then close
  /short?announce=<a>&send=<s>   Content-Length a, s bytes, then close
  /length?cl=<v>&cl=<w>&send=<s>&reset=1
                                 a Content-Length field per cl, exactly as given; s bytes;
                                 then close (with reset=1, a TCP reset instead)
  /chunked?pieces=<k>&size=<s>   k chunks of s bytes, no Content-Length
  /gzip                          a gzip body marked Content-Encoding: gzip
  /redirect/<n>                  302 to /redirect/<n-1>; /redirect/0 answers "landed"
  /redirect-to?url=<u>&code=<c>  redirect (default 302) to u
  /echo                          the request line and the header lines as received (any
                                 method; a request body follows after a blank line)
  /set-cookie?c=<v>&to=<u>       302 to u with "Set-Cookie: <v>"
  /hold404                       404 announcing 1000000 bytes; sends none, waits for close
  /cookies?c=<v>&c=<w>           200 "ok" with one "Set-Cookie" line per c, in order
  /bad-header                    200 with a header value that is not UTF-8 ("a\xffb")
  /stall-head                    no answer at all; waits until the client closes
--hello: reads one TLS ClientHello, prints "ALPN <names>" and "VERSIONS <hex>" on lines of
  their own and closes the connection without answering.
--proxy: every request (absolute-form GET, or CONNECT) is answered as a forward proxy:
  GET gets "PROXY" and the request as received; CONNECT tunnels to the named host.
"""
import gzip
import http.server
import os
import select
import socket
import ssl
import struct
import sys
import threading
import urllib.parse

BLOCK = bytes(i % 251 for i in range(251 * 4096))
GZIP_BODY = gzip.compress(b"compressed payload " * 100)


def pattern(n):
    out = bytearray()
    while len(out) < n:
        out += BLOCK[: n - len(out)]
    return bytes(out)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    proxy_mode = False

    def log_message(self, *args):
        pass

    def raw_request(self):
        lines = [self.requestline]
        lines += ["%s: %s" % (k, v) for k, v in self.headers.items()]
        return ("\n".join(lines) + "\n").encode()

    def reply(self, code, body=b"", headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def do_CONNECT(self):
        if not self.proxy_mode:
            return self.reply(405)
        host, _, port = self.path.rpartition(":")
        try:
            upstream = socket.create_connection((host.strip("[]"), int(port)))
        except OSError:
            return self.reply(502)
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        conns = [self.connection, upstream]
        try:
            while True:
                ready, _, _ = select.select(conns, [], [], 30)
                if not ready:
                    break
                for s in ready:
                    data = s.recv(65536)
                    if not data:
                        raise EOFError
                    (upstream if s is self.connection else self.connection).sendall(data)
        except (EOFError, OSError):
            pass
        upstream.close()
        self.close_connection = True

    def hold_until_closed(self, seconds=30.0):
        """Reads and drops whatever the client sends until it closes (`seconds` at most), then
        ends the connection without an answer of its own."""
        self.connection.settimeout(seconds)
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass
        self.close_connection = True

    def do_GET(self):
        if self.proxy_mode:
            return self.reply(200, b"PROXY\n" + self.raw_request())
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        parts = url.path.strip("/").split("/")
        route = parts[0]
        if route == "status":
            return self.reply(int(parts[1]), q.get("body", "").encode())
        if route == "bytes":
            n = int(parts[1])
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            sent = 0
            while sent < n:
                piece = BLOCK[: min(len(BLOCK), n - sent)]
                self.wfile.write(piece)
                sent += len(piece)
            return
        if route == "empty":
            self.send_response(int(q.get("code", "200")))
            if "announce" in q:
                self.send_header("Content-Length", q["announce"])
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return
        if route == "short":
            self.send_response(200)
            self.send_header("Content-Length", q["announce"])
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(pattern(int(q["send"])))
            self.close_connection = True
            return
        if route == "length":
            fields = urllib.parse.parse_qs(url.query, keep_blank_values=True).get("cl", [])
            self.send_response(200)
            for value in fields:
                self.send_header("Content-Length", value)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(pattern(int(q.get("send", "0"))))
            self.wfile.flush()
            if q.get("reset") == "1":
                # Closed at once with a zero linger: the peer gets a reset, not an end of data.
                linger = struct.pack("ii", 1, 0)
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, linger)
                os.close(self.connection.detach())
            self.close_connection = True
            return
        if route == "chunked":
            pieces, size = int(q.get("pieces", "3")), int(q.get("size", "1000"))
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            data = pattern(pieces * size)
            for i in range(pieces):
                chunk = data[i * size : (i + 1) * size]
                self.wfile.write(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
            return
        if route == "gzip":
            return self.reply(200, GZIP_BODY, [("Content-Encoding", "gzip")])
        if route == "redirect":
            n = int(parts[1])
            if n == 0:
                return self.reply(200, b"landed")
            return self.reply(302, b"", [("Location", "/redirect/%d" % (n - 1))])
        if route == "redirect-to":
            return self.reply(int(q.get("code", "302")), b"", [("Location", q["url"])])
        if route == "echo":
            return self.reply(200, self.raw_request() + (b"\n" + body if body else b""))
        if route == "set-cookie":
            return self.reply(302, b"", [("Set-Cookie", q["c"]), ("Location", q["to"])])
        if route == "hold404":
            self.send_response(404)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            self.wfile.flush()
            return self.hold_until_closed()
        if route == "cookies":
            values = urllib.parse.parse_qs(url.query, keep_blank_values=True).get("c", [])
            return self.reply(200, b"ok", [("Set-Cookie", v) for v in values])
        if route == "bad-header":
            self.wfile.write(b"HTTP/1.1 200 OK\r\nX-Bad: a\xffb\r\nContent-Length: 0\r\n\r\n")
            return
        if route == "partial":
            # Announces `announce` bytes, sends `send` of them, then holds the connection for
            # `hold` seconds and closes it.
            self.send_response(200)
            self.send_header("Content-Length", q["announce"])
            self.end_headers()
            self.wfile.write(pattern(int(q["send"])))
            self.wfile.flush()
            self.hold_until_closed(float(q.get("hold", "1")))
            return
        if route == "stall-head":
            return self.hold_until_closed()
        return self.reply(404, b"no such route")

    do_POST = do_GET
    do_PUT = do_GET
    do_DELETE = do_GET


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # failed handshakes and dropped clients are part of the tests


def client_hello_offers(data):
    """The ALPN names and supported_versions of a TLS ClientHello record."""
    alpn, versions = [], []
    i = 5 + 4 + 2 + 32  # record header, handshake header, version, random
    i += 1 + data[i]  # session id
    i += 2 + int.from_bytes(data[i : i + 2], "big")  # cipher suites
    i += 1 + data[i]  # compression methods
    end = i + 2 + int.from_bytes(data[i : i + 2], "big")
    i += 2
    while i + 4 <= end:
        kind = int.from_bytes(data[i : i + 2], "big")
        size = int.from_bytes(data[i + 2 : i + 4], "big")
        body = data[i + 4 : i + 4 + size]
        if kind == 0x0010:
            j = 2
            while j < len(body):
                alpn.append(body[j + 1 : j + 1 + body[j]].decode())
                j += 1 + body[j]
        if kind == 0x002B:
            versions = [body[j : j + 2].hex() for j in range(1, 1 + body[0], 2)]
        i += 4 + size
    return alpn, versions


def serve_hello():
    listener = socket.create_server(("127.0.0.1", 0))
    print("PORT %d" % listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    conn.settimeout(10)
    data = b""
    while len(data) < 5 or len(data) < 5 + int.from_bytes(data[3:5], "big"):
        piece = conn.recv(65536)
        if not piece:
            break
        data += piece
    alpn, versions = client_hello_offers(data)
    print("ALPN " + ",".join(alpn), flush=True)
    print("VERSIONS " + ",".join(versions), flush=True)
    conn.close()
    sys.stdin.read()


def main():
    args = sys.argv[1:]
    if "--hello" in args:
        return serve_hello()
    tls = None
    if "--proxy" in args:
        Handler.proxy_mode = True
    if "--tls" in args:
        i = args.index("--tls")
        tls = (args[i + 1], args[i + 2])
    server = Server(("127.0.0.1", 0), Handler)
    if tls:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(tls[0], tls[1])
        ctx.set_alpn_protocols(["http/1.1"])
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    # End with the parent: stdin closes when the test process goes away.
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
