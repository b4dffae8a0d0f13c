#!/usr/bin/env python3
"""The difficulty curve: every level played by every strategy through the headless game, one row
per level, and the rules the curve must keep.

    python3 tools/level-gen/level_report.py            prints the table, writes docs/levels.md and docs/levels.svg
    python3 tools/level-gen/level_report.py --check    prints the table and fails on a broken rule

The runs play side by side (--jobs, at most 8)."""
import argparse
import collections
import multiprocessing
import os
import sys

import autoplay
import levels
import strategies

LEVELS = range(1, len(levels.TABLE) + 1)
DOCS = os.path.join(autoplay.ROOT, "docs")
KINDS = ("GoldBar", "Pos", "Neg", "Ob", "Hurdle", "Gambling", "Girl", "MoneyParticle", "FinishHurdle")
KIND_WINDOW = 3                 # every kind shows at least once in any this many levels in a row, from its first
LOST_TABLE = 6                  # the wealth a lost table takes


def play_one(job):
    level, strategy, app = job
    return level, strategy, autoplay.play(level, strategy, app)


def play_all(app, jobs):
    work = [(level, strategy, app) for level in LEVELS for strategy in strategies.NAMES]
    with multiprocessing.Pool(jobs) as pool:
        results = pool.map(play_one, work, chunksize=1)
    table = collections.defaultdict(dict)
    for level, strategy, result in results:
        table[level][strategy] = result
    return table


# --- what a level holds, read from its layout ---

def layout_of(level):
    _, track, layout = levels.build(level)
    return track, sorted(layout.placed, key=lambda p: p[1])


def hurdle_in_gold_line(track, placed):
    """A hurdle whose lanes the bars run through, on both sides of it."""
    bars = [p for p in placed if p[0] == "GoldBar"]
    for prefab, s, lateral in placed:
        if prefab == "Hurdle":
            under = [b for b in bars if abs(b[2] - lateral) < 1.8 and abs(b[1] - s) < 4.0]
            if any(b[1] < s for b in under) and any(b[1] > s for b in under):
                return True
    return False


def gates_after_turn(track, placed):
    """A gate pair within a few units of the end of a bend."""
    ends = [turn.end for turn in track.turns()]
    return any(p[0] == "Pos" and any(0 <= p[1] - e <= levels.TURN_CLEAR + 3.0 for e in ends) for p in placed)


def table_on_gold_line(track, placed):
    """A table the bars lead into."""
    bars = [p for p in placed if p[0] == "GoldBar"]
    return any(p[0] == "Gambling" and any(abs(b[2] - p[2]) < 1.0 and 0 < p[1] - b[1] < 4.5 for b in bars) for p in placed)


COMBOS = (("hurdle in the gold line", hurdle_in_gold_line), ("gates right after a turn", gates_after_turn),
          ("table that costs the x20", None))


def combos(level, margin):
    track, placed = layout_of(level)
    found = []
    for name, test in COMBOS:
        if test is None:
            # A lost table takes more than the good line has to spare.
            if table_on_gold_line(track, placed) and margin is not None and margin < LOST_TABLE:
                found.append(name)
        elif test(track, placed):
            found.append(name)
    return found


def shape(level):
    """The level's layout: its items in order with their lanes."""
    _, placed = layout_of(level)
    return tuple((p[0], round(p[2], 1)) for p in placed)


# --- the rules ---

