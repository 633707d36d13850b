#!/usr/bin/env python3
"""Runs every benchmark of a built bench tree and prints one Markdown table.

    run.py --build DIR --port PORT [--quick] [--out FILE] [--only STAGE...]

Must run under an X server (run.sh starts Xvfb). Every figure is a median over repeated runs,
held against a baseline measured in the same run; the ratio is program / baseline for times
and memory, and program / baseline for throughputs (higher is better there). For the page
measures the ratio is taken per round (the variants of a round run back to back; the small
calls' in slices that the variants take in turn) and given as the median of the rounds' ratios
with their quartiles.

1. start-up and memory: the program ("沃恩剪映小助手" built for https://localhost:PORT) and
   bench_minimal_webview, started in turn; start-up is the wall-clock time from just before the
   process is started to the page's first script; memory is the peak resident size (VmHWM) of
   the process, and of the process with its web and network processes, once the page has been
   idle for a second.
2. page round trips and large bodies: bench_page_host with pages/bench.js.
3. large files through the file-system plugin.
4. Google Benchmark programs (per-call bridge cost, access, URL, glob, bridge readers), the
   download benchmark and the stalled-requests benchmark (read_file while 1,000 requests wait
   on a silent server), when they were built.
5. the HTTP plugin: a 256 MiB body from a plain loopback server fetched with fetch, fetch_send
   and fetch_read_body and streamed to the page through its channel, against `curl -o
   /dev/null` on the same URL and against the bare scheme echo of the same size
   (pages/bench.js, mode "http"); the program's peak RSS while streaming, over its RSS idle on
   the page.
6. events and page channels: 64 MiB sent by a command over one channel in 64 KiB raw messages
   and reassembled by the page, against the bare scheme echo of the same bytes; 10,000 events
   emitted to one page listener, against 10,000 bare scripts evaluated in the page
   (pages/bench.js, mode "events"); the program's peak RSS while streaming, over its RSS idle.

--only runs the named stages alone (startup, page, files, google, http, events).
"""

import argparse
import json
import math
import os
import queue
import signal
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "page", "pages")
REPORTS = queue.Queue()
MODE = {"mode": "startup"}


