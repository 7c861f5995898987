"""The exposed operations timed through the program's real protocol, side by side with the Python
peers of the same operations and with the floors, in one run, interleaved (A B A B ...).

Starts the built program (a fresh program folder copied from BUILD/dist, its own HOME, the fake
browser first on PATH) on 127.0.0.1:8000, so run it in a network namespace of its own when
another copy may be running:
    unshare -n sh -c 'ip link set lo up; python3 bench/protocol/protocol_bench.py build'
A native client (protocol_helper) sends `POST /api/<name>` over a keep-alive loopback connection
and times each call from its first byte sent to the last byte of the answer, without parsing it.

Rows (medians of --runs calls each; every ratio is ours / theirs, so below 1 is faster):
  py_get_report   a 200-receipt report of a 10,000-report, 200,000-receipt store, against the
                  peer's read + json.dumps (store_ops.py_get_report)
  py_get_company  against a GET of a small static file from the same server
  intake          py_add_receipt_to_report of a 20 MB image with an instant model, against the
                  floor (Base64 decode, write, read, Base64 encode of the same bytes); the
                  program's peak RSS during the call
  template        py_export_template of a 10-receipt report, against zip_floor.py (the template
                  re-zipped, only its sheet recompressed) and the openpyxl peer
  excel           py_export_excel of a report of 10,000 item lines, against bare libxlsxwriter
                  (constant_memory) writing the same cells and the openpyxl peer

--before DIST adds the program folder of an earlier build as one more contender, interleaved
with this build's (in a network namespace of its own, so it needs root): the before/after
figures of a change come from one run on the same machine load.

The peers (openpyxl and sqlite3) live in a folder of their own: --peers, default
../shared/peers beside the source tree. Inputs are made once by the peers' make_db.py and
make_template.py under BUILD/protocol-bench and reused by later runs. Without that folder the
peers and the zip floor (the peers' zip_floor.py) are left out, with a line that says so, and
the stores are made by make_inputs.py beside this script, the template being the shipped one
(under BUILD/protocol-bench-own).
"""
import argparse
import base64
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PY = "/usr/bin/python3"
IMAGE_BYTES = 20 << 20
STATIC_FILE = "/favicon.svg"


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def median_ms(ns_or_s, scale):
    return statistics.median(ns_or_s) * scale


# ---- inputs -------------------------------------------------------------------------------

def make_inputs(a, work):
    ids_path = os.path.join(work, "ids.json")
    if os.path.exists(ids_path):
        return json.load(open(ids_path))
    os.makedirs(work, exist_ok=True)

    def make_db(path, *args):
        if a.has_peers:
            command = [os.path.join(a.peers, "make_db.py"), path, *args, "--force"]
        else:
            command = [os.path.join(HERE, "make_inputs.py"), path,
                       *(x for x in args if x != "--index")]
        p = subprocess.run([PY, *command], check=True, capture_output=True, text=True)
        return json.loads(p.stdout.strip().splitlines()[-1])

    print("making the inputs (once): template, 100-report and 10,000-report stores", flush=True)
    template = os.path.join(work, "template.xlsx")
    if a.has_peers:
        subprocess.run([PY, os.path.join(a.peers, "make_template.py"), template], check=True,
                       capture_output=True)
    else:
        shutil.copyfile(os.path.join(a.build, "dist", "template.xlsx"), template)
    ids = {"small": make_db(os.path.join(work, "small.db"), "--reports", "100", "--receipts",
                            "6000", "--k", "10", "--items", "10000"),
           "big": make_db(os.path.join(work, "big.db"), "--reports", "10000", "--receipts",
                          "200000", "--k", "200", "--index")}
    json.dump(ids, open(ids_path, "w"), ensure_ascii=False, indent=1)
    return ids


# ---- the program --------------------------------------------------------------------------

