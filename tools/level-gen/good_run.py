#!/usr/bin/env python3
"""Plans a good run through a level (every bar it can reach and every good gate, no hazard) and
writes it as a headless scenario of finger drags; also writes the end-to-end play scenarios.

    python3 tools/level-gen/good_run.py --level 4 --out run.jsonl     one level's good run
    python3 tools/level-gen/good_run.py --careless --level 4 ...      the tap and no steering
    python3 tools/level-gen/good_run.py --scenarios                   rewrites tests/e2e/scenarios/play_*.jsonl

Run the scenarios again after a change to the levels: their drags follow the layout."""
import argparse
import json
import os

import levels
import planner

# The steering finger: a drag of one pixel slides the body 0.015 units.
PIXELS_PER_UNIT = 1 / 0.015

# The start screen's splash ends at 3.03 s; the tap's release starts the run.
TAP_DOWN, TAP_UP = 3.4, 3.5
FINGER = (540, 1500)          # where the steering finger rests: the road, below every button
FRAME = 1 / 60

SCENARIOS_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e", "scenarios"))


def plan(level, gold_until=None):
    """The good line through the level: (gain, [(distance, x)]), see planner.best_line."""
    _, _, layout = levels.build(level)
    try:
        return planner.best_line(layout.placed, gold_until)
    except ValueError as e:
        raise SystemExit("level %d: %s" % (level, e))


def at(t):
    return round(t, 4)


def tap(t_down, t_up):
    return [{"at": at(t_down), "do": "down", "x": FINGER[0], "y": FINGER[1]}, {"at": at(t_up), "do": "up"}]


def steering(level, careless=False, gold_until=None):
    """The tap that starts the run, then the finger down on the road sliding the body from line to line."""
    speed = levels.row(level)["speed"]
    steps = [{"at": TAP_DOWN, "do": "down", "x": 540, "y": 1200}, {"at": TAP_UP, "do": "up"}]
    if careless:
        return steps
    _, slides = plan(level, gold_until)
    steps.append({"at": at(TAP_UP + 0.1), "do": "down", "x": FINGER[0], "y": FINGER[1]})
    x = 0.0
    for distance, target in slides:
        t = time_at(level, distance)
        # A quick flick over three frames.
        for i in range(3):
            steps.append({"at": at(t + i * FRAME), "do": "move", "dx": round((target - x) * PIXELS_PER_UNIT / 3, 3)})
        x = target
    steps.append({"at": at(run_seconds(level) - 0.5), "do": "up"})
    return steps


def time_at(level, distance):
    """When a run with no hold-up is at this distance along the path."""
    return TAP_UP + distance / levels.row(level)["speed"]


def finish_distance(level):
    _, track, _ = levels.build(level)
    return track.length - levels.PAST_FINISH


def run_seconds(level):
    """From the start of the game to the finish line, on a run with no hold-up."""
    return time_at(level, finish_distance(level))


def dumps(times, what=("component", "Player")):
    return [{"at": at(t), "do": "dump", what[0]: what[1]} for t in times]


# Where the x20 finale of a run of level 1 stands, from the finish line: the 4 s climb to the top
# stair and the 0.5 s landing, then the camera's five-leg fly-around of 1 s each.
TOP_LANDING = 4.5
GAUGE_SHOWN = TOP_LANDING + 5.0
# The ordinary win's line leaves the gold from here on (distance along level 1): it lands on a
# middle stair with the wealth of the decent look.
MODEST_GOLD_UNTIL = 40.0


def scenarios():
    """The end-to-end play scenarios, all on level 1, and what each test looks at on its run."""
    _, track, _ = levels.build(1)
    turns = track.turns()
    finish = run_seconds(1)
    turn_moments = []
    for turn in turns:
        turn_moments += [time_at(1, turn.start - 5.0), time_at(1, (turn.start + turn.end) / 2), time_at(1, turn.end + 6.0)]
    body = ("object", "Body")
    runner = ("object", "Runner")
    return {
        # Through both turns, steering right and left: before, inside and after each turn.
        "play_turns.jsonl": steering(1) + dumps(turn_moments) + dumps(turn_moments, body) + dumps(turn_moments, runner)
        + dumps([time_at(1, turns[-1].end + 8.0)], ("component", "GameManager")),
        # The good line through the first tier changes, the gauge on the trace.
        "play_tiers.jsonl": steering(1) + dumps([time_at(1, turns[0].start)]),
        # Bars and the gates of the first stretch, then a line that leaves the gold and takes the good
        # gates to an ordinary landing and the win screen; a press where the skip control was, on the
        # stairs; then the triple claim, its video watched to its reward and closed.
        "play_ordinary_win.jsonl": steering(1, gold_until=MODEST_GOLD_UNTIL) + dumps([4.0, time_at(1, 20.0), time_at(1, turns[0].start), finish - 0.4])
        + [{"at": at(finish + 1.0), "do": "press", "object": "SkipLevel"},
           {"at": at(finish + 18.0), "do": "press", "object": "WinClaim_Btn"}, {"at": at(finish + 18.5), "do": "ad", "event": "finish"},
           {"at": at(finish + 19.0), "do": "ad", "event": "close"}],
        # The good line to the top landing, the needle tapped once the gauge shows, the finale and the win.
        # The needle is dumped as the tap holds it.
        "play_top_landing.jsonl": steering(1) + dumps([finish - 0.4, finish + GAUGE_SHOWN - 0.2]) + tap(finish + GAUGE_SHOWN + 0.6, finish + GAUGE_SHOWN + 0.7)
        + dumps([finish + GAUGE_SHOWN + 0.65], ("object", "Needle")),
        # Level 2 with no steering at all: the careless run.
        "play_careless.jsonl": steering(2, careless=True),
    }


def write(path, steps):
    steps = sorted(steps, key=lambda s: s["at"])
    with open(path, "w", encoding="utf-8") as f:
        for s in steps:
            f.write(json.dumps(s) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--level", type=int)
    ap.add_argument("--out")
    ap.add_argument("--careless", action="store_true")
    ap.add_argument("--scenarios", action="store_true")
    ap.add_argument("--report", action="store_true", help="the good line's wealth and the run time of every level")
    a = ap.parse_args()
    if a.scenarios:
        for name, steps in scenarios().items():
            write(os.path.join(SCENARIOS_DIR, name), steps)
    elif a.report:
        for n in range(1, len(levels.TABLE) + 1):
            gain, slides = plan(n)
            print("level %2d: %5.1f s to the finish line, the good line gains %3d, %d slides" % (n, run_seconds(n) - TAP_UP, gain, len(slides)))
    elif a.level and a.out:
        write(a.out, steering(a.level, a.careless))
    else:
        ap.error("give --level and --out, --scenarios or --report")


if __name__ == "__main__":
    main()
