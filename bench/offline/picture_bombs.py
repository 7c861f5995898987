"""What pictures beyond the size the program decodes cost it with the provider "offline": a 1-bit
PNG of 50000 x 50000 (some 300 KB), an 8-bit grey PNG of 30000 x 30000 (under 1 MB), and three
of the latter at once. Prints each answer, its time and the program's peak resident memory so far (cases in
growing order).
Run it in a network namespace of its own (it starts the program on 127.0.0.1:8000):
  unshare -n sh -c 'ip link set lo up; python3 bench/offline/picture_bombs.py build'
"""

import base64
import json
import struct
import sys
import tempfile
import threading
import time
import zlib

import parallel_readings as bench


def png(width, height, bits):
    row = b"\x00" + b"\xff" * ((width * bits + 7) // 8)
    packer = zlib.compressobj(9)
    idat = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, bits, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def main():
    work = tempfile.mkdtemp(prefix="avans-bombs-")
    proc, token = bench.start_program(work)
    try:
        bench.call_json(token, "py_save_settings", [{"ai_provider": "offline"}])
        report = bench.call_json(token, "py_create_report", ["1", "2024-03-05"])["report_id"]
        cases = [("1-bit PNG 50000x50000", png(50000, 50000, 1), 1),
                 ("8-bit grey PNG 30000x30000", png(30000, 30000, 8), 1),
                 ("three 8-bit grey PNGs 30000x30000 at once", png(30000, 30000, 8), 3)]
        # A second argument runs only the first cases (the last one, on a program without the
        # limit, takes some 10 GB).
        if len(sys.argv) > 2:
            cases = cases[:int(sys.argv[2])]
        for label, picture, count in cases:
            body = json.dumps([report, base64.b64encode(picture).decode(), "a.png"]).encode()
            answers = []
            begin = time.monotonic()
            calls = [threading.Thread(target=lambda: answers.append(
                bench.call_json(token, "py_add_receipt_to_report", body=body)))
                for _ in range(count)]
            for t in calls:
                t.start()
            for t in calls:
                t.join()
            seconds = time.monotonic() - begin
            # The high-water mark only grows: each case's peak is the program's peak so far.
            peak = bench.status_of(proc.pid)[2]
            print(f"{label} ({len(picture) // 1024} KB): {seconds:.2f} s, peak resident so far "
                  f"{peak // 1024} MB; {str(answers[0].get('error', answers[0]))[:100]}")
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=30)
        except Exception:
            proc.kill()
            proc.wait()
        bench.shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
