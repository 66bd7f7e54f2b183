#!/usr/bin/env python3
"""crash_test.py: runs one zarn command under the recording shim and holds
every state a power cut could leave (crash_sim.py) to the promise of the
writing helper:
- at every crash point each output is the old file or the new one, whole
  (a folder: absent, as it was, or whole), never a mix, never empty;
- once the run has reported success, each output is the new one, whatever
  was lost;
- nothing else changes, except leftovers of the writing helper (see
  is_leftover) and what the command keeps outside the promise.
It first checks the record itself: every call kept must rebuild the folder
exactly as the run left it.

    crash_test.py --zarn ZARN --shim LIB --sample-maker MAKER [--writer W] COMMAND [--keep]

prints "COMMAND: N crash points, M states, promise held" (status 0) or the
states that broke it (status 1).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import crash_sim  # noqa: E402

LEFTOVER = ".zarn-part"
FOLDER_LOCK = ".zarn-lock"


class Case:
    def __init__(self, setup, args, outputs, folders=(), outside=None, promise=True, program="zarn"):
        self.setup = setup          # makes the folder's files before the run
        self.args = args            # of the program, run in the folder
        self.outputs = outputs      # files the promise covers
        self.folders = folders      # folders the promise covers, whole
        self.outside = outside      # paths the command writes outside the promise
        self.promise = promise      # False: only the record is checked
        self.program = program


def zarn(env, *args):
    done = subprocess.run([env.zarn] + list(args), cwd=env.work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise RuntimeError("the setup's zarn %s failed:\n%s" % (" ".join(args), done.stdout.decode()))


def sample(env):
    subprocess.run([env.sample_maker, os.path.join(env.work, "sample.wad")], check=True,
                   stdout=subprocess.DEVNULL)


def write(env, name, data):
    with open(os.path.join(env.work, name), "wb") as f:
        f.write(data)


def read(env, name):
    with open(os.path.join(env.work, name), "rb") as f:
        return f.read()


def wad_and_lump(env):
    sample(env)
    os.rename(os.path.join(env.work, "sample.wad"), os.path.join(env.work, "w.wad"))
    write(env, "a.lmp", bytes(range(256)) * 3)


def listed_lumps(env):
    sample(env)
    zarn(env, "break", "sample.wad")
    os.remove(os.path.join(env.work, "sample.wad"))


def listed_lumps_and_old_wad(env):
    listed_lumps(env)
    write(env, "WadRes/sample.wad", b"the old WAD\n")


def folder_and_old_wad(env):
    sample(env)
    zarn(env, "extract", "sample.wad", "x")
    os.remove(os.path.join(env.work, "sample.wad"))
    write(env, "out.wad", b"the old WAD\n")


def lump_files(env, *names):
    sample(env)
    zarn(env, "break", "sample.wad")
    for name in names:
        shutil.copy(os.path.join(env.work, "WadRes", name), os.path.join(env.work, name))
    shutil.rmtree(os.path.join(env.work, "WadRes"))
    os.remove(os.path.join(env.work, "sample.wad"))


def pcx_and_old_lump(env):
    lump_files(env, "BALLA0.ZLF", "TORCHA0.ZLF")
    zarn(env, "sprite2pcx", "BALLA0.ZLF")
    os.replace(os.path.join(env.work, "TORCHA0.ZLF"), os.path.join(env.work, "BALLA0.ZLF"))


def lump_and_old_pcx(env):
    lump_files(env, "BRICK1.ZLF")
    write(env, "BRICK1.PCX", b"the old picture\n" * 40)


def sample_and_old_list(env):
    sample(env)
    zarn(env, "break", "sample.wad")
    write(env, "WadRes/sample.lst", b"OLD.ZLF\r\n\r\n")


def sample_into_empty_folder(env):
    sample(env)
    os.mkdir(os.path.join(env.work, "out"))


def earlier_extract(env):
    """An earlier extract of the sample, and the sample changed since."""
    sample(env)
    zarn(env, "extract", "sample.wad", "out")
    zarn(env, "rm", "sample.wad", "INFO")


def old_files(env):
    write(env, "update.bin", b"0123456789" * 10)


def lump_files_outside(path):
    """Break's lump files and their folder, written in place."""
    return path == "WadRes" or (path.startswith("WadRes/") and path != "WadRes/sample.lst")


