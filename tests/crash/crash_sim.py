"""crash_sim.py: the disk as a power cut could leave it, rebuilt from a
snapshot of a folder taken before a run and the record crash_shim.c made
of the run's calls.

The model of the disk (simple, and strict where file systems differ):
- A file's data (its writes and truncations) reaches the disk only when the
  file is flushed (fsync or fdatasync of any of its handles, or a sync of
  everything): a crash keeps, of each file, what it held at its last flush
  and may lose everything written since. A write may also be torn: only its
  first half reached the disk.
- A change of names (a creation, mkdir, rename or exchange, unlink, rmdir,
  link) is durable only once every folder it touches has been flushed
  after it (fsync of the folder's own handle, or a sync of everything);
  flushing a file does not make its name durable. Until then each such change may be
  kept or lost, on its own: a change whose prerequisites were lost (a
  rename of a file whose creation was lost) is lost with them.
- Files and folders are their inodes: a name leads to an inode, whose data
  is decided by the flushes of that inode, whatever its name.
Not modelled: file modes, times and sizes apart from the data, links to
files, a write reordered within itself other than the torn half, and file
systems that lose data that was flushed.

For each crash point (after the first k recorded calls, k from 0 to all of
them) these states are built:
- dropped: every unflushed data and name change lost;
- kept: everything reached the disk (as after a kill);
- torn: everything reached the disk but the last unflushed write, of which
  only the first half did;
- for each unflushed name change, in order: the unflushed name changes up
  to it kept, all unflushed data lost;
- for each unflushed name change: that one lost, everything else kept.
"""

import os

DIR = "dir"


def snapshot(folder):
    """The folder's tree as inodes: (root inode, {dir ino: {name: ino}},
    {file ino: bytes})."""
    folder = os.path.realpath(folder)
    dirs, files = {}, {}

    def walk(path, ino):
        entries = {}
        dirs[ino] = entries
        with os.scandir(path) as items:
            for item in items:
                st = item.stat(follow_symlinks=False)
                if item.is_dir(follow_symlinks=False):
                    walk(item.path, st.st_ino)
                elif item.is_file(follow_symlinks=False):
                    if st.st_ino not in files:
                        with open(item.path, "rb") as f:
                            files[st.st_ino] = f.read()
                else:
                    continue
                entries[item.name] = st.st_ino

    rootino = os.stat(folder).st_ino
    walk(folder, rootino)
    return rootino, dirs, files


