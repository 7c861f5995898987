"""The Windows installer under wine: a silent install puts every file of the program folder,
the Start-menu shortcut and the uninstall entry in place; the silent uninstall removes the
program and keeps the user's data; /REMOVEDATA removes the data too, and nothing the user put
there of their own.

The program folder installed is AVANS_WINDOWS_DIST when set (the Windows build's dist/);
otherwise a small one made here, with a test program as avans.exe and a Cyrillic file name.
The installer carries the folder's programs stripped of their debugging information.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import wine  # noqa: E402

sys.path.insert(0, str(wine.SOURCE / "scripts" / "windows"))
import installer  # noqa: E402

PRODUCT = "Авансовые отчёты"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Avans"


def digests(folder):
    """Every file under `folder` by its path relative to it, with a digest of its bytes."""
    return {p.relative_to(folder).as_posix(): hashlib.sha256(p.read_bytes()).hexdigest()
            for p in folder.rglob("*") if p.is_file()}


def make_dist(folder):
    folder.mkdir()
    # With debugging information, as the build's own programs have.
    wine.build_windows_program(Path(__file__).with_name("fake_browser.cpp"), folder / "avans.exe",
                               "-g")
    (folder / "screening-probe.exe").write_bytes((folder / "avans.exe").read_bytes())
    (folder / "template.xlsx").write_bytes(b"PK\x05\x06" + bytes(18))
    (folder / "web" / "css").mkdir(parents=True)
    (folder / "web" / "index_av.html").write_text("<!doctype html>\n", encoding="utf-8")
    (folder / "web" / "css" / "app.css").write_text("body {}\n", encoding="utf-8")
    (folder / "web" / "Справка о программе.txt").write_text("Справка\n", encoding="utf-8")
    (folder / "tessdata").mkdir()
    (folder / "tessdata" / "rus.traineddata").write_bytes(os.urandom(4096))
    return folder


# What the program writes into its folder, and one file the user put there.
USER_DATA = {
    "receipts.db": b"SQLite format 3\x00 reports",
    "receipts.db-wal": b"log",
    "ai_settings.json": b'{"ai_provider": "offline"}\r\n',
    "receipt_images/0123456789abcdef0123456789abcdef.jpg": b"\xff\xd8\xff photo",
    "uploads/fedcba9876543210fedcba9876543210.png": b"\x89PNG scratch",
}
USERS_OWN = {"Excel.xlsx": b"PK the user's own template"}


class InstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = wine.scratch_folder("installer-test")
        given = os.environ.get("AVANS_WINDOWS_DIST")
        cls.dist = Path(given) if given else make_dist(cls.scratch / "dist")
        # What the installer should put in place: the folder with its programs stripped.
        cls.shipped = installer.stage(cls.dist, cls.scratch / "shipped")
        cls.setup = cls.scratch / "avans-setup.exe"
        subprocess.run([sys.executable, str(wine.SOURCE / "scripts/windows/installer.py"),
                        str(cls.dist), str(cls.setup)], check=True, timeout=wine.PATIENCE,
                       stdout=subprocess.DEVNULL)
        cls.wine = wine.Wine(cls.scratch / "wine")
        local = cls.wine.unix_path(cls.wine.variable("LOCALAPPDATA"))
        cls.folder = local / "Programs" / "Avans"
        cls.shortcut = (cls.wine.unix_path(cls.wine.variable("APPDATA")) /
                        "Microsoft/Windows/Start Menu/Programs" / f"{PRODUCT}.lnk")

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()

    def setUp(self):
        # Each case starts from a machine without the program.
        shutil.rmtree(self.folder, ignore_errors=True)
        self.shortcut.unlink(missing_ok=True)

    def install(self):
        self.wine.run(str(self.setup), "/S")
        self.wine.wait()

    def uninstall(self, *switches):
        # The uninstaller copies itself aside and goes on from there: wait for that copy too.
        self.wine.run(str(self.folder / "uninstall.exe"), "/S", *switches)
        self.wine.wait()

    def put(self, files):
        for name, data in files.items():
            (self.folder / name).parent.mkdir(parents=True, exist_ok=True)
            (self.folder / name).write_bytes(data)

    def assert_holds(self, files):
        for name, data in files.items():
            self.assertEqual((self.folder / name).read_bytes(), data, name)

    def assert_installed(self):
        installed = digests(self.folder)
        for name, digest in digests(self.shipped).items():
            self.assertEqual(installed.get(name), digest, name)
        for name in ("uninstall.exe", "LICENSE.txt", "NOTICES.txt"):
            self.assertIn(name, installed)
        for program in ("avans.exe", "screening-probe.exe"):
            self.assertEqual(debug_sections(self.folder / program), [], program)
            self.assertLess((self.folder / program).stat().st_size,
                            (self.dist / program).stat().st_size, program)
        self.assertEqual((self.folder / "LICENSE.txt").read_bytes(),
                         (wine.SOURCE / "LICENSE").read_bytes())

        # The shortcut names the installed program by its full path (in one encoding or other).
        link = self.shortcut.read_bytes().lower()
        target = (self.wine.windows_path(self.folder) + "\\avans.exe").lower()
        self.assertTrue(target.encode("ascii") in link or target.encode("utf-16-le") in link,
                        f"{self.shortcut.name} does not lead to {target}")

        entry = self.wine.user_registry_key(UNINSTALL_KEY)
        self.assertIsNotNone(entry, "no uninstall entry")
        folder = self.wine.windows_path(self.folder)
        self.assertEqual(entry["DisplayName"], PRODUCT)
        self.assertEqual(entry["InstallLocation"].lower(), folder.lower())
        self.assertEqual(entry["UninstallString"].lower(), f'"{folder}\\uninstall.exe"'.lower())
        self.assertEqual(entry["QuietUninstallString"].lower(),
                         f'"{folder}\\uninstall.exe" /s'.lower())

    def assert_program_gone(self):
        left = set(digests(self.folder)) if self.folder.exists() else set()
        for name in list(digests(self.shipped)) + ["uninstall.exe", "LICENSE.txt", "NOTICES.txt"]:
            self.assertNotIn(name, left)
        self.assertFalse(self.shortcut.exists())
        self.assertIsNone(self.wine.user_registry_key(UNINSTALL_KEY))

    def test_silent_uninstall_removes_the_program_and_keeps_the_data(self):
        self.install()
        self.assert_installed()
        self.put(USER_DATA)
        self.uninstall()
        self.assert_program_gone()
        self.assert_holds(USER_DATA)
        self.assertEqual(set(digests(self.folder)), set(USER_DATA))
        # Installed again, the program finds its data where it was.
        self.install()
        self.assert_installed()
        self.assert_holds(USER_DATA)
        self.uninstall("/REMOVEDATA")

    def test_removing_the_data_too_leaves_only_what_the_user_put_there(self):
        self.install()
        self.put(USER_DATA)
        self.put(USERS_OWN)
        self.install()  # an install over a used folder leaves its data alone
        self.assert_holds(USER_DATA)
        self.uninstall("/REMOVEDATA")
        self.assert_program_gone()
        self.assertEqual(digests(self.folder), digests_of(USERS_OWN))
        (self.folder / "Excel.xlsx").unlink()

    @unittest.skipIf(os.environ.get("AVANS_WINDOWS_DIST"),
                     "started, the real program would wait for a window")
    def test_a_running_program_is_neither_replaced_nor_removed(self):
        self.install()
        started = self.scratch / "running.txt"
        started.unlink(missing_ok=True)
        # The test program as avans.exe is the fake browser: it tells when it runs.
        program = self.wine.start(str(self.folder / "avans.exe"),
                                  env={"FAKE_BROWSER_ARGS": self.wine.windows_path(started)})
        try:
            self.assertTrue(wine.wait_for(started.exists), "the program did not start")
            before = digests(self.folder)
            setup = subprocess.run(["wine", str(self.setup), "/S"], env=self.wine.env,
                                   timeout=wine.PATIENCE, capture_output=True)
            self.assertNotEqual(setup.returncode, 0)
            # Run in place (_?=), the uninstaller is waited for with its status; the prefix's
            # programs cannot be, while this one runs.
            remove = subprocess.run(["wine", str(self.folder / "uninstall.exe"), "/S",
                                     "_?=" + self.wine.windows_path(self.folder)],
                                    env=self.wine.env, timeout=wine.PATIENCE, capture_output=True)
            self.assertNotEqual(remove.returncode, 0)
            self.assertIsNone(program.poll())
            self.assertEqual(digests(self.folder), before)
            self.assertIsNotNone(self.wine.user_registry_key(UNINSTALL_KEY))
        finally:
            program.kill()
            program.wait(timeout=wine.PATIENCE)
        self.wine.wait()
        self.uninstall()
        self.assert_program_gone()

    def test_removing_the_data_of_an_untouched_install_leaves_no_folder(self):
        self.install()
        self.uninstall("/REMOVEDATA")
        self.assert_program_gone()
        self.assertFalse(self.folder.exists())


def debug_sections(program):
    """The names of the debugging sections (.debug_*) of a Windows program."""
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", str(program)], check=True,
                         capture_output=True, text=True, timeout=300).stdout
    return [word for line in out.splitlines() for word in line.split()[1:2]
            if word.startswith(".debug")]


def digests_of(files):
    return {name: hashlib.sha256(data).hexdigest() for name, data in files.items()}


if __name__ == "__main__":
    wine.require_tools("wine", "wineserver", "winepath", "makensis", installer.STRIP,
                       "x86_64-w64-mingw32-objdump",
                       *([] if os.environ.get("AVANS_WINDOWS_DIST") else [wine.MINGW_CXX]))
    wine.enter_private_network()
    unittest.main(verbosity=2)