def rules(table):
    """Every broken rule of the curve, as a sentence."""
    broken = []

    def outcomes(strategy, band):
        return [(n, table[n][strategy]) for n in band]

    for n, o in outcomes("careless", LEVELS):
        if o.kind != "lose":
            broken.append("level %d: careless ends in %s, not a lose" % (n, o))
    for n, o in outcomes("perfect", LEVELS):
        if o.kind != "x20":
            broken.append("level %d: perfect ends in %s, not the x20 bonus" % (n, o))
    for n, o in outcomes("gold-chaser", range(1, 4)):
        if not o.won:
            broken.append("level %d: the gold-chaser ends in %s, not a win" % (n, o))
    late_band = range(6, LEVELS[-1] + 1)
    lost = sum(1 for _, o in outcomes("gold-chaser", late_band) if o.kind == "lose")
    if lost * 4 < len(late_band):
        broken.append("the gold-chaser loses %d of levels 6-%d, fewer than a quarter" % (lost, LEVELS[-1]))
    top_band = range(11, LEVELS[-1] + 1)
    x20 = [n for n, o in outcomes("gold-chaser", top_band) if o.kind == "x20"]
    if len(x20) > 3:
        broken.append("the gold-chaser reaches x20 on levels %s, more than three of 11-%d" % (x20, LEVELS[-1]))
    for strategy in ("late", "slow"):
        short = sum(1 for _, o in outcomes(strategy, top_band) if o.kind != "x20")
        if short * 2 < len(top_band):
            broken.append("%s loses or lands short on %d of levels 11-%d, fewer than half" % (strategy, short, LEVELS[-1]))
    margins = [table[n]["perfect"].margin for n in LEVELS]
    for n in LEVELS[1:]:
        if margins[n - 1] > margins[n - 2]:
            broken.append("level %d: the perfect line's x20 margin grows, %d after %d" % (n, margins[n - 1], margins[n - 2]))

    seen = {}
    for n in LEVELS:
        key = shape(n)
        if key in seen:
            broken.append("levels %d and %d share a layout" % (seen[key], n))
        seen.setdefault(key, n)
    present = {n: {p[0] for p in layout_of(n)[1]} for n in LEVELS}
    for kind in KINDS:
        having = [n for n in LEVELS if kind in present[n]]
        if not having:
            broken.append("no level holds a %s" % kind)
            continue
        for start in range(having[0], LEVELS[-1] - KIND_WINDOW + 2):
            if not any(start <= n < start + KIND_WINDOW for n in having):
                broken.append("no %s on levels %d-%d" % (kind, start, start + KIND_WINDOW - 1))
                break
    found = {n: combos(n, margins[n - 1]) for n in LEVELS}
    for name, _ in COMBOS:
        having = [n for n in LEVELS if name in found[n]]
        if len(having) < 3:
            broken.append("the %s shows on %s, fewer than three levels" % (name, having or "no level"))
    return broken, found


# --- the table and the chart ---

SHORT = {"lose": "LOSE", "stair": "stair", "x20": "x20", "stuck": "no stair", "unfinished": "unfinished"}


def cell(o):
    if o.kind == "lose":
        return "lose: %s" % o.detail
    if o.kind == "stair":
        return "stair %s (%d)" % (o.detail, o.wealth)
    if o.kind == "x20":
        return "x20 (%d)" % o.wealth
    return "%s (%d)" % (SHORT[o.kind], o.wealth)


def rows(table, found):
    head = ["level"] + list(strategies.NAMES) + ["margin", "new here"]
    seen, out = set(), []
    for n in LEVELS:
        new = [c for c in found[n] if c not in seen]
        seen.update(found[n])
        out.append([str(n)] + [cell(table[n][s]) for s in strategies.NAMES] + ["%+d" % table[n]["perfect"].margin, ", ".join(new)])
    return head, out


def print_table(head, body):
    widths = [max(len(r[i]) for r in [head] + body) for i in range(len(head))]
    for r in [head] + body:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())


COLOURS = {"careless": "#8c8c8c", "perfect": "#1f9e4a", "late": "#d08a1c", "slow": "#3a6fd8", "gold-chaser": "#d0342c"}


