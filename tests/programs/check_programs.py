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


def sysv(nm, program, demangle):
    """The rows of nm's System V form: (name, class, section)."""
    args = [nm, "--defined-only", "-f", "sysv"] + (["-C"] if demangle else []) + [program]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        fields = line.split("|")
        if len(fields) < 7:
            continue
        # A demangled name may hold '|' (operator|): the last six fields are nm's own.
        name = "|".join(fields[:-6]).strip()
        rows.append((name, fields[-5].strip(), fields[-1].strip()))
    return [r for r in rows if r[0] and r[0] != "Name"]


def symbols(nm, program):
    """(class, section, name as written, demangled name) of each defined symbol."""
    raw = sysv(nm, program, False)
    shown = sysv(nm, program, True)
    return [(kind, section, written, demangled)
            for (written, kind, section), (demangled, _, _) in zip(raw, shown)]


def writable(kind, section):
    """Data a program may change: in .data or .bss (not the loader's
    read-only relocations), common, or thread-local."""
    if kind not in WRITABLE:
        return False
    if section.startswith(".data.rel.ro"):
        return False
    return section.startswith((".data", ".bss", ".tdata", ".tbss")) or section in ("*COM*", "COMMON")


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
    for _, _, written, demangled in found:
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
    for kind, section, written, demangled in found:
        if writable(kind, section) and is_ours(written, demangled, pe):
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
