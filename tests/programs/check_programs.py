#!/usr/bin/env python3
"""What the built programs hold, read from their symbols and bytes.

zarn is given its files on the command line: it holds none of the menu rows
that choose a file, none of the open-file dialogs' titles, and no writable
global that another file could reach (every program-wide name is private
to its file). zarntool.exe holds the rows and the titles, which shows that
the looking finds them where they are.

usage: check_programs.py NM --without-menu PROGRAM... [--with-menu PROGRAM...]
"""
import subprocess
import sys

MENU_ROWS = ["BreakWad", "MakeWad", "ConvertSpriteToPcx", "ConvertPcxToSprite", "ChooseViewerWad"]
DIALOG_TITLES = [
    "Open IWAD for breaking to ZLF files",
    "Open Wad List for making IWAD",
    "Open Zarn Sprite for converting to PCX",
    "Open PCX for converting to ZarnSprite",
    "Open Wad for  SFX view",
]
# Writable data: .bss, .data, common, small data, unique and weak objects.
WRITABLE = set("BDCGSuV")
# The runtime's and the linker's own, which no file of ours defines.
RUNTIME_PREFIXES = ("std::", "__gnu_cxx::", "__cxxabiv1::", "guard variable for std::")
# A class's tables are written once, by the loader: no program state.
TABLE_PREFIXES = ("vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ",
                  "construction vtable for ")
RUNTIME_NAMES = {"hmod_libgcc"}


def symbols(nm, program):
    """(type, name as written, demangled name) of each defined symbol."""
    out = subprocess.run([nm, "--defined-only", "-C", program], capture_output=True, text=True,
                         check=True).stdout
    raw = subprocess.run([nm, "--defined-only", program], capture_output=True, text=True,
                         check=True).stdout
    found = []
    for shown, written in zip(out.splitlines(), raw.splitlines()):
        parts = written.split(None, 2)
        shownparts = shown.split(None, 2)
        if len(parts) < 3 or len(shownparts) < 3:
            continue
        found.append((parts[1], parts[2], shownparts[2]))
    return found


def plain(name, pe):
    """The name as the source wrote it: 32-bit PE symbols carry one '_' more."""
    return name[1:] if pe and name.startswith("_") else name


def is_ours(written, demangled, pe):
    name = plain(written, pe)
    if "@" in name or name in RUNTIME_NAMES or name.startswith("DW.ref."):
        return False
    if demangled.startswith(TABLE_PREFIXES):
        return False
    if name.startswith("_Z"):
        return not demangled.startswith(RUNTIME_PREFIXES)
    # Reserved names (_X, __x) are the toolchain's.
    return not name.startswith("_") and not name.startswith(".")


def menu_symbols(found, pe):
    rows = []
    for _, written, demangled in found:
        base = demangled.split("(")[0]
        if base in MENU_ROWS or plain(written, pe) in MENU_ROWS:
            rows.append(demangled)
    return rows


def check(nm, program, withmenu):
    problems = []
    pe = program.lower().endswith(".exe")
    found = symbols(nm, program)
    data = open(program, "rb").read()
    rows = menu_symbols(found, pe)
    titles = [t for t in DIALOG_TITLES if t.encode() in data]
    if withmenu:
        if sorted(set(r.split("(")[0] for r in rows)) != sorted(MENU_ROWS):
            problems.append("%s: the menu rows are not all found: %s" % (program, rows))
        if len(titles) != len(DIALOG_TITLES):
            problems.append("%s: not every dialog title is found: %s" % (program, titles))
        return problems
    for r in rows:
        problems.append("%s: holds the menu row %s" % (program, r))
    for t in titles:
        problems.append("%s: holds the dialog title '%s'" % (program, t))
    for kind, written, demangled in found:
        if kind in WRITABLE and is_ours(written, demangled, pe):
            problems.append("%s: a writable global other files reach: %s (%s)" % (program, demangled, kind))
    return problems


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    nm = argv[1]
    mode = None
    problems = []
    checked = 0
    for arg in argv[2:]:
        if arg in ("--without-menu", "--with-menu"):
            mode = arg
            continue
        problems += check(nm, arg, mode == "--with-menu")
        checked += 1
    for p in problems:
        print(p)
    print("%d programs checked, %d problems" % (checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
