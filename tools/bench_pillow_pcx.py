#!/usr/bin/python3
"""Times Pillow opening and saving the PCX files that picture_bench left.

  bench_pillow_pcx.py FOLDER
Prints the time per picture for open+load, and for open+load+save as PCX.
"""
import glob
import io
import os
import sys
import time

from PIL import Image


def main(folder):
    paths = sorted(glob.glob(os.path.join(folder, "*.PCX")))
    if not paths:
        print("no PCX files in %s" % folder)
        return 1
    datas = [open(p, "rb").read() for p in paths]
    start = time.perf_counter()
    for p in paths:
        with Image.open(p) as im:
            im.load()
    opened = time.perf_counter() - start
    start = time.perf_counter()
    for i, p in enumerate(paths):
        with Image.open(p) as im:
            im.save(os.path.join(folder, "pillow-%04d.pcx" % i), "PCX")
    saved = time.perf_counter() - start
    n = len(paths)
    print("Pillow %s: %d PCX files" % (Image.__version__, n))
    print("  open + load       %8.1f us per picture" % (opened / n * 1e6))
    print("  open + save PCX   %8.1f us per picture" % (saved / n * 1e6))
    del datas
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "picture-bench-data"))