CASES = {
    "put": Case(wad_and_lump, ["put", "w.wad", "NEWA", "a.lmp"], ["w.wad"]),
    "put-replace": Case(wad_and_lump, ["put", "w.wad", "INFO", "a.lmp"], ["w.wad"]),
    "rm": Case(wad_and_lump, ["rm", "w.wad", "INFO"], ["w.wad"]),
    "make": Case(listed_lumps_and_old_wad, ["make", "WadRes/sample.lst"], ["WadRes/sample.wad"]),
    "build": Case(folder_and_old_wad, ["build", "x", "out.wad"], ["out.wad"]),
    "pcx2sprite": Case(pcx_and_old_lump, ["pcx2sprite", "--yes", "BALLA0.PCX"], ["BALLA0.ZLF"]),
    "sprite2pcx": Case(lump_and_old_pcx, ["sprite2pcx", "--yes", "BRICK1.ZLF"], ["BRICK1.PCX"]),
    "extract": Case(sample, ["extract", "sample.wad", "out"], [], folders=["out"]),
    "extract-into-empty": Case(sample_into_empty_folder, ["extract", "sample.wad", "out"], [], folders=["out"]),
    "extract-replace": Case(earlier_extract, ["extract", "--replace", "sample.wad", "out"], [], folders=["out"]),
    "break": Case(sample_and_old_list, ["break", "sample.wad"], ["WadRes/sample.lst"],
                  outside=lump_files_outside),
    "break-new": Case(sample, ["break", "sample.wad"], ["WadRes/sample.lst"], outside=lump_files_outside),
    "make-new": Case(listed_lumps, ["make", "WadRes/sample.lst"], ["WadRes/sample.wad"]),
    # The shim's own check: files written through streams (fopen, fdopen,
    # fprintf, fputc, fwrite) and plain calls are all in the record.
    "stdio": Case(old_files, [], ["streamed.txt", "fdopened.bin", "update.bin", "plain.bin"], promise=False,
                  program="writer"),
}


def is_leftover(path):
    """Names the writing helper leaves behind when stopped: the temporary
    name (NAME.zarn-part, a folder's DIR.zarn-part/), a replaced folder set
    aside (DIR.zarn-old/, which the next run puts right), and its own names
    beginning with .zarn- (a file's unique name before it takes the
    temporary one, a folder's lock file)."""
    return any(LEFTOVER in part or part.endswith(".zarn-old") or part.startswith(".zarn-")
               for part in path.split("/"))


def real_tree(folder):
    rootino, dirs, files = crash_sim.snapshot(folder)
    out = {}

    def walk(ino, prefix):
        for name, child in dirs[ino].items():
            if child in dirs:
                out[prefix + name] = crash_sim.DIR
                walk(child, prefix + name + "/")
            else:
                out[prefix + name] = files[child]
    walk(rootino, "")
    return out


def folder_view(tree, folder):
    if tree.get(folder) != crash_sim.DIR:
        return None
    prefix = folder + "/"
    # The lock file is a leftover only inside the temporary folder: one in
    # the folder itself would be left in the user's folder.
    return {p[len(prefix):]: v for p, v in tree.items()
            if p.startswith(prefix) and (not is_leftover(p) or p == prefix + FOLDER_LOCK)}


def describe(value, old, new):
    if value is None:
        return "missing"
    if value == new:
        return "the new one"
    if value == old:
        return "the old one"
    if value == crash_sim.DIR:
        return "a folder"
    if isinstance(value, dict) and FOLDER_LOCK in value:
        return "a folder holding the lock file " + FOLDER_LOCK
    if isinstance(value, dict):
        return "a folder holding %d of the %d new entries whole" % (
            sum(1 for p, v in value.items() if new and new.get(p) == v), len(new or {}))
    if value == b"":
        return "empty"
    return "a mix of %d bytes" % len(value)


class Checker:
    def __init__(self, case, before, after):
        self.case = case
        self.before, self.after = before, after
        self.old = {o: before.get(o) for o in case.outputs}
        self.new = {o: after.get(o) for o in case.outputs}
        self.oldf = {f: folder_view(before, f) for f in case.folders}
        self.newf = {f: folder_view(after, f) for f in case.folders}

    def covered(self, path):
        if is_leftover(path) or path in self.case.outputs:
            return True
        if any(path == f or path.startswith(f + "/") for f in self.case.folders):
            return True
        return bool(self.case.outside and self.case.outside(path))

    def problems(self, tree, final):
        """What in tree breaks the promise; final: the run had reported
        success."""
        found = []
        for o in self.case.outputs:
            v = tree.get(o)
            allowed = [self.new[o]] if final else [self.old[o], self.new[o]]
            if v not in allowed:
                found.append("%s is %s" % (o, describe(v, self.old[o], self.new[o])))
        for f in self.case.folders:
            v = folder_view(tree, f)
            allowed = [self.newf[f]] if final else [None, self.oldf[f], self.newf[f]]
            if v not in allowed:
                found.append("%s is %s" % (f + "/", describe(v, self.oldf[f], self.newf[f])))
        for path in sorted(set(tree) | set(self.before)):
            if not self.covered(path) and tree.get(path) != self.before.get(path):
                found.append("%s changed, though the run does not write it (%s)" %
                             (path, describe(tree.get(path), self.before.get(path), None)))
        return found


