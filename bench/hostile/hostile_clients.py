"""What hostile clients cost the running program: its peak memory while refused bodies, endless
request lines and headers stream in, and how long a normal call takes meanwhile with hundreds of
idle and dripping connections open, with dozens of dripping bodies announced at the cap, with a
caller that resets its connection during a long call, and with every long call it will take
waiting on a model that never answers; and how much of a big call's memory it keeps afterwards.
Starts the built program (fresh program folder and home, the fake browser) on 127.0.0.1:8000,
so run it in a network namespace of its own when another copy may be running:
  unshare -n sh -c 'ip link set lo up; python3 bench/hostile/hostile_clients.py build'
"""

import base64
import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import struct
import threading
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import program_start  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
HOST = "127.0.0.1:8000"


def start_program(work):
    return program_start.start_program(BUILD, work)


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class PeakWatcher(threading.Thread):
    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak, self.running = pid, 0, True

    def run(self):
        while self.running:
            self.peak = max(self.peak, rss_kb(self.pid))
            time.sleep(0.01)


def stream(head, total, chunk=b"A" * (1 << 20)):
    s = socket.create_connection(("127.0.0.1", 8000))
    sent = 0
    try:
        s.sendall(head)
        while sent < total:
            s.sendall(chunk)
            sent += len(chunk)
    except OSError:
        pass  # the program closed the connection: what we want
    s.close()
    return sent


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class SilentServer(threading.Thread):
    """A model endpoint on a loopback port that takes connections and never answers."""

    def __init__(self):
        super().__init__(daemon=True)
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.held = []

    def run(self):
        try:
            while True:
                self.held.append(self.listener.accept()[0])
        except OSError:
            pass  # closed

    def close(self):
        self.listener.close()
        for s in self.held:
            s.close()


