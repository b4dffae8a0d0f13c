"""The 21 levels: one row of the table below per level, laid out along its track.

Tune a level by changing its row; every count is how many of that kind of slot the level holds.
  turns     quarter turns (the track alternates right and left)
  pitch     track length given to one slot (shorter: denser)
  speed     the runner's path speed
  gold      share of each slot's free lane lined with gold bars (1: all of it)
  bars      slots that are just a line of gold bars
  gates     good and bad gates side by side
  obs       obstacle slots (one block; two from the `wide` level on)
  hurdles   hurdles across two of the three lanes
  tables    gambling tables
  girls     girls standing in a lane
  money     floating banknotes (decoration the runner passes through)
  split     the last stretch: 0 straight, 1 split with one lane ending in the finish hurdle,
            2 split with the gold leading into the finish hurdle
  bait      hazard slots whose gold line runs into the hazard, one letter each: g a bad gate,
            h a hurdle, t a table, w a girl, o an obstacle (the good line takes the bars and
            slides out at the last moment; a greedy one runs on into it)
  turngates bends followed at once by a gate choice, the bend's gold leading into the bad gate
  margin    the good line's wealth at the finish over the 81 of the x20 bonus: the run-up of
            bars before the finish is sized to it
"""
import random

import planner
import runner_prefab
import worlds
from content import nested, node, r, write_material, write_template
from track import Track
from worlds import ROAD_WIDTH

COLUMNS = ("turns", "pitch", "speed", "gold", "bars", "gates", "obs", "hurdles", "tables", "girls", "money", "split",
           "bait", "turngates", "margin")
TABLE = [
    # turns pitch speed gold bars gates obs hurdles tables girls money split bait turngates margin
    (2, 7.4, 5.0, 1.0, 2, 3, 1, 1, 0, 0, 0, 0, "", 0, 19),          # 1
    (2, 6.4, 5.0, 1.0, 2, 3, 2, 1, 0, 0, 1, 0, "", 0, 18),          # 2
    (2, 6.7, 5.1, 1.0, 2, 3, 1, 1, 1, 1, 1, 0, "", 0, 17),          # 3
    (2, 6.9, 5.2, 1.0, 3, 2, 2, 1, 1, 1, 1, 0, "g", 0, 16),        # 4
    (2, 7.1, 5.3, 0.99, 3, 2, 2, 2, 1, 1, 1, 1, "o", 1, 15),        # 5
    (3, 5.6, 5.4, 0.81, 3, 3, 2, 2, 1, 1, 1, 0, "gw", 1, 14),       # 6
    (3, 6.0, 5.5, 0.71, 3, 3, 3, 2, 1, 1, 1, 0, "h", 1, 13),        # 7
    (3, 5.7, 5.5, 0.82, 3, 3, 3, 2, 1, 1, 1, 2, "g", 0, 12),         # 8
    (3, 6.7, 5.6, 0.53, 3, 3, 3, 3, 1, 1, 1, 0, "tg", 1, 11),       # 9
    (4, 5.6, 5.7, 0.53, 3, 3, 3, 3, 1, 2, 1, 1, "gw", 1, 10),       # 10
    (4, 5.9, 5.8, 0.51, 3, 3, 4, 3, 1, 2, 1, 0, "gw", 1, 9),         # 11
    (4, 6.3, 5.8, 0.45, 3, 3, 4, 3, 2, 1, 1, 1, "to", 2, 8),        # 12
    (4, 6.6, 5.9, 0.41, 3, 3, 4, 3, 2, 2, 1, 0, "hg", 2, 7),        # 13
    (5, 5.7, 6.0, 0.29, 3, 3, 5, 3, 2, 2, 1, 1, "gt", 2, 6),        # 14
    (5, 5.15, 6.0, 0.3, 3, 3, 5, 4, 2, 2, 1, 2, "tw", 2, 5),         # 15
    (5, 6.0, 6.1, 0.23, 3, 3, 6, 4, 2, 2, 1, 0, "gto", 2, 5),       # 16
    (5, 6.6, 6.2, 0.22, 3, 3, 6, 4, 2, 2, 1, 1, "gto", 2, 4),       # 17
    (6, 5.25, 6.3, 0.29, 4, 2, 7, 4, 2, 2, 1, 2, "htw", 2, 4),       # 18
    (6, 6.0, 6.3, 0.23, 4, 2, 7, 4, 2, 3, 1, 0, "gtg", 2, 3),       # 19
    (6, 6.8, 6.4, 0.21, 4, 2, 7, 4, 2, 2, 1, 1, "hgt", 2, 3),       # 20
    (6, 6.4, 6.5, 0.11, 4, 2, 7, 4, 2, 3, 1, 2, "gthw", 3, 2),      # 21
]
WIDE_OBSTACLES_FROM = 8     # from this level on an obstacle slot holds two blocks