class Program:
    """The built program in a fresh folder and home, with the native client connected."""

    def __init__(self, build, scratch, db, extra_files=(), dist=None, netns=None):
        self.dir = os.path.join(scratch, "dist")
        shutil.copytree(dist or os.path.join(build, "dist"), self.dir, symlinks=True)
        # A program of another build runs in a network namespace of its own, port 8000 being
        # taken; its client and its model join it there.
        self.enter = ["nsenter", "-t", str(netns), "-n"] if netns else []
        shutil.copyfile(db, os.path.join(self.dir, "receipts.db"))
        for src, name in extra_files:
            shutil.copyfile(src, os.path.join(self.dir, name))
        home = os.path.join(scratch, "home")
        os.makedirs(home)
        env = dict(os.environ, HOME=home,
                   PATH=os.path.join(ROOT, "tests", "support", "fake-chrome") + ":" +
                   os.environ["PATH"])
        self.proc = subprocess.Popen(self.enter + [os.path.join(self.dir, "avans")], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        url_file = os.path.join(home, "fake-chrome.url")
        for _ in range(600):
            if os.path.exists(url_file) and open(url_file).read().strip():
                break
            if self.proc.poll() is not None:
                raise SystemExit("the program ended before opening its window")
            time.sleep(0.05)
        token = open(url_file).read().strip().split("#token=")[1]
        helper = os.path.join(build, "bench", "protocol", "protocol_helper")
        self.client = subprocess.Popen(self.enter + [helper, "client", "8000", token],
                                       stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True)
        self.scratch = scratch
        self.bodies = 0
        self.helper = helper

    def command(self, line):
        self.client.stdin.write(line + "\n")
        self.client.stdin.flush()
        answer = self.client.stdout.readline().strip()
        if not answer or answer.startswith("error"):
            raise SystemExit(f"{line}: {answer}")
        return answer

    def body_file(self, args):
        self.bodies += 1
        path = os.path.join(self.scratch, f"body{self.bodies}.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(args, f, ensure_ascii=False)
        return path

    def post(self, name, body_path, save=None):
        """(status, seconds, bytes) of one call."""
        status, ns, size = self.command(f"post {name} {body_path} {save or ''}").split()
        return int(status), int(ns) / 1e9, int(size)

    def get(self, path):
        status, ns, size = self.command(f"get {path}").split()
        return int(status), int(ns) / 1e9, int(size)

    def call_json(self, name, args):
        """One call whose answer is read back (untimed use: setting things up, checking)."""
        out = os.path.join(self.scratch, "answer.json")
        status, _, _ = self.post(name, self.body_file(args), out)
        with open(out, encoding="utf-8") as f:
            answer = json.load(f)
        if status != 200:
            raise SystemExit(f"{name}: {status} {answer}")
        return answer

    def floor(self, line):
        return int(self.command(line)) / 1e9

    def reset_peak(self):
        with open(f"/proc/{self.proc.pid}/clear_refs", "w") as f:
            f.write("5")

    def memory_kb(self, field):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith(field):
                    return int(line.split()[1])
        return 0

    def close(self):
        self.client.stdin.close()
        self.client.wait()
        self.proc.terminate()  # closes the window (the fake browser) and ends the program
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def interleave(runs, contenders):
    """Runs each (name, fn) once per round, in turn, `runs` rounds; fn returns seconds. Each
    round starts one further along the list, so that no contender always follows the same
    one (a Python peer leaves the caches cold for whoever comes next)."""
    times = {name: [] for name, _ in contenders}
    for round_ in range(runs):
        k = round_ % len(contenders)
        for name, fn in contenders[k:] + contenders[:k]:
            times[name].append(fn())
    return {name: statistics.median(t) for name, t in times.items()}


def show(row, medians, floors, peers, goal):
    """Floors as "ours = N x the floor", peers as "ours N x faster than the peer"; an earlier
    build, when there is one, as a floor."""
    ours = medians["ours"]
    if "before" in medians:
        floors = ["before"] + floors
    parts = [f"{name} {t * 1e3:.2f} ms" for name, t in medians.items()]
    ratios = [f"{ours / medians[f]:.2f}x the {f}" for f in floors] + \
             [f"{medians[p] / ours:.1f}x faster than the {p}" for p in peers]
    ratios = f"; {', '.join(ratios)}" if ratios else ""
    print(f"{row}: {', '.join(parts)}{ratios}  (goal: {goal}; load {loadavg()})", flush=True)


def timed_ok(program, name, body):
    status, seconds, _ = program.post(name, body)
    if status != 200:
        raise SystemExit(f"{name}: status {status}")
    return seconds


def start_programs(a, scratch, db, extra=()):
    """This build's program as "ours", and the earlier one as "before" when asked for."""
    programs = {"ours": Program(a.build, os.path.join(scratch, "ours"), db, extra)}
    if a.before:
        programs["before"] = Program(a.build, os.path.join(scratch, "before"), db, extra,
                                     dist=a.before, netns=a.netns)
    return programs


def close_all(programs):
    for program in programs.values():
        program.close()


def calls(programs, name, args):
    """A contender per program, each calling `name` with the same arguments."""
    out = []
    for label, program in programs.items():
        body = program.body_file(args)
        out.append((label, lambda p=program, b=body: timed_ok(p, name, b)))
    return out


# ---- rows ---------------------------------------------------------------------------------

def store_rows(a, ids, work, scratch):
    big = os.path.join(work, "big.db")
    peer_db = os.path.join(scratch, "peer-big.db")
    if a.has_peers:
        sys.path.insert(0, a.peers)
        import store_ops  # noqa: E402
        shutil.copyfile(big, peer_db)
    programs = start_programs(a, os.path.join(scratch, "store"), big)
    try:
        rid = ids["big"]["k_reports"]["200"]
        for program in programs.values():
            answer = program.call_json("py_get_report", [rid])
            assert answer["success"] and len(answer["data"]["receipts"]) == 200, \
                str(answer)[:200]

        def peer():
            t = time.perf_counter()
            text = json.dumps(store_ops.py_get_report(peer_db, rid), ensure_ascii=False)
            elapsed = time.perf_counter() - t
            assert text
            return elapsed

        peers = [("peer", peer)] if a.has_peers else []
        medians = interleave(a.runs * 2, calls(programs, "py_get_report", [rid]) + peers)
        show("py_get_report, 200 receipts of 200,000", medians, [], [p for p, _ in peers],
             "ours >= 5x faster than the peer")

        def static(program):
            status, seconds, _ = program.get(STATIC_FILE)
            assert status == 200, status
            return seconds

        medians = interleave(a.runs * 10, calls(programs, "py_get_company", []) +
                             [("static GET", lambda: static(programs["ours"]))])
        show("py_get_company", medians, ["static GET"], [], "<= 1.5x the static GET")
    finally:
        close_all(programs)


def export_rows(a, ids, work, scratch):
    small = os.path.join(work, "small.db")
    template = os.path.join(work, "template.xlsx")
    peer_db = os.path.join(scratch, "peer-small.db")
    peer_out = os.path.join(scratch, "peer-out")
    if a.has_peers:
        sys.path.insert(0, a.peers)
        import reverse_sheet_peer  # noqa: E402
        import template_export_peer  # noqa: E402
        import zip_floor  # noqa: E402
        shutil.copyfile(small, peer_db)
        os.makedirs(peer_out)
    # Excel.xlsx beside the program is the template the export takes first.
    programs = start_programs(a, os.path.join(scratch, "exports"), small,
                              [(template, "Excel.xlsx")])
    ours = programs["ours"]
    try:
        if "template" in a.rows:
            rid = ids["small"]["k_reports"]["10"]
            for program in programs.values():
                answer = program.call_json("py_export_template", [rid])
                assert answer["success"] and answer["file_data"], str(answer)[:200]
            floor_out = os.path.join(scratch, "floor.xlsx")

            def floor():
                t = time.perf_counter()
                zip_floor.copy_sheet_mode(template, floor_out)
                return time.perf_counter() - t

            def peer():
                t = time.perf_counter()
                result = template_export_peer.py_export_template(peer_db, rid, template,
                                                                 peer_out, {})
                elapsed = time.perf_counter() - t
                assert result["success"], result
                return elapsed

            theirs = [("zip floor", floor), ("peer", peer)] if a.has_peers else []
            medians = interleave(a.runs, calls(programs, "py_export_template", [rid]) + theirs)
            show("py_export_template, 10 receipts", medians, [t for t, _ in theirs[:1]],
                 [t for t, _ in theirs[1:]],
                 "<= 2x the floor, >= 100x faster than the peer")

        if "excel" in a.rows:
            rid = ids["small"]["items_reports"]["10000"]["id"]
            for program in programs.values():
                answer = program.call_json("py_export_excel", [rid])
                assert answer["success"], answer
            cells = os.path.join(scratch, "cells.jsonl")
            list_cells(ours.call_json("py_export_excel", [rid])["path"], cells)
            floor_out = os.path.join(scratch, "floor-reverse.xlsx")

            def peer():
                t = time.perf_counter()
                result = reverse_sheet_peer.py_export_excel(peer_db, rid, peer_out, {}, {})
                elapsed = time.perf_counter() - t
                assert result["success"], result
                return elapsed

            peers = [("peer", peer)] if a.has_peers else []
            medians = interleave(a.runs, calls(programs, "py_export_excel", [rid]) + [
                ("libxlsxwriter", lambda: ours.floor(f"xlsx-floor {cells} {floor_out}"))] +
                peers)
            show("py_export_excel, 10,000 lines", medians, ["libxlsxwriter"],
                 [p for p, _ in peers],
                 "<= 1.1x bare libxlsxwriter, >= 10x faster than the peer")
    finally:
        close_all(programs)


def list_cells(xlsx, out):
    """Every cell, merge and format of the program's reverse sheet, in row order, for the
    libxlsxwriter floor to write the same."""
    import openpyxl
    ws = openpyxl.load_workbook(xlsx).active
    formats, lines = {}, []
    lines.append(["width", 0, 8, 18])
    merges = {}
    for m in ws.merged_cells.ranges:
        merges.setdefault(m.min_row, []).append(m)
    for row in ws.iter_rows():
        r = row[0].row
        for m in merges.get(r, []):
            lines.append(["merge", m.min_row - 1, m.min_col - 1, m.max_row - 1, m.max_col - 1])
        for cell in row:
            if cell.value is None:
                continue
            f = cell.font
            key = (bool(f.b), float(f.sz or 11), cell.alignment.horizontal == "center",
                   bool(cell.alignment.wrap_text))
            fid = 0
            if key != (False, 11.0, False, False):
                if key not in formats:
                    formats[key] = len(formats) + 1
                    lines.insert(0, ["format", formats[key], *key])
                fid = formats[key]
            kind = "n" if isinstance(cell.value, (int, float)) else "s"
            lines.append(["cell", r - 1, cell.column - 1, fid, kind,
                          cell.value if kind == "n" else str(cell.value)])
    with open(out, "w", encoding="utf-8") as f:
        for line in lines:
            f.write(json.dumps(line, ensure_ascii=False) + "\n")


def intake_row(a, work, scratch):
    """In programs of their own, so that the peak memory is the intake's and not what earlier
    rows left in the allocator."""
    programs = start_programs(a, os.path.join(scratch, "intake"), os.path.join(work, "small.db"))
    models = []
    try:
        image = b"\xff\xd8\xff\xe0" + os.urandom(IMAGE_BYTES - 4)
        encoded = base64.b64encode(image).decode()
        b64_file = os.path.join(scratch, "image.b64")
        with open(b64_file, "w") as f:
            f.write(encoded)
        del image
        contenders, peaks, first = [], {}, {}
        for label, program in programs.items():
            model = subprocess.Popen(program.enter + [program.helper, "model"],
                                     stdout=subprocess.PIPE, text=True)
            models.append(model)
            port = int(model.stdout.readline())
            program.call_json("py_save_settings", [{
                "ai_provider": "lmstudio", "ai_endpoint_lmstudio": f"http://127.0.0.1:{port}/v1",
                "ai_model": "test"}])
            report = program.call_json("py_create_report", ["1", "2024-01-01"])["report_id"]
            body = program.body_file([report, encoded, "receipt.jpg"])
            idle_kb = program.memory_kb("VmRSS:")
            program.reset_peak()
            answer_file = os.path.join(scratch, f"intake-answer-{label}.json")
            status, _, _ = program.post("py_add_receipt_to_report", body, answer_file)
            first[label] = (idle_kb, program.memory_kb("VmHWM:"))
            answer = json.load(open(answer_file, encoding="utf-8"))
            assert status == 200 and answer.get("success") is True, str(answer)[:300]
            peaks[label] = []

            def call(p=program, b=body, label=label):
                before = p.memory_kb("VmRSS:")
                p.reset_peak()
                seconds = timed_ok(p, "py_add_receipt_to_report", b)
                peaks[label].append((before, p.memory_kb("VmHWM:")))
                return seconds
            contenders.append((label, call))
        del encoded
        scratch_file = os.path.join(scratch, "floor-image.jpg")
        ours = programs["ours"]
        medians = interleave(a.runs, contenders + [
            ("floor", lambda: ours.floor(f"intake-floor {b64_file} {scratch_file}"))])
        show("py_add_receipt_to_report, 20 MB image", medians, ["floor"], [],
             "<= 1.5x the floor")
        for label in programs:
            idle_kb, first_kb = first[label]
            peak = statistics.median(p for _, p in peaks[label]) * 1024
            above = statistics.median(p - b for b, p in peaks[label]) * 1024
            print(f"  peak RSS of {label}: first intake of the fresh program "
                  f"{first_kb / 1024:.0f} MB = {first_kb * 1024 / IMAGE_BYTES:.1f}x the image "
                  f"(idle before it: {idle_kb / 1024:.0f} MB); later intakes "
                  f"{peak / 2**20:.0f} MB = {peak / IMAGE_BYTES:.1f}x ({above / 2**20:.0f} MB = "
                  f"{above / IMAGE_BYTES:.1f}x above the RSS before each call)  "
                  f"(goal: <= 4x the image)", flush=True)
    finally:
        close_all(programs)
        for model in models:
            model.terminate()
            model.wait()


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    ap.add_argument("--peers", default=os.path.join(os.path.dirname(ROOT), "shared", "peers"))
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--rows", default="store,template,excel,intake")
    ap.add_argument("--before", help="the program folder (dist) of an earlier build, timed "
                    "interleaved with this one's, in a network namespace of its own")
    a = ap.parse_args(argv[1:])
    a.build = os.path.abspath(a.build)
    a.peers = os.path.abspath(a.peers)
    a.rows = a.rows.split(",")
    a.has_peers = os.path.exists(os.path.join(a.peers, "store_ops.py"))
    if not a.has_peers:
        print(f"no Python peers in {a.peers} (--peers): their columns and the zip floor are "
              "left out, the inputs made by make_inputs.py", flush=True)
    work = os.path.join(a.build, "protocol-bench" if a.has_peers else "protocol-bench-own")
    ids = make_inputs(a, work)
    print(f"load before: {loadavg()} on {os.cpu_count()} CPUs; medians of {a.runs} calls "
          f"(py_get_report {a.runs * 2}, py_get_company {a.runs * 10}), interleaved", flush=True)
    scratch = tempfile.mkdtemp(prefix="avans-protocol-", dir=work)
    holder = None
    if a.before:
        a.before = os.path.abspath(a.before)
        holder = subprocess.Popen(["unshare", "-n", "sh", "-c",
                                   "ip link set lo up && echo up && exec sleep 100000"],
                                  stdout=subprocess.PIPE, text=True)
        if holder.stdout.readline().strip() != "up":
            raise SystemExit("--before needs a network namespace (unshare -n, as root)")
        a.netns = holder.pid
    try:
        if "store" in a.rows:
            store_rows(a, ids, work, scratch)
        if {"template", "excel"} & set(a.rows):
            export_rows(a, ids, work, scratch)
        if "intake" in a.rows:
            intake_row(a, work, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        if holder:
            holder.kill()
            holder.wait()
    print(f"load after: {loadavg()}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