def shim_environment(env, root):
    """The environment of a run under the shim, watching root."""
    runenv = dict(os.environ, LD_PRELOAD=env.shim, CRASH_SHIM_ROOT=root)
    # A sanitized program takes a preloaded library before its runtime.
    asan = os.environ.get("ASAN_OPTIONS")
    runenv["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return runenv


def check_kills(name, env):
    """The shim's two kills, on the writer's first file: after its 1000th
    byte, in the middle of the stream's first write; and in place of the
    second call (that write), leaving the file created and empty."""
    for variable, value, left in (("CRASH_SHIM_KILL_AFTER_BYTES", "1000", 1000), ("CRASH_SHIM_KILL_AT_CALL", "2", 0)):
        work = os.path.join(env.base, variable)
        os.makedirs(work)
        runenv = shim_environment(env, work)
        runenv[variable] = value
        done = subprocess.run([env.writer, work], env=runenv)
        size = os.path.getsize(os.path.join(work, "streamed.txt"))
        if done.returncode != -9 or size != left or len(os.listdir(work)) != 1:
            print("%s: with %s=%s the writer ended with %d, leaving %d bytes and %s" %
                  (name, variable, value, done.returncode, size, sorted(os.listdir(work))))
            return 1
        print("%s: killed by %s=%s, %d bytes written" % (name, variable, value, size))
    return 0


def run_case(name, case, env):
    os.makedirs(env.work)
    case.setup(env)
    snap = crash_sim.snapshot(env.work)
    before = real_tree(env.work)
    log = os.path.join(env.base, "record")
    runenv = shim_environment(env, env.work)
    runenv["CRASH_SHIM_LOG"] = log
    argv = [env.zarn] + case.args if case.program == "zarn" else [env.writer, env.work]
    done = subprocess.run(argv, cwd=env.work, env=runenv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        print("%s: the run failed with status %d:\n%s%s" % (name, done.returncode, done.stdout.decode(),
                                                             done.stderr.decode()))
        return 1
    after = real_tree(env.work)
    if not os.path.exists(log):
        print("%s: nothing recorded (the shim was not loaded):\n%s" % (name, done.stderr.decode()))
        return 1
    record = crash_sim.Record(log, snap)
    n = len(record.events)
    rebuilt = record.tree(n, {i for i, e in enumerate(record.events) if e.get("meta")}, "all")
    if rebuilt != after:
        differ = sorted(p for p in set(rebuilt) | set(after) if rebuilt.get(p) != after.get(p))
        print("%s: the record does not rebuild what the run left: %s" % (name, ", ".join(differ[:8])))
        return 1
    if not case.promise:
        writes = sum(1 for e in record.events if e["op"] == "write")
        print("%s: %d calls recorded, %d writes, the folder rebuilt from them" % (name, n, writes))
        return check_kills(name, env)
    checker = Checker(case, before, after)
    states = 0
    broken = []
    for k in range(n + 1):
        seen = set()
        for label, tree in record.states(k):
            key = tuple(sorted((p, v if isinstance(v, bytes) else b"/") for p, v in tree.items()))
            if key in seen:
                continue
            seen.add(key)
            states += 1
            for problem in checker.problems(tree, final=(k == n)):
                broken.append((k, label, problem))
    if not broken:
        print("%s: %d crash points, %d states, promise held" % (name, n + 1, states))
        return 0
    failing = len({(k, label) for k, label, _ in broken})
    print("%s: %d crash points, %d states, promise broken in %d states" % (name, n + 1, states, failing))
    final = len({label for k, label, _ in broken if k == n})
    print("  %d of them after the run had reported success" % final)
    shown = []
    # The states after success first: there the promise is the whole file.
    for k, label, problem in sorted(broken, key=lambda b: (b[0] != n, b[0])):
        if (label, problem) not in [(l, p) for _, l, p in shown]:
            shown.append((k, label, problem))
    for k, label, problem in shown[:12]:
        after_call = record.events[k - 1]["op"] if k else "the start"
        print("  crash after call %d of %d (%s), state '%s': %s" % (k, n, after_call, label, problem))
    if len(shown) > 12:
        print("  ... and %d more" % (len(shown) - 12))
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zarn", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--sample-maker", required=True)
    parser.add_argument("--writer")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder and the record")
    parser.add_argument("command", choices=sorted(CASES))
    options = parser.parse_args()
    base = tempfile.mkdtemp(prefix="crash-")
    options.base = os.path.realpath(base)
    options.work = os.path.join(options.base, "work")
    for name in ("zarn", "shim", "sample_maker", "writer"):
        if getattr(options, name):
            setattr(options, name, os.path.abspath(getattr(options, name)))
    try:
        status = run_case(options.command, CASES[options.command], options)
    finally:
        if options.keep:
            print("kept:", base)
        else:
            shutil.rmtree(base, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