def chart(table):
    """The wealth each strategy brings to the finish line (or has when it crashes), level by level."""
    w, h, left, right, top, bottom = 760, 380, 56, 150, 20, 44
    top_wealth = max([100] + [table[n][s].wealth for n in LEVELS for s in strategies.NAMES])
    top_wealth = (top_wealth // 20 + 1) * 20

    def px(level):
        return left + (level - 1) * (w - left - right) / (len(LEVELS) - 1)

    def py(wealth):
        return top + (h - top - bottom) * (1 - wealth / top_wealth)

    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" font-family="sans-serif" font-size="11">' % (w, h, w, h),
           '<rect width="100%" height="100%" fill="#ffffff"/>']
    for wealth in range(0, top_wealth + 1, 20):
        y = py(wealth)
        out.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#e4e4e4"/>' % (left, y, w - right, y))
        out.append('<text x="%d" y="%.1f" text-anchor="end">%d</text>' % (left - 6, y + 4, wealth))
    y = py(autoplay.X20_WEALTH)
    out.append('<line x1="%d" y1="%.1f" x2="%d" y2="%.1f" stroke="#b08a00" stroke-dasharray="5,4"/>' % (left, y, w - right, y))
    out.append('<text x="%d" y="%.1f" fill="#b08a00">x20 (81)</text>' % (w - right + 4, y + 4))
    for n in LEVELS:
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%d</text>' % (px(n), h - bottom + 16, n))
    out.append('<text x="%.1f" y="%d" text-anchor="middle">level</text>' % ((left + w - right) / 2, h - 6))
    out.append('<text x="14" y="%.1f" transform="rotate(-90 14 %.1f)" text-anchor="middle">wealth at the finish line (or the crash)</text>'
               % ((top + h - bottom) / 2, (top + h - bottom) / 2))
    for k, s in enumerate(strategies.NAMES):
        colour = COLOURS[s]
        points = " ".join("%.1f,%.1f" % (px(n), py(table[n][s].wealth)) for n in LEVELS)
        out.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="1.6" opacity="0.8"/>' % (points, colour))
        for n in LEVELS:
            o = table[n][s]
            x, y = px(n), py(o.wealth)
            if o.kind == "lose":
                out.append('<path d="M%.1f %.1fl8 8m0 -8l-8 8" stroke="%s" stroke-width="2"/>' % (x - 4, y - 4, colour))
            elif o.kind == "x20":
                out.append('<circle cx="%.1f" cy="%.1f" r="4" fill="%s"/>' % (x, y, colour))
            else:
                out.append('<rect x="%.1f" y="%.1f" width="7" height="7" fill="none" stroke="%s" stroke-width="1.6"/>' % (x - 3.5, y - 3.5, colour))
        ly = top + 14 + 18 * k
        out.append('<line x1="%d" y1="%d" x2="%d" y2="%d" stroke="%s" stroke-width="2"/>' % (w - right + 10, ly, w - right + 30, ly, colour))
        out.append('<text x="%d" y="%d">%s</text>' % (w - right + 36, ly + 4, s))
    ly = top + 14 + 18 * len(strategies.NAMES) + 10
    out.append('<circle cx="%d" cy="%d" r="4" fill="#555"/><text x="%d" y="%d">x20</text>' % (w - right + 20, ly, w - right + 36, ly + 4))
    out.append('<rect x="%d" y="%d" width="7" height="7" fill="none" stroke="#555" stroke-width="1.6"/><text x="%d" y="%d">stair / no stair</text>'
               % (w - right + 16, ly + 14, w - right + 36, ly + 22))
    out.append('<path d="M%d %dl8 8m0 -8l-8 8" stroke="#555" stroke-width="2"/><text x="%d" y="%d">lose</text>'
               % (w - right + 16, ly + 32, w - right + 36, ly + 40))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def markdown(head, body, broken):
    lines = [
        "# The levels and their difficulty curve",
        "",
        "Written by `make levels-report` (`tools/level-gen/level_report.py`); do not edit by hand.",
        "",
        "Every level is played through the headless game by five players that play themselves",
        "(`tools/level-gen/strategies.py`), each reading only the level files:",
        "",
        "- **careless** taps to start and never steers;",
        "- **perfect** follows the planner's good line (every bar it can reach, every good gate, no hazard);",
        "- **late** follows the same line 0.25 s late; **slow** with the finger at most 4 units/s;",
        "- **gold-chaser** slides toward the nearest gold bar ahead at most 8 units/s and ignores every hazard.",
        "",
        "A cell is the run's end: `lose` and what crashed the runner, an ordinary landing on a `stair` or",
        "the `x20` bonus, with the wealth at the finish line in brackets. `margin` is the perfect line's",
        "wealth over the 81 the x20 bonus asks for; `new here` the combinations a level brings first.",
        "",
        "![wealth at the finish, level by level](levels.svg)",
        "",
        "| " + " | ".join(head) + " |",
        "|" + "---|" * len(head),
    ]
    lines += ["| " + " | ".join(r) + " |" for r in body]
    lines += ["", "## The curve's rules", "",
              "- careless loses every level; perfect reaches x20 on every level;",
              "- the gold-chaser wins levels 1-3, loses at least a quarter of levels 6-21 and reaches x20 on at most three of levels 11-21;",
              "- late and slow each lose or land short on at least half of levels 11-21;",
              "- the perfect line's margin never grows from one level to the next;",
              "- every item kind keeps appearing, each combination shows on three levels or more, and no two levels share a layout.",
              "",
              "CI plays the same runs (`level_report.py --check`, a test of the suite) and fails on a broken rule."]
    if broken:
        lines += ["", "Broken now:", ""] + ["- " + b for b in broken]
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--app", default=autoplay.DEFAULT_APP)
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    ap.add_argument("--check", action="store_true", help="write nothing; fail when a rule is broken")
    a = ap.parse_args()
    if not os.access(a.app, os.X_OK):
        sys.exit("level_report: no game at %s (build it first)" % a.app)
    table = play_all(a.app, max(1, min(8, a.jobs)))
    broken, found = rules(table)
    head, body = rows(table, found)
    print_table(head, body)
    if not a.check:
        with open(os.path.join(DOCS, "levels.md"), "w", encoding="utf-8") as f:
            f.write(markdown(head, body, broken))
        with open(os.path.join(DOCS, "levels.svg"), "w", encoding="utf-8") as f:
            f.write(chart(table))
    if broken:
        print("\n%d broken rule%s:" % (len(broken), "" if len(broken) == 1 else "s"))
        for b in broken:
            print("  " + b)
        if a.check:
            sys.exit(1)
    else:
        print("\nevery rule of the curve holds")


if __name__ == "__main__":
    main()
