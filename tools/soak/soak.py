#!/usr/bin/env python3
"""Soak: plays N levels back to back in one headless game and prints its memory as it goes.

Each level is won on the stairs, its reward claimed (the video closed), then skipped and the next
one built, as a player who plays for hours would. The game's trace comes back through a pipe; a
marker step every --every levels makes this script read the process's resident memory then.

  tools/soak/soak.py [--levels 534] [--every 100] [--app build/app/bullion-dash]

Memory must stay flat: the last reading may not be more than --allow MB above the first one taken
after the warm-up (the first marker), or the script exits 1.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

# Seconds of the run at which each step of a level happens, from the level's start.
LEVEL_STEPS = [
    (0.5, {"do": "call", "component": "GameManager", "op": "TapFunction"}),
    (1.0, {"do": "call", "component": "Player", "op": "MoveOn_stairs"}),
    (11.0, {"do": "press", "object": "WinClaim_Btn"}),
    (12.0, {"do": "ad", "event": "close"}),
    (13.0, {"do": "call", "component": "GameManager", "op": "SkipLevel"}),
    (14.0, {"do": "call", "component": "GameManager", "op": "NextLevel"}),
]
LEVEL_SECONDS = 15.0
START_SECONDS = 4.0  # the splash after the stored consent


def marker(level):
    return "soak-level-%d" % level


def write_scenario(path, levels, every):
    with open(path, "w") as f:
        for level in range(levels):
            start = START_SECONDS + level * LEVEL_SECONDS
            for at, step in LEVEL_STEPS:
                f.write(json.dumps(dict(step, at=round(start + at, 3))) + "\n")
            if (level + 1) % every == 0:
                f.write(json.dumps({"at": round(start + LEVEL_SECONDS - 0.5, 3), "do": "dump", "object": marker(level + 1)}) + "\n")


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--levels", type=int, default=534)
    parser.add_argument("--every", type=int, default=100)
    parser.add_argument("--allow", type=float, default=1.0, help="MB the memory may grow after the warm-up")
    parser.add_argument("--app", default=os.path.join(here, "..", "..", "build", "app", "bullion-dash"))
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="bd-soak-") as scratch:
        scenario = os.path.join(scratch, "soak.jsonl")
        write_scenario(scenario, args.levels, args.every)
        command = [args.app, "--headless", "--scenario", scenario, "--trace", "/dev/stdout", "--store",
                   os.path.join(scratch, "prefs.db"), "--set", "accept=1"]
        game = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1 << 16)
        readings = []
        markers = {'"object":"%s"' % marker(level): level for level in range(args.every, args.levels + 1, args.every)}
        for line in game.stdout:
            if '"kind":"dump"' not in line:
                continue
            for text, level in markers.items():
                if text in line:
                    readings.append((level, resident_mb(game.pid)))
                    print("level %5d: %7.1f MB" % readings[-1], flush=True)
        code = game.wait()
    if code != 0:
        print("soak: the game exited with %d" % code, file=sys.stderr)
        return 1
    if len(readings) < 2:
        print("soak: too few readings to judge (run more levels than --every twice)", file=sys.stderr)
        return 1
    growth = readings[-1][1] - readings[0][1]
    print("soak: %+.1f MB from level %d to level %d" % (growth, readings[0][0], readings[-1][0]))
    return 1 if growth > args.allow else 0


if __name__ == "__main__":
    sys.exit(main())
