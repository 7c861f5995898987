#!/usr/bin/env python3
"""The layout of the sources: every folder of src/ is one library in one namespace, a folder
includes only the folders below it, only the shell knows the page's answers, the
environment is read in one place, file names cross to and from text in one place, and no
thread keeps an object with a destructor of its own.

The folders from the ground up; a folder may include its own files and those of the folders
listed before it. Tests (*_test.cpp) and the test support of src/testing may also include
src/testing, which stands beside the program rather than in it."""
import pathlib
import re
import sys

ORDER = ["common", "platform", "offline", "settings", "store", "xlsx", "images",
         "recognition", "intake", "editing", "fiscal", "exports", "shell", "probe"]
TEST_SUPPORT = "testing"
# The namespace of each folder; the common vocabulary is the program's own.
NAMESPACE = {f: "avans::" + f for f in ORDER + [TEST_SUPPORT]}
NAMESPACE["common"] = "avans"
# The only files that read the process environment.
ENVIRONMENT_READERS = re.compile(r"^src/platform/environment[\w]*\.cpp$")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')
OPENS = re.compile(r"^namespace ((?:avans|probe)[\w:]*) \{")
GETENV = re.compile(r"\bgetenv\s*\(")
# The page's answers ({"success": ...}) are made by the shell's operations alone.
ENVELOPE = re.compile(r'"success"')
# A path becomes text, and text a path, through common/utf8_path alone: path::string() and the
# path constructor read text in the narrow code page, which garbles Cyrillic names on Windows.
# The files of one platform (*_linux.cpp, *_windows.cpp and their tests, and windows_support.cpp
# that the Windows files share) speak that system's own form.
PATH_TEXT_HELPER = "src/common/utf8_path.cpp"
PLATFORM_OWN = re.compile(r"^src/platform/(\w+_(linux|windows)(_test)?|windows_support)\.cpp$")
PATH_TO_STRING = re.compile(r"\.(?:generic_)?string\(\)")
PATH_FROM_TEXT = re.compile(r"\b(?:fs|filesystem)::path\s*[({](?!\s*[)}])")
# A name beyond ASCII joined to a path as it is (`folder / "Загрузки"`).
PATH_JOINS_TEXT = re.compile(r'/\s*"[^"]*[^\x00-\x7F]')
# A thread_local object with a destructor crashes at thread exit under mingw's emulated TLS:
# only numbers, truth values and pointers may be kept per thread.
THREAD_LOCAL = re.compile(r"\bthread_local\s+(?:static\s+)?(?:const\s+)?([\w:<>, ]+?)\s*(\*?)\s*\w+\s*[=;{(\[]")
TRIVIAL_TYPE = re.compile(
    r"^(?:bool|char|signed char|unsigned char|short|unsigned short|int|unsigned|unsigned int|"
    r"long|unsigned long|long long|unsigned long long|float|double|(?:std::)?size_t|"
    r"(?:std::)?u?int(?:8|16|32|64)_t)$")


def test_support(root: pathlib.Path) -> set:
    """The tests and the headers that only tests include (fixtures beside them)."""
    sources = {p.relative_to(root).as_posix(): p.read_text(encoding="utf-8")
               for p in (root / "src").rglob("*") if p.suffix in (".h", ".cpp")}
    tests = {name for name in sources if name.endswith("_test.cpp")}
    includers = {}
    for name, text in sources.items():
        for included in re.findall(r'^\s*#\s*include\s+"([\w/]+\.h)"', text, re.M):
            includers.setdefault("src/" + included, set()).add(name)
    changed = True
    while changed:
        changed = False
        for name in sources:
            if name in tests or not name.endswith(".h"):
                continue
            users = includers.get(name, set()) - {name[:-2] + ".cpp"}
            if users and users <= tests:
                tests.add(name)
                changed = True
    return tests


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    faults = []
    folders = sorted(p.name for p in (root / "src").iterdir() if p.is_dir())
    test_files = test_support(root)
    for folder in folders:
        if folder not in NAMESPACE:
            faults.append(f"src/{folder}/: a folder the layout does not know")
            continue
        cmake = root / "src" / folder / "CMakeLists.txt"
        libraries = re.findall(r"^add_library\((\w+)", cmake.read_text(), re.M) if cmake.exists() else []
        if len(libraries) > 1:
            faults.append(f"src/{folder}/ builds {len(libraries)} libraries: {', '.join(libraries)}")
        rank = ORDER.index(folder) if folder in ORDER else len(ORDER)
        for path in sorted((root / "src" / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            name = path.relative_to(root).as_posix()
            is_test = name in test_files or folder == TEST_SUPPORT
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                where = f"{name}:{number}"
                opened = OPENS.match(line)
                if opened:
                    ns = opened.group(1)
                    own = NAMESPACE[folder]
                    # another folder's namespace may be opened to declare one of its types ahead
                    ahead = ns.startswith("avans::") and ns.split("::")[1] in ORDER[:rank]
                    if not (ns == own or ns.startswith(own + "::") or ahead) or (
                            folder == "common" and ns != "avans"):
                        faults.append(f"{where}: namespace {ns} in a folder of {own}")
                included = INCLUDE.match(line)
                if included:
                    other = included.group(1)
                    if other == folder:
                        pass
                    elif other == TEST_SUPPORT:
                        if not is_test:
                            faults.append(f"{where}: the program includes test support")
                    elif other not in ORDER:
                        faults.append(f"{where}: includes the unknown folder {other}/")
                    elif ORDER.index(other) > rank and not (folder == TEST_SUPPORT):
                        faults.append(f"{where}: includes {other}/, which stands above {folder}/")
                if ENVELOPE.search(line) and folder != "shell" and not is_test:
                    faults.append(f"{where}: makes or reads the page's answer outside the shell")
                if GETENV.search(line) and not ENVIRONMENT_READERS.match(name):
                    faults.append(f"{where}: reads the environment outside src/platform/environment")
                code = line.split("//", 1)[0]
                if name != PATH_TEXT_HELPER and not PLATFORM_OWN.match(name):
                    if PATH_TO_STRING.search(code):
                        faults.append(f"{where}: .string() (use path_to_utf8 of common/utf8_path.h)")
                    if PATH_FROM_TEXT.search(code) or PATH_JOINS_TEXT.search(code):
                        faults.append(f"{where}: a path made from text (use path_from_utf8)")
                for kept in THREAD_LOCAL.finditer(code):
                    if not kept.group(2) and not TRIVIAL_TYPE.match(kept.group(1).strip()):
                        faults.append(f"{where}: thread_local {kept.group(1).strip()} "
                                      "(only numbers and pointers may be kept per thread)")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layout faults", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
