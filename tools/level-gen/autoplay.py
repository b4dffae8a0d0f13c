#!/usr/bin/env python3
"""Plays a level with one of the strategies (strategies.py) through the headless game and reads
what came of it from the trace: a lose and what caused it, an ordinary landing on a stair, or the
x20 bonus, with the wealth at the finish line.

    python3 tools/level-gen/autoplay.py --level 7 --strategy gold-chaser
    python3 tools/level-gen/autoplay.py --level 7 --strategy late --keep runs/    keeps scenario and trace

The game is build/app/bullion-dash unless --app names another."""
import argparse
import json
import os
import subprocess
import tempfile

import strategies

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DEFAULT_APP = os.path.join(ROOT, "build", "app", "bullion-dash")
SEED = 11                      # the game's random source (tables, score texts): every report plays the same draws
X20_WEALTH = 81
OVERTIME = 90.0               # seconds more for a run that had not ended
TOP_CLIMB = 4.0                # seconds from the finish line to the top stair; a stair below takes 0.2 s per stair

# What a crash was caused by, from the name of the volume the body entered.
CAUSES = (("FinishHurdle", "finish hurdle"), ("FinishLine", "no tiles at the finish"), ("Hurdle", "hurdle"),
          ("Neg", "bad gate"), ("Ob", "obstacle"), ("Gambling", "table"), ("Girl", "girl"))


class Outcome:
    """lose (with its cause), stair (an ordinary landing, with its stair), x20, stuck (a finish no
    stair matches) or unfinished (the run ended on the road); wealth is the value at the finish
    line, or when the run ended."""

    def __init__(self, kind, wealth, detail=""):
        self.kind, self.wealth, self.detail = kind, wealth, detail

    @property
    def won(self):
        return self.kind in ("stair", "x20")

    @property
    def margin(self):
        """Wealth over what the x20 bonus asks for (negative: short of it)."""
        return self.wealth - X20_WEALTH

    def __str__(self):
        text = {"lose": "lose (%s)" % self.detail, "stair": "stair %s" % self.detail, "x20": "x20",
                "stuck": "no stair", "unfinished": "unfinished"}[self.kind]
        return "%s, wealth %d" % (text, self.wealth)

    def as_dict(self):
        return {"kind": self.kind, "wealth": self.wealth, "detail": self.detail}


def read_trace(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def cause_of(name):
    for prefix, cause in CAUSES:
        if name.startswith(prefix):
            return cause
    return name


def outcome(lines):
    entered = []        # (frame, volume) the body entered
    lose = finish = jump = None
    wealth = {}
    for line in lines:
        kind = line["kind"]
        if kind == "trigger" and line["event"] == "enter" and line["object"] == "Body":
            entered.append((line["frame"], line["other"]))
        elif kind == "audio" and line.get("clip") == "LoseSound" and lose is None:
            lose = line
        elif kind == "destroy" and line["object"] == "FinishLine" and finish is None:
            finish = line
        elif kind == "anim" and line.get("trigger") == "JumpEnd" and finish is not None and jump is None:
            jump = line
        elif kind == "dump" and "component" in line:
            wealth[line["component"]] = line["fields"]
    player = wealth.get("Player", {}).get("Player_Changevalue", 0)
    if lose is not None:
        hit = [name for frame, name in entered if frame <= lose["frame"] and cause_of(name) != name]
        return Outcome("lose", player, cause_of(hit[-1]) if hit else "?")
    if finish is None:
        return Outcome("unfinished", player)
    coin = wealth.get("UIManager", {}).get("Coin", player)
    if jump is None:
        return Outcome("stuck", coin)
    climb = jump["t"] - finish["t"]
    if climb > TOP_CLIMB - 0.1:
        return Outcome("x20", coin)
    return Outcome("stair", coin, str(round(climb / 0.2) - 1))


def play(level, strategy, app=DEFAULT_APP, keep=None):
    """Plays the strategy on the level in a store of its own and returns its Outcome. A run still on
    the road when its time is up (a runner bouncing off a hurdle again and again) is played again
    for longer."""
    steps, seconds = strategies.scenario(strategy, level)
    with tempfile.TemporaryDirectory(prefix="bd-autoplay-") as tmp:
        folder = keep or tmp
        os.makedirs(folder, exist_ok=True)
        base = os.path.join(folder, "level%02d-%s" % (level, strategy))
        with open(base + ".scenario.jsonl", "w", encoding="utf-8") as f:
            for step in sorted(steps, key=lambda s: s["at"]):
                f.write(json.dumps(step) + "\n")
        for extra in (0, OVERTIME):
            # The stored "Level" is the level before the one built.
            cmd = [app, "--headless", "--set", "accept=1", "--set", "Level=%d" % (level - 1), "--seed", str(SEED),
                   "--scenario", base + ".scenario.jsonl", "--trace", base + ".trace.jsonl",
                   "--store", os.path.join(tmp, "level%02d-%s-%d.db" % (level, strategy, extra)),
                   "--seconds", "%.3f" % (seconds + extra)]
            run = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if run.returncode != 0:
                raise RuntimeError("level %d, %s: the game stopped with %d: %s" % (level, strategy, run.returncode, run.stderr.strip()))
            result = outcome(read_trace(base + ".trace.jsonl"))
            if result.kind != "unfinished":
                break
        return result


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--level", type=int, required=True)
    ap.add_argument("--strategy", choices=strategies.NAMES, required=True)
    ap.add_argument("--app", default=DEFAULT_APP)
    ap.add_argument("--keep", help="folder to keep the scenario and the trace in")
    a = ap.parse_args()
    print("level %d, %s: %s" % (a.level, a.strategy, play(a.level, a.strategy, a.app, a.keep)))


if __name__ == "__main__":
    main()
