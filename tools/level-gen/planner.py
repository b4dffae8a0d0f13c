"""The good line through a layout: every bar it can reach and every good gate, no hazard.

Works on the items as a level lays them out (prefab, distance along the track, sideways offset),
so the level table can size a level's gold to what its good line gathers."""

# The runner's body box, as the runner prefab builds it: sideways half-width, and how far it
# reaches ahead of and behind the path point.
BODY_HALF_WIDTH = 0.35
BODY_AHEAD, BODY_BEHIND = 0.4, 0.2
SAFETY = 0.15                 # sideways margin kept from a hazard's volume
BOUND = 2.4                   # the body's sideways bounds

# Half-width, half-depth of every item's volume (track_items.py), and what passing it is worth.
VOLUMES = {
    "GoldBar": (0.45, 0.45), "MoneyParticle": (0.7, 0.5), "Ob": (0.65, 0.4), "Hurdle": (1.8, 0.3),
    "Pos": (1.35, 0.3), "Neg": (1.35, 0.3), "Gambling": (1.1, 0.7), "Girl": (0.6, 0.5), "FinishHurdle": (1.4, 0.4),
    # The split's divider: nothing stops a body there, but a good line does not run through a wall.
    "Divider": (0.15, 7.0),
}
GAIN = {"GoldBar": 1, "Pos": 6}
HAZARDS = {"Ob", "Hurdle", "Neg", "Gambling", "Girl", "FinishHurdle", "Divider"}
LINES = (-2.4, -1.9, -1.6, 0.0, 1.6, 1.9, 2.4)


class Pass:
    """Where the body meets an item: the stretch of path distance over which it decides."""

    def __init__(self, prefab, s, lateral):
        self.prefab, self.s, self.lateral = prefab, s, lateral
        self.half_width, half_depth = VOLUMES[prefab]
        first = s - half_depth - BODY_AHEAD
        # A bar counts when the body enters it; a hazard is hit anywhere along its depth.
        self.begin = first
        self.end = s + half_depth + BODY_BEHIND if prefab in HAZARDS else first + 0.1

    def value(self, x, gold):
        """What passing on line x is worth; None for a hazard, or for a line so near the item's
        edge that whether the body touches it is a matter of rounding."""
        gap = abs(x - self.lateral) - (self.half_width + BODY_HALF_WIDTH)
        if self.prefab in HAZARDS:
            return None if gap < SAFETY else 0
        if abs(gap) < SAFETY:
            return None
        if gap > 0:
            return 0
        return gold if self.prefab == "GoldBar" else GAIN.get(self.prefab, 0)


def groups(passes):
    """Passes in order, gathered where their stretches overlap: the body keeps one line through each group."""
    out = []
    for p in sorted(passes, key=lambda p: p.begin):
        if out and p.begin < out[-1]["end"]:
            out[-1]["passes"].append(p)
            out[-1]["end"] = max(out[-1]["end"], p.end)
        else:
            out.append({"begin": p.begin, "end": p.end, "passes": [p]})
    return out


def best_line(placed, gold_until=None):
    """The best line through each group of the items and the distance at which to slide to it;
    from distance gold_until on, a line that leaves the gold and takes only the good gates.

    Returns (gain, [(distance, x)]): wealth a run on that line collects, and its slides."""
    gs = groups([Pass(*item) for item in placed if item[0] in VOLUMES])
    # best[x] = (gain so far, slides so far) ending on line x
    best = {0.0: (0, [])}
    for k, g in enumerate(gs):
        between = (gs[k - 1]["end"] + g["begin"]) / 2 if k else g["begin"] - 1.0
        nxt = {}
        for x in LINES:
            values = [p.value(x, 1 if gold_until is None or p.s < gold_until else -1) for p in g["passes"]]
            if None in values:
                continue
            here = sum(values)
            options = []
            for prev, (gain, slides) in best.items():
                options.append((gain + here, -len(slides) - (prev != x), slides + ([(between, x)] if prev != x else [])))
            gain, _, slides = max(options, key=lambda o: (o[0], o[1]))
            nxt[x] = (gain, slides)
        if not nxt:
            raise ValueError("no free line past distance %.1f" % g["begin"])
        best = nxt
    gain, slides = max(best.values(), key=lambda v: (v[0], -len(v[1])))
    return gain, slides
