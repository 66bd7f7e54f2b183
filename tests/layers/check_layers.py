#!/usr/bin/env python3
"""check_layers.py: the rules between the source folders that docs/hacking.md
states, checked on the sources so that they stay true.

    check_layers.py ROOT         check the tree at ROOT; one line per break
                                 of a rule, status 1 when there is one
    check_layers.py --self-test  build a small tree that breaks each rule
                                 once and check that each break is found

The rules (docs/hacking.md, "What each folder may include"):
  1. An arrow only points down. The folders stand in this order, top first:
     cli, gui, menu, pages, mods, wadfolder, lumps, commands, formats,
     platform, base, resources. A file includes files of its own folder or
     of folders below it, named from the top of the tree: an include never
     climbs with "../". cli/ is zarn's top and gui/ zarntool.exe's. The menu
     rows (menu/) are zarntool.exe's and the tests': only gui/ includes
     them, and they include none of zarn's library.
  2. Resource ids are the GUI's: only a Win32 GUI file (*_win32.cpp,
     *_win32.h) includes resources/. So cli/ never does.
  3. Only gui/ knows the GUI: no Win32 GUI header (*_win32.h, <commctrl.h>,
     <commdlg.h>) outside the GUI files, and no GUI file outside gui/.
     zarntool.exe links none of zarn's library, so gui/ includes none of
     its folders (pages, mods, wadfolder, lumps). Windows itself is for
     platform files: <windows.h> and the other Windows headers only in the
     files whose suffix marks them as Win32 GUI, Windows or WIC code
     (*_win32, *_windows, *_wic).
  4. A platform header is its service's own: X_platform.h, what the
     portable part of a service and its file per operating system share, is
     included only by that service's files (those named X*.cpp beside it).
  5. The core never prints: no file outside cli/ writes to standard output
     or standard error (printf, puts, putchar, perror, vprintf, stdout,
     stderr, std::cout, std::cerr, std::clog, write(1, ...), write(2, ...)).
     What the core has to say goes through the shell or comes back in its
     result; cli/ prints it.
  6. A header declares only what its own folder or a folder below defines:
     a function or an extern variable declared in a header, defined in the
     tree and only in folders above the header's, is an arrow up. (The seam,
     platform/shell.h, is defined by the headless shell beside it as well as
     by the Win32 shell in gui/.)
"""
import os
import re
import sys
import tempfile

ORDER = ["cli", "gui", "menu", "pages", "mods", "wadfolder", "lumps", "commands", "formats",
         "platform", "base", "resources"]
GUI_FOLDER = "gui"
MENU_FOLDER = "menu"
ZARN_LIBRARY_FOLDERS = {"pages", "mods", "wadfolder", "lumps"}
GUI_SYSTEM_HEADERS = {"commctrl.h", "commdlg.h"}
WINDOWS_HEADERS = {"windows.h", "winbase.h", "windef.h", "winuser.h", "wingdi.h", "winnt.h",
                   "winerror.h", "wincodec.h", "objbase.h", "ole2.h", "oleauto.h", "initguid.h",
                   "shellapi.h", "shlobj.h", "shlwapi.h", "io.h", "direct.h", "process.h",
                   "conio.h", "tchar.h", "winsock2.h", "ws2tcpip.h", "wincon.h"}
PLATFORM_SUFFIXES = ("_win32", "_windows", "_wic")
SOURCE_SUFFIXES = (".cpp", ".h")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
PRINTING = re.compile(
    r'\b(?:printf|vprintf|puts|putchar|perror)\s*\(|\bstdout\b|\bstderr\b'
    r'|\bstd\s*::\s*(?:cout|cerr|clog)\b'
    r'|\b_?write\s*\(\s*(?:1|2|STDOUT_FILENO|STDERR_FILENO)\s*,')


def is_gui_file(relpath):
    base = os.path.basename(relpath)
    return base.endswith("_win32.cpp") or base.endswith("_win32.h")


def is_platform_file(relpath):
    stem = os.path.splitext(os.path.basename(relpath))[0]
    return stem.endswith(PLATFORM_SUFFIXES)