LANES = (-1.6, 0.0, 1.6)
START_CLEAR = 6.0           # the first slot starts this far from the start
TURN_CLEAR = 4.0            # no slot this close to a turn (a hurdle's knock-back stays on its stretch)
FINISH_STRETCH = 26.0       # the straight before the finish line holds only its run-up of bars or the split
PAST_FINISH = 3.0           # the path runs on a little past the finish line
MARKER_MARGIN = 3.6         # how far a turn marker reaches beyond its arc, every way
BAR_STEP = 1.25             # gap between the bars of a line: each is a pass of its own
HAZARD_GAP = 1.8            # a line of bars in a hazard's slot stops this short of it, either side
BAIT_GAP = 2.4              # a line of bars into a hazard stops this short of it: room for a quick slide out
TURN_GATE = 1.2             # a gate choice this far past the end of a bend
X20_WEALTH = 81
BAIT_KINDS = {"g": "gates", "h": "hurdle", "t": "table", "w": "girl", "o": "obs"}
BAIT_ROOM = 3.0             # a baited slot is this much longer, for the bars before and after its hazard
SHORTEST_LINE = 0.5         # a share of a lane shorter than this holds no bar
BAIT_RUN_UP = 12.0          # a split whose gold leads into the finish hurdle has this much more straight for it
SPLIT_RUN_UP = 21.0         # on a split, from where the lanes part
RUN_UP = 24.0               # the run-up of bars starts this far before the finish line

def row(level):
    return dict(zip(COLUMNS, TABLE[level - 1]))


def slot_kinds(level, rng):
    t = row(level)
    kinds = (["gates"] * t["gates"] + ["obs"] * t["obs"] + ["hurdle"] * t["hurdles"] + ["table"] * t["tables"]
             + ["girl"] * t["girls"] + ["money"] * t["money"] + ["bars"] * (t["bars"] - 2))
    rng.shuffle(kinds)
    # Every level opens with gold to pick up before the first thing that costs.
    return clear_behind_hurdles(["bars", "bars"] + kinds)


# A hurdle knocks the runner six units back: a gate or hurdle in the slot before it would be
# passed again and again (a loop a runner that is not steered never leaves, and wealth to farm).
PASSED_AGAIN = ("gates", "hurdle")


def clear_behind_hurdles(kinds):
    """The slots in their order, each hurdle moved on to the first place not right after a gate or hurdle."""
    out, waiting = [], 0
    for kind in kinds:
        if kind == "hurdle":
            waiting += 1
        else:
            out.append(kind)
        while waiting and out[-1] not in PASSED_AGAIN:
            out.append("hurdle")
            waiting -= 1
    for _ in range(waiting):
        spot = next(i for i in range(len(out), 0, -1) if out[i - 1] not in PASSED_AGAIN and (i == len(out) or out[i] != "hurdle"))
        out.insert(spot, "hurdle")
    return out


