"""What a burst of offline readings costs the running program: 16 uploads of a 1000 x 1400 JPEG
receipt read at once with the provider "offline", and a store-reading call (py_get_reports)
made over and over meanwhile. Prints the program's CPU-seconds and wall time for the burst,
its most threads and peak resident memory, what it still holds afterwards, and the slowest
list call. Starts the built program (fresh program folder and home, the fake browser) on
127.0.0.1:8000, so run it in a network namespace of its own:
  unshare -n sh -c 'ip link set lo up; python3 bench/offline/parallel_readings.py build'
"""

import base64
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import program_start  # noqa: E402

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
UPLOADS = int(sys.argv[2]) if len(sys.argv) > 2 else 16
HOST = "127.0.0.1:8000"
TICKS = os.sysconf("SC_CLK_TCK")

LINES = [
    'ООО "Ромашка"', "ИНН 7707083893", "г. Москва, ул. Ленина, д. 1", "КАССОВЫЙ ЧЕК № 17",
    "Приход", "Хлеб белый", "  2 x 45.00 = 90.00", "Молоко 3,2%", "  1 x 89.90 = 89.90",
    "Сыр российский", "  0.350 кг x 640.00 = 224.00", "ИТОГ =403.90", "БЕЗНАЛИЧНЫМИ =403.90",
    "05.03.2024 14:30", "ФН: 9960440300000000", "ФД: 12345", "ФП: 1234567890",
]


def receipt_jpeg(folder):
    out = os.path.join(folder, "receipt.jpg")
    subprocess.run(["convert", "-size", "1000x1400", "xc:white", "-font", "DejaVu-Sans-Mono",
                    "-pointsize", "34", "-fill", "black", "-annotate", "+60+90",
                    "\n".join(LINES), "-rotate", "1.5", "-blur", "0x0.8", "-gravity", "center",
                    "-extent", "1000x1400", "-quality", "85", out], check=True)
    return open(out, "rb").read()


def start_program(work):
    return program_start.start_program(BUILD, work)


def status_of(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.split()
    return int(fields["Threads"][0]), int(fields["VmRSS"][0]), int(fields["VmHWM"][0])


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def call_json(token, name, args=(), body=None):
    conn = http.client.HTTPConnection("127.0.0.1", 8000, timeout=300)
    conn.request("POST", "/api/" + name, body=body if body is not None else json.dumps(list(args)),
                 headers={"Host": HOST, "X-App-Token": token, "Content-Type": "application/json"})
    answer = conn.getresponse().read()
    conn.close()
    return json.loads(answer)


def main():
    work = tempfile.mkdtemp(prefix="avans-readings-")
    proc, token = start_program(work)
    try:
        photo = receipt_jpeg(work)
        call_json(token, "py_save_settings", [{"ai_provider": "offline"}])
        report = call_json(token, "py_create_report", ["1", "2024-03-05"])["report_id"]
        upload = json.dumps([report, base64.b64encode(photo).decode(), "чек.jpg"]).encode()
        # One reading first, so that one-time start-up (language data, libraries) is not counted.
        assert "receipt" in call_json(token, "py_add_receipt_to_report", body=upload)
        threads_idle, rss_idle, _ = status_of(proc.pid)

        done = threading.Event()
        peak = {"threads": 0, "rss": 0}

        def watch():
            while not done.is_set():
                threads, rss, _ = status_of(proc.pid)
                peak["threads"] = max(peak["threads"], threads)
                peak["rss"] = max(peak["rss"], rss)
                time.sleep(0.005)

        waits = []

        def list_calls():
            while not done.is_set():
                begin = time.monotonic()
                call_json(token, "py_get_reports")
                waits.append(time.monotonic() - begin)
                time.sleep(0.02)

        results = []

        def one_upload():
            results.append(call_json(token, "py_add_receipt_to_report", body=upload))

        watcher = threading.Thread(target=watch)
        lister = threading.Thread(target=list_calls)
        cpu_before = cpu_seconds(proc.pid)
        begin = time.monotonic()
        watcher.start()
        lister.start()
        uploads = [threading.Thread(target=one_upload) for _ in range(UPLOADS)]
        for t in uploads:
            t.start()
        for t in uploads:
            t.join()
        wall = time.monotonic() - begin
        cpu = cpu_seconds(proc.pid) - cpu_before
        done.set()
        watcher.join()
        lister.join()
        time.sleep(1)
        _, rss_after, _ = status_of(proc.pid)
        read = sum(1 for r in results if "receipt" in r)
        waits.sort()
        print(f"{UPLOADS} parallel offline readings of a {len(photo) // 1024} KB 1000x1400 JPEG "
              f"on {os.cpu_count()} cores: {read} read")
        print(f"  {cpu:.1f} CPU-seconds in {wall:.2f} s ({cpu / wall:.1f} cores busy)")
        print(f"  threads: {threads_idle} idle, {peak['threads']} at most")
        print(f"  resident: {rss_idle // 1024} MB idle, {peak['rss'] // 1024} MB peak, "
              f"{rss_after // 1024} MB after")
        print(f"  py_get_reports meanwhile: {len(waits)} calls, median "
              f"{waits[len(waits) // 2] * 1000:.0f} ms, slowest {waits[-1] * 1000:.0f} ms")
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
