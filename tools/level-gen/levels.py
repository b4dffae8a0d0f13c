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
  split     the last stretch splits and one lane ends in the finish hurdle
"""
import random

import worlds
from content import nested, node, r, write_material, write_template
from track import Track
from worlds import ROAD_WIDTH

COLUMNS = ("turns", "pitch", "speed", "gold", "bars", "gates", "obs", "hurdles", "tables", "girls", "money", "split")
TABLE = [
    # turns pitch speed gold bars gates obs hurdles tables girls money split
    (2, 7.4, 5.0, 1.0, 2, 3, 1, 1, 0, 0, 0, False),     # 1
    (2, 6.4, 5.0, 1.0, 2, 3, 2, 1, 0, 0, 1, False),     # 2
    (2, 6.7, 5.1, 1.0, 2, 3, 1, 1, 1, 1, 1, False),     # 3
    (2, 6.9, 5.2, 0.95, 3, 2, 2, 1, 1, 1, 1, False),    # 4
    (2, 7.1, 5.3, 0.95, 3, 2, 2, 2, 1, 1, 1, True),     # 5
    (3, 5.6, 5.4, 0.75, 3, 3, 2, 2, 1, 1, 1, False),    # 6
    (3, 6.0, 5.5, 0.72, 3, 3, 3, 2, 1, 1, 1, False),    # 7
    (3, 6.4, 5.5, 0.7, 3, 3, 3, 2, 1, 1, 1, True),      # 8
    (3, 6.7, 5.6, 0.66, 3, 3, 3, 3, 1, 1, 1, False),    # 9
    (4, 5.6, 5.7, 0.62, 3, 3, 3, 3, 1, 2, 1, True),     # 10
    (4, 5.9, 5.8, 0.6, 3, 3, 4, 3, 1, 2, 1, False),     # 11
    (4, 6.3, 5.8, 0.58, 3, 3, 4, 3, 2, 1, 1, True),     # 12
    (4, 6.6, 5.9, 0.55, 3, 3, 4, 3, 2, 2, 1, False),    # 13
    (5, 5.7, 6.0, 0.52, 3, 4, 4, 3, 2, 2, 1, True),     # 14
    (5, 5.8, 6.0, 0.5, 3, 4, 4, 4, 2, 2, 1, False),     # 15
    (5, 6.4, 6.1, 0.48, 3, 4, 4, 4, 2, 2, 1, True),     # 16
    (5, 6.6, 6.2, 0.47, 3, 4, 5, 4, 2, 2, 1, False),    # 17
    (6, 5.9, 6.3, 0.46, 4, 4, 5, 4, 2, 2, 1, True),     # 18
    (6, 6.0, 6.3, 0.45, 4, 4, 5, 4, 2, 3, 1, False),    # 19
    (6, 6.8, 6.4, 0.45, 4, 4, 5, 4, 2, 2, 1, True),     # 20
    (6, 7.1, 6.5, 0.45, 4, 4, 5, 4, 2, 3, 1, True),     # 21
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


def stretch_lengths(level, slots):
    t = row(level)
    straights = t["turns"] + 1
    per = [slots // straights + (1 if i < slots % straights else 0) for i in range(straights)]
    lengths = []
    for i, n in enumerate(per):
        usable = n * t["pitch"]
        before = START_CLEAR if i == 0 else TURN_CLEAR
        after = TURN_CLEAR if i + 1 < straights else FINISH_STRETCH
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

    def bars_over(self, start, end, lane, to_lane=None):
        """A line of bars from start to end, as long as the level's gold share allows."""
        length = (end - start) * self.gold
        n = int(length / BAR_STEP) + 1
        if length >= 0 and n >= 1:
            self.bar_line(start + (end - start - length) / 2, lane, n, BAR_STEP, to_lane)

    def around(self, s, pitch, mid, lane):
        """Bars in a free lane through a hazard's slot, broken off on both sides of the hazard."""
        self.bars_over(s + 0.5, mid - HAZARD_GAP, lane)
        self.bars_over(mid + HAZARD_GAP, s + pitch - 0.5, lane)

    def slot(self, kind, s, pitch, level):
        rng, mid = self.rng, s + pitch / 2
        if kind == "bars":
            lane = rng.choice(LANES)
            others = [l for l in LANES if l != lane]
            self.bars_over(s + 0.5, s + pitch - 0.5, lane, rng.choice(others) if rng.random() < 0.35 else None)
        elif kind == "money":
            lane = rng.choice(LANES)
            self.add("MoneyParticle", mid, lane)
            self.bars_over(s + 0.5, s + pitch - 0.5, rng.choice([l for l in LANES if l != lane]))
        elif kind == "gates":
            good = rng.choice((-1.5, 1.5))
            self.add("Pos", mid, good)
            self.add("Neg", mid, -good)
            # The gold leads into the good gate and on beyond it.
            self.around(s, pitch, mid, 1.6 if good > 0 else -1.6)
        elif kind == "obs":
            lanes = rng.sample(LANES, 2 if level >= WIDE_OBSTACLES_FROM else 1)
            for lane in lanes:
                self.add("Ob", mid, lane)
            self.around(s, pitch, mid, rng.choice([l for l in LANES if l not in lanes]))
        elif kind == "hurdle":
            side = rng.choice((-1, 1))
            self.add("Hurdle", mid, -0.9 * side)
            self.around(s, pitch, mid, 1.9 * side)
        elif kind == "table":
            lane = rng.choice(LANES)
            self.add("Gambling", mid, lane)
            self.around(s, pitch, mid, rng.choice([l for l in LANES if abs(l - lane) > 1.0]))
        elif kind == "girl":
            lane = rng.choice(LANES)
            self.add("Girl", mid, lane, 180)
            self.around(s, pitch, mid, rng.choice([l for l in LANES if l != lane]))
        else:
            raise ValueError("unknown slot kind " + kind)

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


def build(level):
    t = row(level)
    rng = random.Random(1000 + level)
    kinds = slot_kinds(level, rng)
    lengths, per_straight = stretch_lengths(level, len(kinds))
    track = Track(lengths)
    layout = Layout(track, rng, t["gold"])

    queue = list(kinds)
    for i, piece in enumerate(track.straights()):
        s = piece.start + (START_CLEAR if i == 0 else TURN_CLEAR)
        for _ in range(per_straight[i]):
            layout.slot(queue.pop(0), s, t["pitch"], level)
            s += t["pitch"]

    for turn in track.turns():
        layout.turn_gold(turn)

    last = track.straights()[-1]
    finish = track.length - PAST_FINISH
    if t["split"]:
        side = rng.choice((-1, 1))
        layout.add("Divider", finish - 14.0, 0.0)
        layout.add("FinishHurdle", finish - 9.0, 1.5 * side)
        layout.bar_line(finish - 21.0, -1.6 * side, 6)
    else:
        layout.bar_line(finish - 24.0, 0.0, 13)
    assert finish - 24.0 > last.start, "the finish stretch must be straight"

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
