#!/usr/bin/env python3
"""Summarises a --stats file: p50/p90/p99 and the largest value of each cost, and the share of
frames that allocated nothing.

    tools/frame-stats/summarise.py stats.csv            # every frame after the start-up row
    tools/frame-stats/summarise.py stats.csv --from 3   # from frame 3 on (after a level build)
"""
import argparse
import csv
import math
import sys

COLUMNS = ["update_us", "physics_us", "render_us", "allocs", "draw_calls"]


def percentile(sorted_values, p):
    """The nearest-rank percentile: the smallest value with at least p% of the values at or below it."""
    rank = max(1, math.ceil(p / 100 * len(sorted_values)))
    return sorted_values[rank - 1]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("file", help="a CSV written by --stats")
    parser.add_argument("--from", dest="first", type=int, default=1, help="first frame to count (default 1: all but the start-up row)")
    parser.add_argument("--to", dest="last", type=int, default=None, help="last frame to count")
    args = parser.parse_args()

    with open(args.file, newline="") as f:
        rows = list(csv.DictReader(f))
    if not rows or any(c not in rows[0] for c in ["frame"] + COLUMNS):
        sys.exit(f"{args.file}: not a --stats file (header frame,t,{','.join(COLUMNS)})")
    startup = next((r for r in rows if int(r["frame"]) == 0), None)
    frames = [r for r in rows if int(r["frame"]) >= max(1, args.first) and (args.last is None or int(r["frame"]) <= args.last)]
    if startup:
        print(f"start-up: {float(startup['update_us']) / 1000:.1f} ms to the end of the first frame, {startup['allocs']} allocations before it")
    if not frames:
        sys.exit("no frames in that range")
    print(f"frames {frames[0]['frame']}..{frames[-1]['frame']} ({len(frames)})")
    print(f"{'':12}{'p50':>10}{'p90':>10}{'p99':>10}{'max':>10}")
    for column in COLUMNS:
        values = sorted(float(r[column]) for r in frames)
        cells = [percentile(values, p) for p in (50, 90, 99)] + [values[-1]]
        print(f"{column:12}" + "".join(f"{v:10.1f}" for v in cells))
    free = sum(1 for r in frames if int(r["allocs"]) == 0)
    worst = max(frames, key=lambda r: int(r["allocs"]))
    print(f"allocation-free frames: {100 * free / len(frames):.2f}% ({free} of {len(frames)}); most allocations: {worst['allocs']} in frame {worst['frame']}")


if __name__ == "__main__":
    main()