def strip_comments_and_strings(text):
    """The text with comments and the insides of string and character
    literals blanked, line breaks kept, so that words in them never count."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def sources(root):
    for folder in ORDER:
        top = os.path.join(root, folder)
        if not os.path.isdir(top):
            continue
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    full = os.path.join(dirpath, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/"), full


def check(root):
    """Every break of a rule in the tree at root, as 'file:line: why'."""
    found = []
    for rel, full in sources(root):
        folder = rel.split("/", 1)[0]
        gui = is_gui_file(rel)
        if gui and folder != GUI_FOLDER:
            found.append("%s: a GUI file in %s/; GUI files live in gui/" % (rel, folder))
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for number, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            where = "%s:%d" % (rel, number)
            kind, target = m.group(1), m.group(2)
            if "../" in target or target.startswith("./"):
                found.append("%s: includes %s, climbing with ../; name it from the top of the "
                             "tree" % (where, target))
                continue
            if kind == "<":
                if target.lower() in GUI_SYSTEM_HEADERS and not gui:
                    found.append("%s: <%s> is the GUI's; only *_win32 files include it"
                                 % (where, target))
                elif target.lower() in WINDOWS_HEADERS and not is_platform_file(rel):
                    found.append("%s: <%s> is Windows; only platform files (*_win32, *_windows, "
                                 "*_wic) include it" % (where, target))
                continue
            parts = target.split("/")
            if len(parts) < 2 or parts[0] not in ORDER:
                continue  # a generated header, found on the include path
            to = parts[0]
            if to == "resources" and not gui:
                found.append("%s: includes %s; resource ids are the GUI's, only *_win32 files "
                             "include resources/" % (where, target))
            elif ORDER.index(to) < ORDER.index(folder):
                found.append("%s: includes %s, an arrow up from %s/ to %s/"
                             % (where, target, folder, to))
            elif folder in (GUI_FOLDER, MENU_FOLDER) and to in ZARN_LIBRARY_FOLDERS:
                found.append("%s: includes %s; zarntool.exe links none of zarn's library"
                             % (where, target))
            elif to == MENU_FOLDER and folder not in (GUI_FOLDER, MENU_FOLDER):
                found.append("%s: includes %s; the menu rows are zarntool.exe's, only gui/ "
                             "includes menu/" % (where, target))
            stem = os.path.basename(target)
            if stem.endswith("_platform.h"):
                service = os.path.dirname(target) + "/" + stem[:-len("_platform.h")]
                if not (rel.startswith(service) and rel.endswith(".cpp")):
                    found.append("%s: includes %s, which only %s*.cpp include"
                                 % (where, target, service))
            if is_gui_file(target) and not gui:
                found.append("%s: includes %s, a GUI header, outside the GUI files"
                             % (where, target))
        if folder != "cli":
            code = strip_comments_and_strings(text)
            for number, line in enumerate(code.splitlines(), 1):
                m = PRINTING.search(line)
                if m:
                    found.append("%s:%d: %s: the core never prints; say it through the shell "
                                 "or return it" % (rel, number, m.group(0).strip()))
    found += upward_declarations(root)
    return found


PREPROCESSOR = re.compile(r"^[ \t]*#.*$", re.M)
CALL = re.compile(r"(?<![\w:~.>])([A-Za-z_]\w*)\s*\(")
EXTERN = re.compile(r"\bextern\s+[^;()]*?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*;")
KEYWORDS = {"if", "while", "for", "switch", "return", "sizeof", "defined", "catch", "alignof",
            "decltype", "static_assert", "__attribute__", "operator", "throw", "typeid"}


def top_level(code):
    """The code with everything inside braces blanked, line breaks kept, so
    that only file-scope text is read."""
    out, depth = [], 0
    for c in code:
        if c == "{":
            depth += 1
            out.append("{" if depth == 1 else " ")
        elif c == "}":
            depth = max(depth - 1, 0)
            out.append("}" if depth == 0 else " ")
        else:
            out.append(c if depth == 0 or c == "\n" else " ")
    return "".join(out)


def functions(code):
    """(name, offset, 'decl' or 'def') of each file-scope function: a name
    and its parameters followed by ';' (a declaration) or '{' (a
    definition)."""
    flat = top_level(code)
    found = []
    for m in CALL.finditer(flat):
        name = m.group(1)
        if name in KEYWORDS:
            continue
        depth, j = 1, m.end()
        while j < len(flat) and depth:
            depth += {"(": 1, ")": -1}.get(flat[j], 0)
            j += 1
        rest = flat[j:j + 200].lstrip()
        rest = re.sub(r"^(?:const|noexcept|override|throw\s*\(\s*\))\s*", "", rest)
        rest = re.sub(r"^__attribute__\s*\(\(.*?\)\)\s*", "", rest, flags=re.S)
        if rest.startswith(";"):
            found.append((name, m.start(), "decl"))
        elif rest.startswith("{"):
            found.append((name, m.start(), "def"))
    return found


def variables_defined(code):
    """Names defined at file scope as variables: 'T name = ...;', 'T name[N];',
    'T name;' not marked extern or static."""
    flat = top_level(code)
    names = set()
    for statement in flat.split(";"):
        text = statement.strip()
        if not text or "(" in text.split("=")[0] or text.startswith(("extern", "static", "typedef",
                                                                     "using", "namespace", "}")):
            continue
        m = re.search(r"\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*(?:=.*)?$", text, re.S)
        if m and " " in text.split("=")[0].strip():
            names.add(m.group(1))
    return names


def upward_declarations(root):
    """Functions and extern variables that a header declares and only
    folders above it define."""
    declared, defined = [], {}
    for rel, full in sources(root):
        folder = rel.split("/", 1)[0]
        with open(full, encoding="utf-8", errors="replace") as f:
            code = PREPROCESSOR.sub("", strip_comments_and_strings(f.read()))
        for name, at, kind in functions(code):
            if kind == "def":
                defined.setdefault(name, set()).add(folder)
            elif rel.endswith(".h"):
                declared.append((rel, folder, code.count("\n", 0, at) + 1, name))
        if rel.endswith(".h"):
            for m in EXTERN.finditer(top_level(code)):
                declared.append((rel, folder, code.count("\n", 0, m.start()) + 1, m.group(1)))
        for name in variables_defined(code):
            defined.setdefault(name, set()).add(folder)
    found = []
    for rel, folder, line, name in declared:
        homes = defined.get(name)
        if homes and all(ORDER.index(h) < ORDER.index(folder) for h in homes):
            found.append("%s:%d: declares %s, which only %s defines: an arrow up from %s/"
                         % (rel, line, name, ", ".join(sorted(h + "/" for h in homes)), folder))
    return found


# One file per rule that breaks it, with the words its line must hold, and
# files that keep every rule although they look close to a break.
SELF_TEST_BREAKS = {
    "formats/make_up.cpp": ('#include "wadfolder/wadfolder.h"\n', "an arrow up from formats/ to wadfolder/"),
    "lumps/up_two.h": ('#include "mods/wad_diff.h"\n', "an arrow up from lumps/ to mods/"),
    "base/up_one.h": ('#include "platform/shell.h"\n', "an arrow up from base/ to platform/"),
    "cli/palette_id.cpp": ('#include "resources/resource.h"\n', "resource ids are the GUI's"),
    "wadfolder/ids.cpp": ('#include "resources/resource.h"\n', "resource ids are the GUI's"),
    "mods/knows.cpp": ('#include "gui/shell_win32.h"\n', "an arrow up from mods/ to gui/"),
    "commands/knows.cpp": ('#include "gui/viewer_win32.h"\n', "a GUI header"),
    "pages/bar.cpp": ("#include <commctrl.h>\n", "<commctrl.h> is the GUI's"),
    "cli/window_win32.cpp": ("int x;\n", "a GUI file in cli/"),
    "commands/dialog_win32.cpp": ("int x;\n", "a GUI file in commands/"),
    "gui/lists_win32.cpp": ('#include "lumps/wad_entries.h"\n', "links none of zarn's library"),
    "pages/say.cpp": ('void f() { printf("%d", 1); }\n', "printf("),
    "formats/warn.cpp": ('void f() { fputs("x", stderr); }\n', "stderr"),
    "commands/tell.cpp": ("void f() { std::cout << 1; }\n", "std::cout"),
    "platform/err.cpp": ('void f() { perror("x"); }\n', "perror("),
    "platform/paths.cpp": ('#include "platform/fileio_platform.h"\n', "which only platform/fileio*.cpp include"),
    "formats/lump_copy.cpp": ('#include "platform/fileio_platform.h"\n', "which only platform/fileio*.cpp include"),
    "mods/boxes.cpp": ('#include <windows.h>\nvoid f() { MessageBoxA(0, "x", 0, 0); }\n',
                       "<windows.h> is Windows"),
    "commands/io.cpp": ("#include <io.h>\n", "<io.h> is Windows"),
    "mods/climb.cpp": ('#include "../wadfolder/wadfolder.h"\n', "climbing with ../"),
    "formats/beside.cpp": ('#include "../formats/pcx.h"\n', "climbing with ../"),
    "lumps/raw.cpp": ("void f() { write(1, \"x\", 1); }\n", "write(1,"),
    "wadfolder/raw.cpp": ("void f(const char* s) { ::write(2, s, 1); }\n", "write(2,"),
    "platform/asks.h": ("int AskTheWindow(const char* title);\nextern int WindowAnswer;\n",
                        "declares AskTheWindow, which only gui/ defines"),
    "formats/lists.h": ("int ListRows(int n);\n", "declares ListRows, which only mods/ defines"),
    "cli/up.cpp": ('#include "menu/menu_rows.h"\n', "only gui/ includes menu/"),
    "mods/rows.cpp": ('#include "menu/menu_rows.h"\n', "an arrow up from mods/ to menu/"),
    "menu/lib.cpp": ('#include "mods/wad_diff.h"\n', "links none of zarn's library"),
}
# A second line the planted header breaks on, found apart from the first.
SELF_TEST_ALSO = {
    "platform/asks.h": "declares WindowAnswer, which only gui/ defines",
}
SELF_TEST_KEPT = {
    "gui/mainwindow_win32.cpp": ('#include "gui/viewer_win32.h"\n#include "resources/resource.h"\n'
                                 '#include "commands/commands.h"\n#include "base/bytes.h"\n'),
    "gui/viewer_win32.cpp": '#include "resources/resource.h"\n#include "commands/lump_view.h"\n',
    "pages/words.cpp": ('// printf("no"), stderr and std::cout in a comment\n'
                        'const char* s = "puts(stdout)";\n'
                        '/* perror(x)\n   stderr */\n'
                        'int n = snprintf(b, 4, "%d", 1);\n'),
    "pages/down.cpp": '#include "mods/wad_diff.h"\n#include "formats/wad_directory.h"\n'
                      '#include "zarn_version.h"\n#include <stdio.h>\n',
    "lumps/down.cpp": '#include "commands/lump_view.h"\n#include "base/bytes.h"\n',
    "cli/zarn.cpp": '#include "wadfolder/wadfolder.h"\nvoid f() { fprintf(stderr, "x"); }\n',
    "platform/fileio_posix.cpp": '#include "platform/fileio_platform.h"\n',
    "platform/fileio.cpp": '#include "platform/fileio_platform.h"\n',
    # What the planted headers declare, defined above them.
    "gui/asks_win32.cpp": ('#include <windows.h>\nint WindowAnswer = 0;\n'
                           'int AskTheWindow(const char* title) {\n  return MessageBoxA(0, title, 0, 0);\n}\n'),
    "mods/lists.cpp": "int ListRows(int n) { return n; }\n",
    # The seam: declared in platform/, defined beside it and in gui/.
    "platform/seam.h": "int AskSeam(int x);\nclass Dialog {\n public:\n  int Ask(int x);\n};\n",
    "platform/seam_headless.cpp": "int AskSeam(int x) { return x; }\n",
    "gui/seam_win32.cpp": ("#include <windows.h>\n#include <commdlg.h>\n"
                           "int AskSeam(int x) { return x + 1; }\nint Dialog::Ask(int x) { return x; }\n"),
    "platform/fileio_windows.cpp": "#include <windows.h>\n#include <io.h>\n",
    "formats/picture_file_wic.cpp": "#include <windows.h>\n#include <wincodec.h>\n",
    "gui/rows_win32.cpp": '#include "menu/menu_rows.h"\n',
    "menu/menu_rows.cpp": ('#include "menu/menu_rows.h"\n#include "commands/commands.h"\n'
                           '#include "platform/shell.h"\n'),
    "lumps/writes.cpp": "void f(int fd) { write(fd, \"x\", 1); WriteWhole(3, 0, 0); }\n",
}


def self_test():
    with tempfile.TemporaryDirectory(prefix="check-layers-") as root:
        for rel, text in list(SELF_TEST_KEPT.items()) + [(r, t) for r, (t, _) in SELF_TEST_BREAKS.items()]:
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        found = check(root)
    failures = []
    wanted = [(rel, words) for rel, (_, words) in SELF_TEST_BREAKS.items()]
    wanted += list(SELF_TEST_ALSO.items())
    for rel, words in wanted:
        if not any(line.startswith(rel + ":") and words in line for line in found):
            failures.append("%s: the break (%s) was not found" % (rel, words))
    for rel in SELF_TEST_KEPT:
        failures += ["%s: wrongly reported: %s" % (rel, line)
                     for line in found if line.startswith(rel + ":")]
    for line in failures:
        print("check_layers self-test: " + line)
    if not failures:
        print("check_layers self-test: %d breaks found, %d kept files passed"
              % (len(wanted), len(SELF_TEST_KEPT)))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print("usage: check_layers.py ROOT | --self-test", file=sys.stderr)
        return 2
    found = check(argv[1])
    for line in found:
        print(line)
    if not found:
        print("check_layers: every include points down and names its folder, resources/ "
              "only from the GUI, Windows only in platform files, platform headers only "
              "from their service, the core prints nothing, headers declare nothing "
              "defined above them")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
