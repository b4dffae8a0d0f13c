#!/usr/bin/env python3
"""Where the allocations of some frames come from: runs the app under gdb, with a breakpoint on the
engine's counting allocator switched on only during the frames asked for, and prints each distinct
call stack (its first engine frames) with how many allocations it made, most first.

    tools/frame-stats/alloc_stacks.py --frames 3,875 -- build/app/bullion-dash --headless \\
        --scenario run.jsonl --stats stats.csv --store /tmp/x/store.db --set accept=1 --set Level=19

Frames are counted as the --stats file numbers them, so the app must be given --stats (the rows it
writes mark the frames). Build with debug information (the default RelWithDebInfo). Slow: a few
milliseconds per allocation recorded, nothing for the frames in between."""
import argparse
import collections
import os
import subprocess
import sys

try:
    import gdb  # present only inside gdb
except ImportError:
    gdb = None


def run_under_gdb():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--frames", required=True, help="frame numbers, comma-separated")
    ap.add_argument("--depth", type=int, default=5, help="engine frames kept per stack")
    ap.add_argument("app", nargs=argparse.REMAINDER, help="-- then the app and its arguments")
    a = ap.parse_args()
    app = a.app[1:] if a.app[:1] == ["--"] else a.app
    if not app:
        ap.error("give the app to run after --")
    env = dict(os.environ, BD_ALLOC_FRAMES=a.frames, BD_ALLOC_DEPTH=str(a.depth))
    command = ["gdb", "-batch", "-nx", "-x", os.path.abspath(__file__), "--args"] + app
    sys.exit(subprocess.run(command, env=env).returncode)


def record_in_gdb():
    frames = {int(f) for f in os.environ["BD_ALLOC_FRAMES"].split(",") if f}
    depth = int(os.environ.get("BD_ALLOC_DEPTH", "5"))
    gdb.execute("set pagination off")
    stacks = collections.Counter()
    rows = {"written": 0}

    def engine_frames():
        names = []
        f = gdb.newest_frame()
        walked = 0
        while f is not None and len(names) < depth and walked < 100:
            name = f.name() or "?"
            if name.startswith("bd::") or name.startswith("bt"):
                sal = f.find_sal()
                if sal.symtab:
                    name += " @%s:%d" % (os.path.basename(sal.symtab.filename), sal.line)
                names.append(name)
            f = f.older()
            walked += 1
        return tuple(names)

    class Allocation(gdb.Breakpoint):
        def stop(self):
            stacks[(rows["written"], engine_frames())] += 1
            return False

    # The counting allocator's own functions, not the C library's of the same name.
    counted = [Allocation("allocations.cpp:" + name, internal=True) for name in ("malloc", "calloc", "realloc", "memalign", "aligned_alloc", "posix_memalign")]

    def watch(frame):
        for b in counted:
            b.enabled = frame in frames

    class Row(gdb.Breakpoint):
        def stop(self):
            rows["written"] += 1  # the frame now starting is numbered as the rows written so far
            watch(rows["written"])
            return False

    Row("bd::FrameStatsFile::writeRow", internal=True)
    watch(0)
    gdb.execute("run")
    totals = collections.Counter()
    for (frame, _), n in stacks.items():
        totals[frame] += n
    print("allocations per frame: " + ", ".join("%d: %d" % (f, totals[f]) for f in sorted(frames)))
    for (frame, stack), n in sorted(stacks.items(), key=lambda kv: (-kv[1], kv[0][0])):
        print("%d in frame %d" % (n, frame))
        for name in stack:
            print("    " + name)


if __name__ == "__main__":
    if gdb is None:
        run_under_gdb()
    else:
        record_in_gdb()
