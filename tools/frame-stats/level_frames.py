#!/usr/bin/env python3
"""Plays a whole level headless, its good line and a careless run that crashes, and sums up every
frame after the level's build: the share of frames that allocated nothing, the frames that
allocated more than 64 times, and the frame time (median over the runs of each frame's p50/p99).

    tools/frame-stats/level_frames.py --app build/app/bullion-dash --level 20 --runs 3

The allocation counts are the same on every run; the times are not, so runs are interleaved
(good, careless, good, ...) and each figure is given as a median with its range."""
import argparse
import csv
import os
import statistics
import subprocess
import sys
import tempfile

from summarise import percentile

HERE = os.path.dirname(os.path.abspath(__file__))
GOOD_RUN = os.path.join(HERE, "..", "level-gen", "good_run.py")
FIRST_FRAME = 3  # frame 2 builds the level
ALLOCATION_BUDGET = 64
CARELESS_SECONDS = 25  # long enough for the runner to reach its crash


def play(app, level, scenario, seconds, folder, tag):
    stats = os.path.join(folder, tag + ".csv")
    command = [app, "--headless", "--set", "accept=1", "--set", "Level=%d" % (level - 1), "--scenario", scenario,
               "--stats", stats, "--store", os.path.join(folder, tag + ".db")]
    if seconds:
        command += ["--seconds", str(seconds)]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(stats, newline="") as f:
        return [r for r in csv.DictReader(f) if int(r["frame"]) >= FIRST_FRAME]


def summary(rows):
    allocs = [int(r["allocs"]) for r in rows]
    times = sorted(float(r["update_us"]) for r in rows)
    return {
        "frames": len(rows),
        "free": sum(1 for a in allocs if a == 0) / len(rows) * 100,
        "over": [(int(r["frame"]), int(r["allocs"])) for r in rows if int(r["allocs"]) > ALLOCATION_BUDGET],
        "p50": percentile(times, 50),
        "p99": percentile(times, 99),
    }


def spread(values):
    return "%.1f [%.1f..%.1f]" % (statistics.median(values), min(values), max(values))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--app", required=True)
    ap.add_argument("--level", type=int, default=20)
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="bd-level-frames-") as folder:
        scenarios = {}
        for kind, flags in (("good", []), ("careless", ["--careless"])):
            scenarios[kind] = os.path.join(folder, kind + ".jsonl")
            subprocess.run([sys.executable, GOOD_RUN, "--level", str(args.level), "--out", scenarios[kind]] + flags, check=True,
                           stdout=subprocess.DEVNULL)
        results = {"good": [], "careless": []}
        for run in range(args.runs):
            for kind in results:
                seconds = CARELESS_SECONDS if kind == "careless" else None
                results[kind].append(summary(play(args.app, args.level, scenarios[kind], seconds, folder, "%s-%d" % (kind, run))))
    for kind, runs in results.items():
        first = runs[0]
        over = ", ".join("%d: %d" % o for o in first["over"]) or "none"
        print("level %d, %s: %d frames after the build, %.2f%% allocated nothing; over %d allocations: %s" %
              (args.level, kind, first["frames"], first["free"], ALLOCATION_BUDGET, over))
        print("  update_us p50 %s, p99 %s (median [range] of %d runs)" %
              (spread([r["p50"] for r in runs]), spread([r["p99"] for r in runs]), len(runs)))


if __name__ == "__main__":
    main()