class Handler(SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=PAGES, **kwargs)

    def log_message(self, fmt, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def answer(self, status, body=b"", content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/mode":
            return self.answer(200, json.dumps(MODE).encode())
        if self.path == "/cpu":
            return self.answer(200, json.dumps(cpu_ns(RUNNING.get("pid"))).encode())
        return super().do_GET()

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        if self.path == "/report":
            REPORTS.put((time.time(), json.loads(body)))
            return self.answer(204)
        return self.answer(404)


class BytesHandler(SimpleHTTPRequestHandler):
    """Plain HTTP: GET /bytes/N answers N bytes (0..255 repeating) with a Content-Length."""
    protocol_version = "HTTP/1.1"
    BLOCK = bytes(range(256)) * 4096  # 1 MiB

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        if not self.path.startswith("/bytes/"):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        n = int(self.path[len("/bytes/"):])
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(n))
        self.end_headers()
        block = memoryview(self.BLOCK)
        while n > 0:
            step = min(n, len(block))
            self.wfile.write(block[:step])
            n -= step


def serve_plain():
    httpd = ThreadingHTTPServer(("127.0.0.1", 0), BytesHandler)
    httpd.daemon_threads = True
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return "http://127.0.0.1:%d" % httpd.server_address[1]


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def marked_suite(argv, config, timeout, mode, peak_mark, reset_at_idle=False):
    """A page measure in `mode` that marks "idle" and then `peak_mark`: the program's RSS at
    the first mark and its peak at the second (both before the baselines run). With
    `reset_at_idle` the peak starts over at "idle", so that start-up's own peak does not count."""
    MODE.clear()
    MODE.update(config)
    MODE["mode"] = mode
    drain()
    COLLECTED.clear()
    proc = start(argv)
    memory = {}
    try:
        deadline = time.time() + timeout
        wait_report("idle", deadline, proc)
        memory["idle_kib"] = rss_kib(proc.pid)
        if reset_at_idle:
            reset_peak(proc.pid)
        wait_report(peak_mark, deadline, proc)
        memory["peak_kib"] = peak_kib(proc.pid)
        wait_report("done", deadline, proc)
    finally:
        stop(proc)
    return [r for r in COLLECTED if r.get("kind") in ("result", "info", "cpu")], memory


def http_suite(argv, config, timeout):
    """The page's HTTP plugin measure; the peak is that of the streamed fetches alone."""
    return marked_suite(argv, config, timeout, "http", "fetched", reset_at_idle=True)


def events_suite(argv, config, timeout):
    """The page's events and channel measures; the peak after streaming once alone."""
    return marked_suite(argv, config, timeout, "events", "streamed")


def curl_mib_per_s(url, mib, rounds):
    out = []
    for _ in range(rounds):
        t0 = time.time()
        subprocess.run(["curl", "-s", "-o", "/dev/null", url], check=True, timeout=120)
        out.append(mib / (time.time() - t0))
    return out


def serve(port, cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    httpd = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    httpd.daemon_threads = True
    httpd.socket = context.wrap_socket(httpd.socket, server_side=True)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()


def drain():
    while not REPORTS.empty():
        REPORTS.get_nowait()


def wait_report(kind, deadline, proc):
    while time.time() < deadline:
        try:
            _, record = REPORTS.get(timeout=0.05)
        except queue.Empty:
            if proc.poll() is not None:
                raise RuntimeError("%s ended with status %s" % (proc.args[0], proc.returncode))
            continue
        if record.get("kind") == "error":
            raise RuntimeError("page: " + record.get("text", ""))
        if record.get("kind") == kind:
            return record
        yield_record(record)
    raise RuntimeError("no %s report within the time limit" % kind)


COLLECTED = []


def yield_record(record):
    COLLECTED.append(record)


def start(argv):
    """Starts a program in a session of its own; its standard error goes to a file beside it
    (a pipe that nobody reads would stop a talkative program once it fills)."""
    env = dict(os.environ, GSETTINGS_BACKEND="memory")
    with open(argv[0] + ".stderr", "wb") as err:
        return subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=err,
                                start_new_session=True)


def stop(proc):
    """Ends the process group this script started for proc (the program and its web
    processes), and waits for the program."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def peak_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def reset_peak(pid):
    """Sets the process's peak resident size (VmHWM) back to its current size (Linux 4.0+)."""
    try:
        with open("/proc/%d/clear_refs" % pid, "w") as f:
            f.write("5")
    except OSError:
        pass


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        for c in children.get(p, []):
            found.append(c)
            todo.append(c)
    return found


def startup_and_memory(programs, runs, idle):
    """programs: {name: argv}. Returns {name: {"startup_ms": [...], "rss_mib": [...],
    "tree_mib": [...]}}."""
    MODE.clear()
    MODE["mode"] = "startup"
    out = {name: {"startup_ms": [], "rss_mib": [], "tree_mib": []} for name in programs}
    names = list(programs)
    for run in range(runs):
        for name in names if run % 2 == 0 else names[::-1]:
            drain()
            t0 = time.time()
            proc = start(programs[name])
            try:
                record = wait_report("first_script", time.time() + 30, proc)
                out[name]["startup_ms"].append(record["t"] - t0 * 1000)
                time.sleep(idle)
                own = peak_kib(proc.pid)
                tree = own + sum(peak_kib(p) for p in descendants(proc.pid))
                out[name]["rss_mib"].append(own / 1024)
                out[name]["tree_mib"].append(tree / 1024)
            finally:
                stop(proc)
    return out


RUNNING = {}  # the pid of the program that the page suite runs


def cpu_ns(pid):
    """CPU time (ns) that the program's process group has run so far, by process: "ui" (the
    program), "web" and "network" (WebKit's helper processes), summed over their threads."""
    out = {"ui": 0, "web": 0, "network": 0}
    if not pid:
        return out
    try:
        pgid = os.getpgid(pid)
    except OSError:
        return out
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.getpgid(int(entry)) != pgid:
                continue
            with open("/proc/%s/comm" % entry) as f:
                comm = f.read().strip()
            kind = ("ui" if int(entry) == pid else "web" if comm.startswith("WebKitWebProces")
                    else "network" if comm.startswith("WebKitNetworkPr") else None)
            if kind is None:
                continue
            for task in os.listdir("/proc/%s/task" % entry):
                with open("/proc/%s/task/%s/schedstat" % (entry, task)) as f:
                    out[kind] += int(f.read().split()[0])
        except (OSError, ValueError):
            continue
    return out


def page_suite(argv, config, timeout):
    MODE.clear()
    MODE.update(config)
    MODE["mode"] = "bridge"
    drain()
    COLLECTED.clear()
    proc = start(argv)
    RUNNING["pid"] = proc.pid
    try:
        wait_report("done", time.time() + timeout, proc)
    finally:
        RUNNING.clear()
        stop(proc)
    return [r for r in COLLECTED if r.get("kind") in ("result", "info", "cpu")]


def file_suite(argv, mib, rounds, timeout, only=None, measure=None):
    """read_file and write_file of `mib` MiB from the page (only the program's commands, or
    only the bare scheme handler's, when `only` is "program" or "baseline"; only the reads or
    the writes when `measure` is "read" or "write"). Returns (results, idle_kib, peak_kib): the
    process's resident memory when the page is ready, and its peak."""
    with tempfile.TemporaryDirectory(prefix="orvel-bench-fs-") as folder:
        chunk = bytes(range(256)) * 4096
        with open(os.path.join(folder, "in.bin"), "wb") as f:
            for _ in range(mib):
                f.write(chunk)
        MODE.clear()
        MODE.update({"mode": "fs", "dir": folder, "mib": mib, "rounds": rounds})
        if only:
            MODE["only"] = only
        if measure:
            MODE["measure"] = measure
        drain()
        COLLECTED.clear()
        proc = start(argv)
        try:
            wait_report("idle", time.time() + 60, proc)
            idle = resident_kib(proc.pid)
            wait_report("done", time.time() + timeout, proc)
            peak = peak_kib(proc.pid)
        finally:
            stop(proc)
    return [r for r in COLLECTED if r.get("kind") == "result"], idle, peak


def resident_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def google_benchmark(path, filt=None, reps=5, min_time=0.05):
    argv = [path, "--benchmark_format=json", "--benchmark_repetitions=%d" % reps,
            "--benchmark_report_aggregates_only=true", "--benchmark_min_time=%g" % min_time]
    if filt:
        argv.append("--benchmark_filter=" + filt)
    result = subprocess.run(argv, capture_output=True, text=True, timeout=600)
    if result.returncode != 0:
        raise RuntimeError("%s failed: %s" % (path, result.stderr[-500:]))
    data = json.loads(result.stdout)
    rows = []
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            rows.append((b["run_name"], b["real_time"] * scale, b.get("bytes_per_second")))
    return rows


# Variants of a page measure that show where a difference goes, in place of the program.
VARIANTS = (("platform_echo", "echo through the program's platform layer"),
            ("wire_replica", "raw baseline with the transport's request and answer forms"),
            ("platform_wire", "the same through the program's platform layer"),
            ("callback_replica", "the same with `invoke`'s callback table"),
            ("extension_echo", "the program's message path answered at once, no `invoke`"),
            ("bridge_direct", "the whole call through the bridge, no `invoke` or transport script"),
            ("bridge_early", "a scheme call that the bridge refuses while reading its headers"),
            ("protocol_floor", "floor: the call as the protocol has any page make it, on bare WebKit"
                               " with a bare handler that reads the call"),
            ("get_version", "get_version in the same rounds"),
            ("object_literal", "one argument, an object literal that is not JSON"),
            ("same_script", "the bare echo answered by the same script text every time"),
            ("fixed_function", "the bare echo answered by one fixed function called with the id"),
            ("json_message", "the bare echo of the message text, one JSON argument"),
            ("pieces", "bare scheme echo of the same bytes in as many pieces, all asked at once,"
                       " reassembled"),
            ("platform_scripts", "the bare scripts through the program's platform layer"),
            ("two_args", "bare scripts of the delivery call's shape: the same event object and"
                         " the array of ids"),
            ("delivery_scripts", "the program's delivery scripts through its platform layer,"
                                 " without the emission's native work"),
            ("page_serialised", "floor: the bare sink given the text as the page scripts must write"
                                " it: through the serialiser's replacer, or the bytes joined"))


VARIANT_LABELS = dict(VARIANTS, program="the program", baseline="the bare echo")


def ratio_median(program, baseline):
    """The median of the per-round ratios: each round's variants ran back to back, so a round's
    ratio holds even when the machine's load changes between rounds."""
    return statistics.median(p / b for p, b in zip(program, baseline))


def median_interval(values):
    """A 95% confidence interval of the median from order statistics: the widest pair of ranks
    (j, n-1-j) whose binomial(n, 1/2) coverage is still at least 95%. None for fewer than six
    values, where no such pair exists."""
    xs = sorted(values)
    n = len(xs)
    j = None
    for lo in range(n // 2):
        # P(x_lo <= median < x_(n-1-lo)) = P(lo < B(n, 1/2) < n - lo)
        cover = sum(math.comb(n, i) for i in range(lo + 1, n - lo)) / 2 ** n
        if cover < 0.95:
            break
        j = lo
    return None if j is None else (xs[j], xs[n - 1 - j])


def round_ratios(program, baseline):
    """The median per-round ratio with the spread of the middle half of the rounds (the
    quartiles) and, in brackets, the 95% interval of the median, e.g.
    "1.05x (1.01-1.09) [1.02-1.07]"."""
    ratios = sorted(p / b for p, b in zip(program, baseline))
    if len(ratios) < 4:
        return "%.2fx (%.2f-%.2f)" % (statistics.median(ratios), ratios[0], ratios[-1])
    q1, _, q3 = statistics.quantiles(ratios, n=4)
    text = "%.2fx (%.2f-%.2f)" % (statistics.median(ratios), q1, q3)
    interval = median_interval(ratios)
    if interval:
        text += " [%.2f-%.2f]" % interval
    return text


def goal_of(name, unit):
    """The goal of a page measure as (text, test of the median ratio), or None: per measure
    where one is set, else 1.15x of the baseline's time or 0.85x of its throughput."""
    if name.startswith("message: bare echo"):
        return None  # compares the engine's ways of answering; no program in it
    if unit in ("ms/call", "ms/transfer"):
        limit = 1.15
        if "concurrent" in name:
            limit = 1.25
        elif name.startswith("events:"):
            limit = 1.30
        elif name.startswith("message:") and "page -> command" in name:
            limit = 1.50
        elif "image rgba" in name:
            limit = 1.30
        return "≤ %.2fx" % limit, lambda r: r <= limit
    floor = 0.90 if "read_file" in name else 0.85
    return "≥ %.2fx" % floor, lambda r: r >= floor


def fmt_ns(ns):
    if ns < 1e3:
        return "%.0f ns" % ns
    if ns < 1e6:
        return "%.2f µs" % (ns / 1e3)
    return "%.2f ms" % (ns / 1e6)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--quick", action="store_true", help="fewer rounds (a smoke run)")
    ap.add_argument("--out")
    stages = ("startup", "page", "files", "google", "http", "events")
    ap.add_argument("--only", nargs="+", choices=stages, default=list(stages),
                    help="run these stages alone")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    cert = os.path.join(build, "cert", "e2e-cert.pem")
    serve(args.port, cert, os.path.join(build, "cert", "e2e-key.pem"))
    url = "https://localhost:%d/tool/index.html" % args.port
    program = os.path.join(build, "沃恩剪映小助手")
    host = os.path.join(build, "bench", "page", "bench_page_host")
    minimal = os.path.join(build, "bench", "page", "bench_minimal_webview")

    rows = []  # (measure, program, baseline, ratio, goal, verdict)

    def row(measure, prog, base, ratio, goal="", met=None):
        verdict = "" if met is None else ("met" if met else "**missed**")
        rows.append((measure, prog, base, ratio, goal, verdict))
        print("  " + " | ".join(str(x) for x in rows[-1]), file=sys.stderr, flush=True)

    med = statistics.median
    started = time.time()

    def page_rows(r):
        """The rows of one page measure: the program against its baseline, then its variants."""
        s = r["samples"]
        if "program" not in s or "baseline" not in s:
            # A run kept to some variants (ORVEL_BENCH_VARIANTS): their medians alone.
            for variant, samples in s.items():
                row(r["name"] + " [" + variant + "]", "%.3f" % med(samples), "", "")
            return
        p, b = med(s["program"]), med(s["baseline"])
        goal = goal_of(r["name"], r["unit"])
        text, met = ("", None) if goal is None else (
            goal[0], goal[1](ratio_median(s["program"], s["baseline"])))
        # When the floor of a call on bare WebKit lies beyond the goal (the whole 95% interval of
        # its ratio to the bare echo), no program can meet it through WebKit: the program is then
        # held to the goal against that floor, measured in the same rounds.
        # The floors: a small call as the protocol has any page make it; a large text written as
        # the page scripts must write it.
        floor = next((v for v in ("protocol_floor", "page_serialised") if v in s), None)
        beyond = None
        if goal is not None and floor is not None:
            interval = median_interval([f / x for f, x in zip(s[floor], s["baseline"])])
            if interval is not None and not goal[1](interval[0]):
                beyond = goal[1](ratio_median(s["program"], s[floor]))
        if r["unit"] in ("ms/call", "ms/transfer"):
            # Beyond its floor, the row's verdict is the one against the floor, given below.
            head = (text, met) if beyond is None else (text + ", floor beyond it", None)
            row(r["name"], "%.3f ms" % p, "%.3f ms" % b, round_ratios(s["program"], s["baseline"]),
                *head)
            for variant, label in VARIANTS:
                if variant in s:
                    row("  (" + label + ")", "%.3f ms" % med(s[variant]), "%.3f ms" % b,
                        round_ratios(s[variant], s["baseline"]))
            if floor is not None:
                row("  (the program against that floor)", "%.3f ms" % p, "%.3f ms" % med(s[floor]),
                    round_ratios(s["program"], s[floor]), text if beyond is not None else "",
                    beyond)
        else:
            row(r["name"], "%.0f MiB/s" % p, "%.0f MiB/s" % b,
                round_ratios(s["program"], s["baseline"]), text, met)
            for variant, label in VARIANTS:
                if variant in s:
                    row("  (" + label + ")", "%.0f MiB/s" % med(s[variant]), "%.0f MiB/s" % b,
                        round_ratios(s[variant], s["baseline"]))

    # 1. start-up and memory
    if "startup" in args.only:
        runs = 3 if args.quick else 9
        print("start-up and memory, %d runs each..." % runs, file=sys.stderr, flush=True)
        sm = startup_and_memory({"program": [program], "minimal": [minimal, url, cert]}, runs, 1.0)
        p, b = med(sm["program"]["startup_ms"]), med(sm["minimal"]["startup_ms"])
        row("start-up: process start to the page's first script", "%.0f ms" % p, "%.0f ms" % b,
            "%.2fx" % (p / b), "≤ 1.10x", p / b <= 1.10)
        for key, label in (("rss_mib", "peak RSS, idle on the page: the process"),
                           ("tree_mib", "peak RSS, idle on the page: with its web processes")):
            p, b = med(sm["program"][key]), med(sm["minimal"][key])
            row("memory: " + label, "%.0f MiB" % p, "%.0f MiB" % b, "%.2fx" % (p / b))

    # 2. the page suite
    if "page" in args.only:
        config = {"rounds": 3 if args.quick else 31, "seq": 500,
                  "big_rounds": 3 if args.quick else 9, "text_rounds": 3 if args.quick else 31,
                  "warm": 200, "conc": 200, "slice": 50, "sizes": [10, 64],
                  "message_sizes": [10]}
        print("page round trips and large bodies (%d rounds)..." % config["rounds"],
              file=sys.stderr, flush=True)
        if os.environ.get("ORVEL_BENCH_SMALL_ONLY"):
            config["sizes"] = []
            config["message_sizes"] = []
        # ORVEL_BENCH_PARTS=part,part runs only those groups of the page measures (see
        # pages/bench.js); ORVEL_BENCH_ROUNDS sets their number of rounds.
        parts = [p for p in os.environ.get("ORVEL_BENCH_PARTS", "").split(",") if p]
        if parts:
            config["parts"] = parts
        if os.environ.get("ORVEL_BENCH_ROUNDS"):
            config["rounds"] = config["big_rounds"] = config["text_rounds"] = \
                int(os.environ["ORVEL_BENCH_ROUNDS"])
        # ORVEL_BENCH_VARIANTS=variant,variant keeps only those variants (a run under a profiler).
        variants = [v for v in os.environ.get("ORVEL_BENCH_VARIANTS", "").split(",") if v]
        if variants:
            config["variants"] = variants
        for r in page_suite([host], config, 900):
            if r["kind"] == "cpu":
                for variant, c in r["costs"].items():
                    row("CPU per call, %s: %s" % (r["name"], VARIANT_LABELS.get(variant, variant)),
                        "UI %.0f µs, web %.0f µs, network %.0f µs" % (c["ui"], c["web"], c["network"]),
                        "", "")
                continue
            if r["kind"] == "info":
                label = r.get("label", "page script, no I/O")
                for what, value in r["costs"].items():
                    row(label + ": " + what, "%.2f %s" % (value, r.get("unit", "µs")), "", "")
                continue
            page_rows(r)

    # 3. large files through the file-system plugin
    if "files" in args.only:
        mib = 256
        print("read_file and write_file of %d MiB..." % mib, file=sys.stderr, flush=True)
        results, _, _ = file_suite([host], mib, 3 if args.quick else 9, 600)
        for r in results:
            page_rows(r)
        # The memory of each command, and of the bare scheme handler moving the same bytes, in
        # a process of its own: its peak RSS above its RSS idle on the page.
        for measure, label in (("read", "read_file"), ("write", "write_file")):
            grown = {}
            for who in ("program", "baseline"):
                _, idle, peak = file_suite([host], mib, 1, 600, only=who, measure=measure)
                grown[who] = (peak - idle) / 1024
            goal = ("≤ %.0f MiB" % (grown["baseline"] + 64), grown["program"] <= grown["baseline"] + 64) \
                if measure == "read" else ("", None)
            row("memory: peak RSS above idle, %s of %d MiB (baseline: the bare scheme handler"
                " moving the same bytes)" % (label, mib), "%.0f MiB" % grown["program"],
                "%.0f MiB" % grown["baseline"], "", *goal)

    # 4. Google Benchmark programs
    if "google" in args.only:
        reps = 3 if args.quick else 5
        percall = os.path.join(build, "bench", "percall", "bench_percall")
        if os.path.exists(percall):
            print("per-call bridge cost...", file=sys.stderr, flush=True)
            for name, ns, _ in google_benchmark(percall, reps=reps):
                if name.startswith("BM_Whole"):
                    # The whole call with its transport's reading and answer: no goal of its own.
                    row("per call, headless, with the transport: " + name, fmt_ns(ns), "", "")
                    continue
                row("per call, headless: " + name, fmt_ns(ns), "goal 1 µs", "%.2fx" % (ns / 1000),
                    "< 1 µs", ns < 1000)
        for rel, label in (("access/access_bench", "access"), ("url/bench_url", "url"),
                           ("glob/bench_glob", "glob"), ("bridge/bridge_bench", "bridge"),
                           ("menu/bench_menu", "menu")):
            path = os.path.join(build, "bench", rel)
            if not os.path.exists(path):
                continue
            print("%s benchmarks..." % label, file=sys.stderr, flush=True)
            try:
                for name, ns, rate in google_benchmark(path, reps=3, min_time=0.02):
                    speed = " (%.2f GB/s)" % (rate / 1e9) if rate else ""
                    row(label + ": " + name, fmt_ns(ns) + speed, "", "")
            except (RuntimeError, subprocess.TimeoutExpired, ValueError) as e:
                row(label + ": did not run (%s)" % str(e).splitlines()[0][:80], "", "", "")
        download = os.path.join(build, "bench", "download", "download_bench")
        if os.path.exists(download):
            print("download benchmark...", file=sys.stderr, flush=True)
            result = subprocess.run([download, "64", "3"], capture_output=True, text=True,
                                    timeout=300)
            for line in result.stdout.strip().splitlines():
                row("download: " + line.strip(), "", "", "")
        stalled = os.path.join(build, "bench", "stalled", "bench_stalled")
        if os.path.exists(stalled):
            print("file commands while 1000 requests wait...", file=sys.stderr, flush=True)
            result = subprocess.run([stalled, "1000", "100" if args.quick else "200"],
                                    capture_output=True, text=True, timeout=300)
            for line in result.stdout.strip().splitlines():
                if line.startswith("ROW|"):
                    _, measure, prog, base, ratio, goal, met = line.split("|")
                    row(measure, prog, base, ratio, goal, met == "met" if goal else None)
            if result.returncode != 0:
                row("stalled: failed (%s)" % result.stderr.strip()[:80], "", "", "")

    # 5. the HTTP plugin, streamed to the page
    if "http" in args.only and not os.environ.get("ORVEL_BENCH_SMALL_ONLY"):
        mib = 256
        rounds = 3 if args.quick else 5
        print("HTTP plugin: %d MiB streamed to the page (%d rounds)..." % (mib, rounds),
              file=sys.stderr, flush=True)
        plain = serve_plain()
        url = plain + "/bytes/%d" % (mib << 20)
        try:
            results, memory = http_suite([host], {"url": url, "mib": mib, "rounds": rounds}, 600)
            curl = med(curl_mib_per_s(url, mib, rounds))
            for r in results:
                s = r["samples"]
                p, echo = med(s["program"]), med(s["baseline"])
                slower = min(curl, echo)
                row(r["name"] + " (baseline: the slower of curl -o /dev/null %.0f MiB/s and the"
                    " bare scheme echo %.0f MiB/s)" % (curl, echo), "%.0f MiB/s" % p,
                    "%.0f MiB/s" % slower, "%.2fx" % (p / slower), "≥ 0.80x", p / slower >= 0.8)
            grown = (memory["peak_kib"] - memory["idle_kib"]) / 1024
            row("http: peak RSS while streaming %d MiB, over idle" % mib, "%.0f MiB" % grown,
                "%.0f MiB idle" % (memory["idle_kib"] / 1024), "", "≤ 64 MiB", grown <= 64)
        except (RuntimeError, subprocess.SubprocessError) as e:
            row("http: did not run (%s)" % str(e).splitlines()[0][:80], "", "", "")

    # 6. events and page channels
    if "events" in args.only:
        config = {"mib": 64, "piece": 64 * 1024, "count": 10000,
                  "rounds": 3 if args.quick else 11}
        print("events and page channels (%d rounds)..." % config["rounds"], file=sys.stderr,
              flush=True)
        try:
            results, memory = events_suite([host], config, 900)
            for r in results:
                if r["kind"] == "info":
                    for what, us in r["costs"].items():
                        row("page script, no I/O: " + what, "%.2f µs" % us, "", "")
                else:
                    page_rows(r)
            # The bare echo's memory for the same bytes, in a process of its own.
            _, echo_memory = events_suite([host], dict(config, memory_of="baseline"), 300)
            grown = (memory["peak_kib"] - memory["idle_kib"]) / 1024
            echo_grown = (echo_memory["peak_kib"] - echo_memory["idle_kib"]) / 1024
            row("channel: peak RSS while streaming %d MiB, over idle (baseline: the bare scheme"
                " echo moving the same bytes)" % config["mib"], "%.0f MiB" % grown,
                "%.0f MiB" % echo_grown, "%.2fx" % (grown / max(echo_grown, 1)))
        except (RuntimeError, subprocess.SubprocessError) as e:
            row("events: did not run (%s)" % str(e).splitlines()[0][:80], "", "", "")

    lines = ["| measure | program | baseline | ratio | goal | |", "|---|---|---|---|---|---|"]
    # A "|" inside a cell (a command key) would split the Markdown row.
    lines += ["| " + " | ".join(cell.replace("|", "\\|") for cell in r) + " |" for r in rows]
    table = "\n".join(lines)
    print(table)
    print("\n(%d cores, %s, load average at the end %s, %.0f s)" % (
        os.cpu_count(), time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        " ".join("%.1f" % x for x in os.getloadavg()), time.time() - started))
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(table + "\n")


if __name__ == "__main__":
    main()