def unquote(name):
    out = bytearray()
    i = 0
    raw = name.encode()
    while i < len(raw):
        if raw[i:i + 1] == b"%":
            out.append(int(raw[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(raw[i])
            i += 1
    return out.decode("utf-8", "surrogateescape")


class Record:
    """The recorded calls, each inode given an object of its own (an inode
    number freed and used again names a new object)."""

    def __init__(self, logpath, snap):
        self.rootino, self.dirs0, self.files0 = snap
        with open(logpath + ".data", "rb") if os.path.exists(logpath + ".data") else open(os.devnull, "rb") as f:
            self.data = f.read()
        self.current = {ino: ("s", ino) for ino in list(self.dirs0) + list(self.files0)}
        self.serial = 0
        self._flushcache, self._syncalls, self._limits = None, [], {}
        self.events = []
        with open(logpath) as f:
            for line in f:
                self.events.append(self._parse(line.split()))

    def _obj(self, ino):
        ino = int(ino)
        if ino not in self.current:
            self.current[ino] = ("s", ino)
        return self.current[ino]

    def _new(self, ino):
        self.serial += 1
        self.current[int(ino)] = ("n", self.serial)
        return self.current[int(ino)]

    def _parse(self, f):
        op = f[0]
        if op == "create":
            return {"op": op, "meta": True, "obj": self._new(f[1]), "dirs": [self._obj(f[2])],
                    "at": (self._obj(f[2]), unquote(f[3]))}
        if op == "mkdir":
            return {"op": op, "meta": True, "obj": self._new(f[1]), "dirs": [self._obj(f[2])],
                    "at": (self._obj(f[2]), unquote(f[3]))}
        if op == "trunc":
            return {"op": op, "obj": self._obj(f[1]), "length": int(f[2])}
        if op == "write":
            off, length, at = int(f[2]), int(f[3]), int(f[4])
            return {"op": op, "obj": self._obj(f[1]), "offset": off, "bytes": self.data[at:at + length]}
        if op == "fsync":
            return {"op": op, "obj": self._obj(f[1])}
        if op == "syncall":
            return {"op": op}
        if op in ("rename", "exchange"):
            a, b = self._obj(f[1]), self._obj(f[3])
            return {"op": op, "meta": True, "dirs": [a, b], "from": (a, unquote(f[2])), "at": (b, unquote(f[4]))}
        if op in ("unlink", "rmdir"):
            return {"op": op, "meta": True, "dirs": [self._obj(f[1])], "at": (self._obj(f[1]), unquote(f[2]))}
        if op == "link":
            return {"op": op, "meta": True, "obj": self._obj(f[1]), "dirs": [self._obj(f[2])],
                    "at": (self._obj(f[2]), unquote(f[3]))}
        raise ValueError("unknown call in the record: " + " ".join(f))

    # --- what is durable at a crash point -------------------------------

    def _flushes(self, obj):
        """The indices of the calls that flush obj, in order."""
        if self._flushcache is None:
            self._flushcache = {}
            for i, e in enumerate(self.events):
                if e["op"] == "syncall":
                    self._syncalls.append(i)
                elif e["op"] == "fsync":
                    self._flushcache.setdefault(e["obj"], []).append(i)
        return sorted(self._flushcache.get(obj, []) + self._syncalls)

    def flush_limit(self, obj, k):
        """Data changes of obj before this index were flushed by the crash
        point k."""
        if obj not in self._limits:
            self._limits[obj] = self._flushes(obj)
        before = [j for j in self._limits[obj] if j < k]
        return before[-1] if before else 0

    def meta_durable(self, i, k):
        """Whether the name change i was made durable by crash point k."""
        for d in self.events[i]["dirs"]:
            if d not in self._limits:
                self._limits[d] = self._flushes(d)
            if not any(i < j < k for j in self._limits[d]):
                return False
        return True

    # --- a state of the disk --------------------------------------------

    def content(self, obj, limit, torn=None):
        data = bytearray(self.files0.get(obj[1], b"") if obj[0] == "s" else b"")
        for i in range(limit):
            e = self.events[i]
            if e.get("obj") != obj or e["op"] not in ("write", "trunc", "create"):
                continue
            if e["op"] == "create":
                data = bytearray()
            elif e["op"] == "trunc":
                del data[e["length"]:]
                data.extend(b"\0" * (e["length"] - len(data)))
            else:
                piece = e["bytes"][:len(e["bytes"]) // 2] if i == torn else e["bytes"]
                end = e["offset"] + len(piece)
                if len(data) < e["offset"]:
                    data.extend(b"\0" * (e["offset"] - len(data)))
                data[e["offset"]:end] = piece
        return bytes(data)

    def tree(self, k, metaset, datamode, torn=None):
        """{relative path: bytes, or DIR for a folder} of the disk with the
        name changes of metaset and the data of datamode at crash point k."""
        dirs = {("s", d): {n: ("s", ino) for n, ino in entries.items()} for d, entries in self.dirs0.items()}
        for i in sorted(metaset):
            e = self.events[i]
            pobj, name = e["at"]
            if e["op"] in ("create", "link"):
                if pobj in dirs:
                    dirs[pobj][name] = e["obj"]
            elif e["op"] == "mkdir":
                if pobj in dirs:
                    dirs.setdefault(e["obj"], {})
                    dirs[pobj][name] = e["obj"]
            elif e["op"] == "rename":
                spobj, sname = e["from"]
                if spobj in dirs and sname in dirs[spobj] and pobj in dirs:
                    dirs[pobj][name] = dirs[spobj].pop(sname)
            elif e["op"] == "exchange":
                spobj, sname = e["from"]
                if spobj in dirs and sname in dirs[spobj] and pobj in dirs and name in dirs[pobj]:
                    dirs[spobj][sname], dirs[pobj][name] = dirs[pobj][name], dirs[spobj][sname]
            else:
                if pobj in dirs:
                    dirs[pobj].pop(name, None)
        out = {}
        cache = {}

        def data_of(obj):
            if obj not in cache:
                if datamode == "all":
                    cache[obj] = self.content(obj, k)
                elif datamode == "torn":
                    cache[obj] = self.content(obj, k, torn)
                else:
                    cache[obj] = self.content(obj, self.flush_limit(obj, k))
            return cache[obj]

        def walk(dobj, prefix, seen):
            for name, obj in dirs[dobj].items():
                path = prefix + name
                if obj in dirs:
                    if obj in seen:
                        continue
                    out[path] = DIR
                    walk(obj, path + "/", seen | {obj})
                else:
                    out[path] = data_of(obj)

        walk(("s", self.rootino), "", {("s", self.rootino)})
        return out

    def states(self, k):
        """(name, tree) of every state built at crash point k."""
        meta = [i for i in range(k) if self.events[i].get("meta")]
        durable = {i for i in meta if self.meta_durable(i, k)}
        pending = [i for i in meta if i not in durable]
        allmeta = set(meta)
        yield "dropped", self.tree(k, durable, "durable")
        yield "kept", self.tree(k, allmeta, "all")
        writes = [i for i in range(k) if self.events[i]["op"] == "write" and
                  self.flush_limit(self.events[i]["obj"], k) <= i]
        if writes:
            yield "torn", self.tree(k, allmeta, "torn", writes[-1])
        for n, p in enumerate(pending):
            yield ("names kept up to call %d (%s), data dropped" % (p + 1, self.events[p]["op"]),
                   self.tree(k, durable | set(pending[:n + 1]), "durable"))
        for p in pending:
            yield ("call %d (%s) lost" % (p + 1, self.events[p]["op"]), self.tree(k, allmeta - {p}, "all"))