def stretch_lengths(level, slots, bait=()):
    """The straights' lengths and how many slots each holds; baited slots (their indices) take more room."""
    t = row(level)
    straights = t["turns"] + 1
    per = [slots // straights + (1 if i < slots % straights else 0) for i in range(straights)]
    lengths = []
    for i, n in enumerate(per):
        first = sum(per[:i])
        usable = n * t["pitch"] + BAIT_ROOM * sum(1 for k in bait if first <= k < first + n)
        before = START_CLEAR if i == 0 else TURN_CLEAR
        after = TURN_CLEAR if i + 1 < straights else FINISH_STRETCH + (BAIT_RUN_UP if t["split"] == 2 else 0.0)
        lengths.append(before + usable + after)
    return lengths, per


class Layout:
    """Items of one level, as nested template children, with their place along the track.

    `placed` keeps (prefab, distance along the track, sideways offset) of every item, for the tools
    that plan a run through the level."""

    def __init__(self, track, rng, gold):
        self.track, self.rng, self.gold, self.items, self.count, self.placed = track, rng, gold, [], {}, []

    def add(self, prefab, s, lateral=0.0, yaw_offset=0.0, height=0.0, overrides=None):
        p, yaw = self.track.place(s, lateral, height)
        n = self.count.get(prefab, 0) + 1
        self.count[prefab] = n
        self.placed.append((prefab, s, lateral))
        self.items.append(nested("Prefabs/Track/" + prefab, "%s %d" % (prefab, n), list(p), [0, yaw + yaw_offset, 0], overrides))

    def bar_line(self, s, lane, n=5, step=BAR_STEP, to_lane=None):
        for i in range(n):
            lateral = lane if to_lane is None or i < n // 2 else to_lane
            self.add("GoldBar", s + i * step, lateral)

    def bars_over(self, start, end, lane, to_lane=None, share=None, keep_one=False):
        """A line of bars from start to end, as long as the level's gold share allows (none when
        that leaves less than a short stub, unless one bar is to be kept)."""
        length = (end - start) * (self.gold if share is None else share)
        if length >= SHORTEST_LINE:
            self.bar_line(start + (end - start - length) / 2, lane, int(length / BAR_STEP) + 1, BAR_STEP, to_lane)
        elif keep_one and end >= start:
            self.add("GoldBar", (start + end) / 2, lane)

    def around(self, s, pitch, mid, lane, gap=HAZARD_GAP, share=None):
        """Bars in one lane through a hazard's slot, broken off on both sides of the hazard; past
        it at least one, so the gold always shows the way on."""
        self.bars_over(s + 0.5, mid - gap, lane, share=share)
        self.bars_over(mid + gap, s + pitch - 0.5, lane, share=share, keep_one=True)

    def slot(self, kind, s, pitch, level, bait=False):
        """One slot; a baited one runs its gold into the hazard instead of round it."""
        rng, mid = self.rng, s + pitch / 2
        if kind == "bars":
            lane = rng.choice(LANES)
            others = [l for l in LANES if l != lane]
            self.bars_over(s + 0.5, s + pitch - 0.5, lane, rng.choice(others) if rng.random() < 0.35 else None)
            return
        if kind == "money":
            lane = rng.choice(LANES)
            self.add("MoneyParticle", mid, lane)
            self.bars_over(s + 0.5, s + pitch - 0.5, rng.choice([l for l in LANES if l != lane]))
            return
        if kind == "gates":
            good = rng.choice((-1.5, 1.5))
            self.add("Pos", mid, good)
            self.add("Neg", mid, -good)
            # The gold leads into the good gate and on beyond it, or the bad one as a bait.
            free = 1.6 if good > 0 else -1.6
            into = -free
        elif kind == "obs":
            lanes = rng.sample(LANES, 2 if level >= WIDE_OBSTACLES_FROM else 1)
            for lane in lanes:
                self.add("Ob", mid, lane)
            free = rng.choice([l for l in LANES if l not in lanes])
            into = lanes[0]
        elif kind == "hurdle":
            side = rng.choice((-1, 1))
            self.add("Hurdle", mid, -0.9 * side)
            free = 1.9 * side
            into = -1.6 * side
        elif kind == "table":
            lane = rng.choice(LANES)
            self.add("Gambling", mid, lane)
            free = rng.choice([l for l in LANES if abs(l - lane) > 1.0])
            into = lane
        elif kind == "girl":
            lane = rng.choice(LANES)
            self.add("Girl", mid, lane, 180)
            free = rng.choice([l for l in LANES if l != lane])
            into = lane
        else:
            raise ValueError("unknown slot kind " + kind)
        if bait:
            # A bait is lined in full, whatever the level's share: it is there to be seen.
            self.around(s, pitch, mid, into, BAIT_GAP, share=1.0)
        else:
            self.around(s, pitch, mid, free)

    def turn_gate(self, turn, rng):
        """A gate choice at the end of a bend whose gold runs into the bad gate."""
        good = rng.choice((-1.5, 1.5))
        at = turn.end + TURN_GATE
        self.add("Pos", at, good)
        self.add("Neg", at, -good)
        self.bars_over(turn.start - TURN_CLEAR + 0.5, at - BAIT_GAP, -1.6 if good > 0 else 1.6)

    def turn_gold(self, turn):
        """A line of bars round a bend and the clear stretches either side of it, in one lane."""
        self.bars_over(turn.start - TURN_CLEAR + 0.5, turn.end + TURN_CLEAR - 0.5, self.rng.choice(LANES))


def turn_markers(track):
    """One marker before the first stretch and one over every turn, each naming the stretch after it."""
    markers = []
    first, _ = track.place(4.0)
    markers.append(marker(1, [first[0], 0, first[2]], [ROAD_WIDTH + 2, 3, 4], 0, 0))
    for i, turn in enumerate(track.turns()):
        a, _ = turn.at(turn.start)
        b, yaw = turn.at(turn.end)
        corner = [a[0] + (b[0] - a[0]) * (1 if turn.yaw == 0 else 0), 0, a[2] + (b[2] - a[2]) * (1 if turn.yaw != 0 else 0)]
        xs, zs = [a[0], b[0], corner[0]], [a[2], b[2], corner[2]]
        lo_x, hi_x = min(xs) - MARKER_MARGIN, max(xs) + MARKER_MARGIN
        lo_z, hi_z = min(zs) - MARKER_MARGIN, max(zs) + MARKER_MARGIN
        heading = round(yaw) % 360
        markers.append(marker(i + 2, [(lo_x + hi_x) / 2, 0, (lo_z + hi_z) / 2], [hi_x - lo_x, 3, hi_z - lo_z],
                              1 if heading == 90 else 0, heading))
    return node("Turns", children=markers)


def marker(n, position, size, no, rotation):
    return nested("Prefabs/Track/Enter", "Enter %d" % n, position, [0, 0, 0],
                  {"": {"components": {"Enter": {"No": no, "Rotation": rotation},
                                       "BoxCollider": {"size": r(size), "center": [0, 1.5, 0]}}}})


FINISH_FIELDS = ("Tiles_Parent", "StepsParent", "BarParent", "Path_2x", "Path_3x", "Path_4x", "Path_5x", "Path4x_2", "x20Pool",
                 "Last_AnimGirls", "Gauge_Meter", "Last_Pos", "Reverse_Pos")


def baited(level, kinds, rng):
    """The slots whose gold runs into their hazard, by the row's bait letters (never the two opening ones)."""
    chosen = set()
    for letter in row(level)["bait"]:
        spots = [i for i, k in enumerate(kinds) if k == BAIT_KINDS[letter] and i >= 2 and i not in chosen]
        if not spots:
            raise ValueError("level %d: no %s slot left to bait" % (level, BAIT_KINDS[letter]))
        chosen.add(rng.choice(spots))
    return chosen


def gated_turns(level, track, first_kinds, rng):
    """The bends that a gate choice follows: never one whose next slot is a hurdle, which would knock
    the runner back through the gates again."""
    turns = track.turns()
    open_ones = [i for i, kind in enumerate(first_kinds[1:]) if kind != "hurdle"]
    n = row(level)["turngates"]
    if len(open_ones) < n:
        raise ValueError("level %d: %d bends are free for a gate choice, the row asks for %d" % (level, len(open_ones), n))
    return [turns[i] for i in sorted(rng.sample(open_ones, n))]


def run_up(level, layout, finish, side):
    """The bars before the finish line, as many as bring the good line to the row's margin; a
    split of kind 2 lines them into the finish hurdle's lane."""
    t = row(level)
    gain, _ = planner.best_line(layout.placed)
    need = X20_WEALTH + t["margin"] - runner_prefab.START_TILES - gain
    # A split's run-up starts where the lanes part.
    start = finish - (SPLIT_RUN_UP if t["split"] else RUN_UP)
    room = int((finish - 1.0 - start) / BAR_STEP) + 1
    if t["split"] == 2:
        # The bars lead into the lane of the finish hurdle and end where the lanes part: the good
        # line slides out before the divider, a greedy one runs on into the hurdle.
        end = finish - SPLIT_RUN_UP - BAIT_GAP
        room = int((end - (finish - SPLIT_RUN_UP - BAIT_RUN_UP)) / BAR_STEP) + 1
        start, lane = end - (need - 1) * BAR_STEP, 1.6 * side
    else:
        lane = -1.6 * side if t["split"] else 0.0
    if not 0 <= need <= room:
        raise ValueError("level %d: its good line gathers %d before the run-up, which holds 0 to %d bars and the margin asks for %d more: "
                         "change the row's gold" % (level, gain, room, need))
    layout.bar_line(start, lane, need)
    got, _ = planner.best_line(layout.placed)
    if got != gain + need:
        raise ValueError("level %d: the good line cannot take the whole run-up (%d of %d bars)" % (level, got - gain, need))


def build(level):
    t = row(level)
    rng = random.Random(1000 + level)
    # Baits and gate choices draw from a source of their own, so a level without them keeps its layout.
    design = random.Random(3000 + level)
    kinds = slot_kinds(level, rng)
    bait = baited(level, kinds, design)
    lengths, per_straight = stretch_lengths(level, len(kinds), bait)
    track = Track(lengths)
    layout = Layout(track, rng, t["gold"])
    firsts = [sum(per_straight[:i]) for i in range(len(per_straight))]
    gated = gated_turns(level, track, [kinds[i] for i in firsts], design)

    k = 0
    for i, piece in enumerate(track.straights()):
        s = piece.start + (START_CLEAR if i == 0 else TURN_CLEAR)
        for _ in range(per_straight[i]):
            pitch = t["pitch"] + (BAIT_ROOM if k in bait else 0.0)
            layout.slot(kinds[k], s, pitch, level, k in bait)
            s += pitch
            k += 1

    for turn in track.turns():
        if turn in gated:
            layout.turn_gate(turn, design)
        else:
            layout.turn_gold(turn)

    last = track.straights()[-1]
    finish = track.length - PAST_FINISH
    side = 1
    if t["split"]:
        side = rng.choice((-1, 1))
        layout.add("Divider", finish - 14.0, 0.0)
        layout.add("FinishHurdle", finish - 9.0, 1.5 * side)
    run_up(level, layout, finish, side)
    assert finish - RUN_UP > last.start, "the finish stretch must be straight"

    finish_pos, finish_yaw = track.place(finish)
    world = worlds.of_level(level)
    player = {"levelPath": "Track", "speed": t["speed"], "fogColor": world.fog}
    for field in FINISH_FIELDS:
        player[field] = "FinishArea/" + field

    children = [
        worlds.look(level), worlds.ground(track, world), worlds.road(track, world), worlds.rails(track, world),
        worlds.scenery_along(track, world, random.Random(5000 + level)), turn_markers(track),
        node("Items", children=layout.items),
        nested("Prefabs/Runner", "Runner", [0, 0, 0], [0, 0, 0], {"": {"components": {"Player": player}}}),
        worlds.finish_area(world, finish_pos, finish_yaw),
    ]
    return node("Level %d" % level, children=children), track, layout


def write_all():
    for level in range(1, len(TABLE) + 1):
        root, _, _ = build(level)
        write_template("Levels/Level %d" % level, root)
        top, bottom = worlds.sky(level)
        write_material("Levels/Mats/Sunset%d" % level, "Sky", top, colorBottom=bottom)