def grey_png(width, height, lines=False):
    """A valid picture for the intake, made without an imaging library: a gradient, or lines of
    dark dashes on white, like a receipt's text, that the offline reader has to work through."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    def row(y):
        if not lines:
            return bytes((x * 7 + y) % 256 for x in range(width))
        if y % 40 >= 14 or y < 60 or y > height - 60:
            return b"\xff" * width
        return bytes(0 if 60 < x < width - 60 and (x + y // 40 * 13) % 23 < 9 else 255
                     for x in range(width))
    rows = b"".join(b"\0" + row(y) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def timed_call(token, timeout=30):
    begin = time.monotonic()
    status = call(token, timeout=timeout)
    assert status == b"200", status
    return (time.monotonic() - begin) * 1000


def call(token, name="py_get_company", timeout=30):
    s = socket.create_connection(("127.0.0.1", 8000), timeout=timeout)
    body = b"[]"
    s.sendall(b"POST /api/" + name.encode() + b" HTTP/1.1\r\nHost: " + HOST.encode() +
              b"\r\nX-App-Token: " + token.encode() + b"\r\nContent-Type: application/json\r\n"
              b"Content-Length: 2\r\nConnection: close\r\n\r\n" + body)
    got = b""
    while True:
        part = s.recv(65536)
        if not part:
            break
        got += part
    s.close()
    return got.split(b" ", 2)[1]


def call_json(token, name, args=(), body=None, timeout=120):
    conn = http.client.HTTPConnection("127.0.0.1", 8000, timeout=timeout)
    conn.request("POST", "/api/" + name, body=body if body is not None else json.dumps(list(args)),
                 headers={"Host": HOST, "X-App-Token": token, "Content-Type": "application/json"})
    answer = conn.getresponse().read()
    conn.close()
    return json.loads(answer)


def measure(label, proc, work):
    watcher = PeakWatcher(proc.pid)
    watcher.start()
    before = rss_kb(proc.pid)
    begin = time.monotonic()
    work()
    watcher.running = False
    watcher.join()
    print(f"{label}: RSS before {before // 1024} MB, peak {watcher.peak // 1024} MB, "
          f"{time.monotonic() - begin:.1f} s")


def main():
    work = tempfile.mkdtemp(prefix="avans-hostile-")
    proc, token = start_program(work)
    try:
        gib = 1 << 30
        refused = (b"POST /api/py_get_reports HTTP/1.1\r\nHost: " + HOST.encode() +
                   b"\r\nOrigin: http://attacker.example\r\nContent-Length: " +
                   str(gib).encode() + b"\r\n\r\n")
        measure("1 GiB body of a refused POST", proc, lambda: stream(refused, gib))

        def three():
            ts = [threading.Thread(target=stream, args=(refused, gib)) for _ in range(3)]
            [t.start() for t in ts]
            [t.join() for t in ts]
        measure("three 1 GiB refused bodies at once", proc, three)
        measure("512 MiB request line without a line end", proc,
                lambda: stream(b"GET /" , 512 << 20))
        measure("300 MiB of 8 KB header lines", proc,
                lambda: stream(b"GET / HTTP/1.1\r\n", 300 << 20,
                               chunk=(b"X-A: " + b"v" * 8185 + b"\r\n") * 128))

        # The largest receipt the program takes, with the model unreachable: decoding, the
        # scratch file, encoding and the request body all happen, then the connection fails.
        call_json(token, "py_save_settings", [{"ai_provider": "lmstudio",
                                               "ai_endpoint_lmstudio": "http://127.0.0.1:9/v1"}])
        report = call_json(token, "py_create_report", ["1", "2024-01-01"])["report_id"]
        image = os.urandom(45 << 20)
        upload = json.dumps([report, base64.b64encode(image).decode(), "scan.jpg"]).encode()
        result = {}
        measure(f"intake of a {len(image) >> 20} MiB image (model unreachable)", proc,
                lambda: result.update(call_json(token, "py_add_receipt_to_report", body=upload)))
        assert result.get("success") is False, str(result)[:200]
        del image, upload

        stop = threading.Event()
        socks = []
        for i in range(200):
            s = socket.create_connection(("127.0.0.1", 8000))
            if i % 2:
                s.sendall(b"GET / HTTP/1.1\r\nX-Slow: ")
            socks.append(s)

        def drip():
            while not stop.is_set():
                for s in socks[1::2]:
                    try:
                        s.send(b"a")
                    except OSError:
                        pass
                time.sleep(2)
        threading.Thread(target=drip, daemon=True).start()
        times = []
        for _ in range(20):
            begin = time.monotonic()
            status = call(token)
            times.append((time.monotonic() - begin) * 1000)
            assert status == b"200", status
        stop.set()
        times.sort()
        print(f"py_get_company with 100 idle + 100 dripping connections open: median "
              f"{times[len(times) // 2]:.1f} ms, worst {times[-1]:.1f} ms")
        for s in socks:
            s.close()

        announced = b"\r\nContent-Length: 67108864\r\n\r\nA"
        # A page request needs no token.
        dripping_bodies("page requests", b"GET /index_av.html HTTP/1.1\r\nHost: " +
                        HOST.encode() + announced, token, proc)
        dripping_bodies("calls with the token", b"POST /api/py_get_company HTTP/1.1\r\nHost: " +
                        HOST.encode() + b"\r\nX-App-Token: " + token.encode() + announced,
                        token, proc)
        reset_during_call(token, proc)
        long_calls_beside_plain(token, proc)
        readings_beside_plain(token, proc)
        memory_given_back(token, proc)
    finally:
        proc.terminate()  # closes the window (the fake browser) and ends the program
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(work, ignore_errors=True)


def dripping_bodies(label, head, token, proc):
    """40 connections announce a body at the cap, send one byte of it and then a byte every
    4 s."""
    watcher = PeakWatcher(proc.pid)
    watcher.start()
    before = rss_kb(proc.pid)
    socks = []
    for _ in range(40):
        s = socket.create_connection(("127.0.0.1", 8000))
        s.sendall(head)
        socks.append(s)
    stop = threading.Event()

    def drip():
        while not stop.wait(4):
            for s in socks:
                try:
                    s.send(b"A")
                except OSError:
                    pass
    dripper = threading.Thread(target=drip, daemon=True)
    dripper.start()
    times = []
    end = time.monotonic() + 10
    while time.monotonic() < end:
        times.append(timed_call(token))
        time.sleep(0.25)
    stop.set()
    dripper.join()
    waiting = 0  # connections that got neither an answer nor a close: still taking the body
    for s in socks:
        s.setblocking(False)
        try:
            s.recv(1)
        except BlockingIOError:
            waiting += 1
        except OSError:
            pass
        s.close()
    watcher.running = False
    watcher.join()
    times.sort()
    print(f"40 {label} dripping a 64 MiB body, 10 s: RSS before {before // 1024} MB, peak "
          f"{watcher.peak // 1024} MB (goal < 100 MB); {waiting} of them still waiting; "
          f"py_get_company meanwhile: median {times[len(times) // 2]:.1f} ms, worst "
          f"{times[-1]:.1f} ms (goal < 100 ms)")


def reset_during_call(token, proc):
    """A connection check against a model that never answers; its caller resets the connection
    after half a second. The program's CPU time over the next 5 s."""
    silent = SilentServer()
    silent.start()
    try:
        args = json.dumps([{"ai_provider": "lmstudio", "ai_model": "m",
                            "ai_endpoint_lmstudio": f"http://127.0.0.1:{silent.port}/v1"}])
        s = socket.create_connection(("127.0.0.1", 8000))
        s.sendall(b"POST /api/py_test_ai_connection HTTP/1.1\r\nHost: " + HOST.encode() +
                  b"\r\nX-App-Token: " + token.encode() + b"\r\nContent-Length: " +
                  str(len(args)).encode() + b"\r\n\r\n" + args.encode())
        time.sleep(0.5)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        s.close()
        before = cpu_seconds(proc.pid)
        time.sleep(5)
        used = cpu_seconds(proc.pid) - before
        latency = timed_call(token)
        print(f"a caller reset during a connection check that hangs: the program used {used:.2f} "
              f"CPU-seconds in the next 5 s; py_get_company then {latency:.1f} ms")
    finally:
        silent.close()


