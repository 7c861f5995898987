"""What hostile clients cost the running program: its peak memory while refused bodies, endless
request lines and headers stream in, and how long a normal call takes meanwhile with hundreds of
idle and dripping connections open. Starts the built program (fresh program folder and home,
the fake browser) on 127.0.0.1:8000, so run it in a network namespace of its own when another
copy may be running:  unshare -n sh -c 'ip link set lo up; python3 bench/hostile/hostile_clients.py build'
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
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
HOST = "127.0.0.1:8000"


def start_program(work):
    dist = os.path.join(work, "dist")
    shutil.copytree(os.path.join(BUILD, "dist"), dist, symlinks=True)
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home,
               PATH=os.path.join(ROOT, "tests", "support", "fake-chrome") + ":" + os.environ["PATH"])
    proc = subprocess.Popen([os.path.join(dist, "avans")], env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=None)
    url_file = os.path.join(home, "fake-chrome.url")
    for _ in range(200):
        if os.path.exists(url_file) and open(url_file).read().strip():
            break
        time.sleep(0.05)
    token = open(url_file).read().strip().split("#token=")[1]
    return proc, token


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


def call_json(token, name, args=(), body=None):
    conn = http.client.HTTPConnection("127.0.0.1", 8000, timeout=120)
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
    finally:
        proc.terminate()  # closes the window (the fake browser) and ends the program
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