def long_calls_beside_plain(token, proc):
    """16 receipt intakes at once, each waiting on a model that never answers, then a plain call."""
    silent = SilentServer()
    silent.start()
    call_json(token, "py_save_settings", [{"ai_provider": "lmstudio", "ai_model": "m",
                                           "ai_endpoint_lmstudio":
                                           f"http://127.0.0.1:{silent.port}/v1"}])
    report = call_json(token, "py_create_report", ["hostile", "2024-01-01"])["report_id"]
    image = base64.b64encode(grey_png(600, 800)).decode()
    upload = json.dumps([report, image, "slow.png"]).encode()
    callers = [threading.Thread(target=lambda: call_json(token, "py_add_receipt_to_report",
                                                         body=upload), daemon=True)
               for _ in range(16)]
    try:
        [t.start() for t in callers]
        reached, still, until = 0, 0, time.monotonic() + 20
        # As many intakes as will run at once have reached the model.
        while (still < 20 or reached == 0) and time.monotonic() < until:
            time.sleep(0.05)
            still = still + 1 if len(silent.held) == reached else 0
            reached = len(silent.held)
        limit = 20
        try:
            latency = f"{timed_call(token, timeout=limit):.1f} ms"
        except socket.timeout:
            latency = f"no answer within {limit} s"
        print(f"16 intakes waiting on a silent model ({len(silent.held)} reached it): "
              f"py_get_company {latency}")
    finally:
        silent.close()  # the model calls fail at once
        [t.join(timeout=60) for t in callers]


def readings_beside_plain(token, proc):
    """16 offline readings of a 1000x1400 picture at once; list calls meanwhile; the program's
    processor time, peak memory and the memory it keeps after them."""
    call_json(token, "py_save_settings", [{"ai_provider": "offline"}])
    report = call_json(token, "py_create_report", ["readings", "2024-01-01"])["report_id"]
    image = base64.b64encode(grey_png(1000, 1400, lines=True)).decode()
    upload = json.dumps([report, image, "scan.png"]).encode()
    answers = []
    callers = [threading.Thread(target=lambda: answers.append(
        call_json(token, "py_add_receipt_to_report", body=upload, timeout=600)), daemon=True)
        for _ in range(16)]
    watcher = PeakWatcher(proc.pid)
    watcher.start()
    before_kb, before_cpu, begin = rss_kb(proc.pid), cpu_seconds(proc.pid), time.monotonic()
    [t.start() for t in callers]
    times, unanswered = [], 0
    while any(t.is_alive() for t in callers):
        begin_call = time.monotonic()
        try:
            call(token, "py_get_reports", timeout=10)
            times.append((time.monotonic() - begin_call) * 1000)
        except socket.timeout:
            unanswered += 1
        time.sleep(0.05)
    [t.join() for t in callers]
    wall, used = time.monotonic() - begin, cpu_seconds(proc.pid) - before_cpu
    time.sleep(1)
    watcher.running = False
    watcher.join()
    times.sort()
    print(f"16 offline readings at once: {wall:.1f} s, {used:.1f} CPU-seconds; RSS before "
          f"{before_kb // 1024} MB, peak {watcher.peak // 1024} MB, 1 s after "
          f"{rss_kb(proc.pid) // 1024} MB; py_get_reports meanwhile: {len(times)} answered, median "
          f"{times[len(times) // 2] if times else 0:.1f} ms, worst {times[-1] if times else 0:.1f} "
          f"ms; {unanswered} not answered within 10 s")


def memory_given_back(token, proc):
    """A receipt of 1,000,000 items typed in: the program's memory after the call."""
    report = call_json(token, "py_create_report", ["big", "2024-01-01"])["report_id"]
    items = [{"name": str(i), "amount": 1} for i in range(1_000_000)]
    body = json.dumps([report, {"total_amount": 1_000_000, "receipt_date": "2024-01-01",
                                "supplier_name": "ООО", "items": items}]).encode()
    del items
    before = rss_kb(proc.pid)
    watcher = PeakWatcher(proc.pid)
    watcher.start()
    answer = call_json(token, "py_add_manual_receipt", body=body)
    assert answer.get("success") is True, str(answer)[:200]
    time.sleep(1)
    watcher.running = False
    watcher.join()
    print(f"a receipt of 1,000,000 items ({len(body) >> 20} MB body): RSS before "
          f"{before // 1024} MB, peak {watcher.peak // 1024} MB, 1 s after the answer "
          f"{rss_kb(proc.pid) // 1024} MB")


if __name__ == "__main__":
    main()
