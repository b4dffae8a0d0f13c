"""Players that play themselves: each strategy steers a model of the run frame by frame and the
model's frames become a headless scenario of finger drags.

The model follows the runner as the game moves it (path speed, the hold at a hurdle, its
knock-back, the stop at a table or a girl, no steering while held), so a strategy reacts to where
the runner is, not to the clock: a knocked-back gold-chaser still chases the bars in front of it.
What the run is worth is read from the game's own trace afterwards (autoplay.py); the model only
decides when the finger moves.

    careless     taps to start and never steers
    perfect      the planner's good line (good_run.plan), a quick flick at each change of line
    late         the same line, each flick 0.25 s late
    slow         the same line, the finger at most 4 units/s
    gold-chaser  slides toward the nearest gold bar ahead, whatever stands there, at most 8 units/s
"""
import levels
from good_run import FINGER, FRAME, PIXELS_PER_UNIT, TAP_DOWN, TAP_UP, at, plan
from planner import BODY_AHEAD, BODY_BEHIND, BODY_HALF_WIDTH, BOUND, VOLUMES

NAMES = ("careless", "perfect", "late", "slow", "gold-chaser")

LATE_FRAMES = 15               # 0.25 s
SLOW_UNITS_PER_S = 4.0
CHASER_UNITS_PER_S = 8.0
FLICK_FRAMES = 3
FINGER_DOWN = TAP_UP + 0.1     # the steering finger goes down on the road after the tap
MAX_FRAMES = 60 * 600

# Holds of the game's rules: a hurdle stops the runner while it is knocked back six units, a
# table or a girl stops it while the bet or the meeting plays.
KNOCK_BACK, KNOCK_BACK_FRAMES = 6.0, 30
STOP_FRAMES = 72
HOLDS = {"Hurdle": "knock", "Gambling": "stop", "Girl": "stop"}
# Items the runner's pass removes (a bar flies to the stack, a block is knocked over, a table or
# girl leaves after the stop); gates and hurdles stay.
REMOVED = {"GoldBar", "Ob", "Gambling", "Girl"}
START_WEALTH = 3               # the runner prefab's tiles and wealth
CAP = 145


class Item:
    def __init__(self, prefab, s, lateral):
        self.prefab, self.s, self.lateral = prefab, s, lateral
        self.half_width, self.half_depth = VOLUMES[prefab]
        self.gone = False

    def touches(self, s, x):
        return (abs(x - self.lateral) < self.half_width + BODY_HALF_WIDTH
                and s + BODY_AHEAD >= self.s - self.half_depth and s - BODY_BEHIND <= self.s + self.half_depth)


class Model:
    """The runner along one level: distance, sideways offset, holds, and what its body has passed."""

    def __init__(self, level):
        _, track, layout = levels.build(level)
        self.speed = levels.row(level)["speed"]
        self.finish = track.length - levels.PAST_FINISH
        self.items = [Item(*p) for p in layout.placed if p[0] in VOLUMES]
        self.bars = sorted((i for i in self.items if i.prefab == "GoldBar"), key=lambda i: i.s)
        self.s, self.x = 0.0, 0.0
        self.held, self.knock = 0, False
        self.inside = set()
        self.tiles = self.wealth = START_WEALTH
        self.crashed = False

    def gain(self, n):
        for _ in range(n):
            if self.tiles < CAP:
                self.tiles += 1
                self.wealth += 1

    def lose(self, n):
        self.wealth = max(0, self.wealth - n)
        self.tiles = max(0, self.tiles - n)

    def meet(self, prefab):
        """What the item does to the stack and the wealth; a table is taken as lost, since its draw is the game's."""
        if prefab == "GoldBar":
            self.gain(1)
        elif prefab == "Pos":
            self.gain(6)
        elif prefab == "Ob":
            self.crashed = self.tiles < 1
            self.tiles = max(0, self.tiles - 1)
        elif prefab == "Hurdle":
            self.crashed = self.tiles < 1
            self.lose(4)
        elif prefab in ("Neg", "Gambling", "Girl"):
            self.crashed = self.wealth < 1
            self.lose(6)
        elif prefab == "FinishHurdle":
            self.crashed = True

    @property
    def steerable(self):
        return self.held == 0

    def step(self, dx_pixels):
        """One frame: the drag slides the body unless the runner is held, then the runner moves on,
        or back while a hurdle knocks it back (meeting what stands behind it)."""
        if self.held:
            self.held -= 1
            if self.knock:
                back = KNOCK_BACK * (1 - self.held / KNOCK_BACK_FRAMES)
                if self.held == 0:
                    self.s -= KNOCK_BACK
                    self.knock = False
                    back = 0.0
                self.pass_items(self.s - back, knocked=True)
            return
        self.x = max(-BOUND, min(BOUND, self.x + dx_pixels / PIXELS_PER_UNIT))
        self.s += self.speed * FRAME
        self.pass_items(self.s)

    def pass_items(self, s, knocked=False):
        now = set()
        for item in self.items:
            if item.gone or not item.touches(s, self.x):
                continue
            now.add(id(item))
            if id(item) in self.inside:
                continue
            self.meet(item.prefab)
            if self.crashed:
                return
            hold = HOLDS.get(item.prefab)
            if hold == "knock" and not knocked:
                self.held, self.knock = KNOCK_BACK_FRAMES, True
            elif hold == "stop" and not knocked:
                # The end of a knock-back sets the runner going again, so a stop met on the way back is cut short.
                self.held = STOP_FRAMES
            if item.prefab in REMOVED:
                item.gone = True
        self.inside = now

    def bar_ahead(self):
        """The nearest bar the body has not passed yet."""
        for bar in self.bars:
            if not bar.gone and bar.s + bar.half_depth >= self.s - BODY_BEHIND:
                return bar
        return None


class Careless:
    steers = False

    def dx(self, model, frame):
        return 0.0


class Planned:
    """The good line: a flick to each new line where the plan changes, optionally late or slow."""
    steers = True

    def __init__(self, level, delay_frames=0, units_per_s=None):
        _, self.slides = plan(level)
        self.delay, self.limit = delay_frames, units_per_s
        self.next, self.target, self.pending, self.flick = 0, 0.0, [], []

    def dx(self, model, frame):
        while self.next < len(self.slides) and model.s >= self.slides[self.next][0]:
            self.pending.append((frame + self.delay, self.slides[self.next][1]))
            self.next += 1
        while self.pending and self.pending[0][0] <= frame:
            self.target = self.pending.pop(0)[1]
            if self.limit is None:
                self.flick = [(self.target - model.x) * PIXELS_PER_UNIT / FLICK_FRAMES] * FLICK_FRAMES
        if self.limit is not None:
            return toward(model.x, self.target, self.limit)
        return self.flick.pop(0) if self.flick else 0.0


class GoldChaser:
    steers = True

    def dx(self, model, frame):
        bar = model.bar_ahead()
        return toward(model.x, bar.lateral, CHASER_UNITS_PER_S) if bar else 0.0


def toward(x, target, units_per_s):
    """A finger that slides toward the target no faster than the given speed, in pixels this frame."""
    step = max(-units_per_s * FRAME, min(units_per_s * FRAME, target - x))
    return step * PIXELS_PER_UNIT


def player(name, level):
    if name == "careless":
        return Careless()
    if name == "perfect":
        return Planned(level)
    if name == "late":
        return Planned(level, delay_frames=LATE_FRAMES)
    if name == "slow":
        return Planned(level, units_per_s=SLOW_UNITS_PER_S)
    if name == "gold-chaser":
        return GoldChaser()
    raise ValueError("unknown strategy %r (one of %s)" % (name, ", ".join(NAMES)))


def frame_time(frame):
    """A moment inside the frame, so the step lands on exactly that frame."""
    return at((frame - 0.5) * FRAME)


def scenario(name, level, settle=5.5):
    """The strategy's steps on the level, and the game second by which its run has surely ended:
    the finish (as the model reaches it) and the climb and landing that follow."""
    who = player(name, level)
    model = Model(level)
    steps = [{"at": TAP_DOWN, "do": "down", "x": 540, "y": 1200}, {"at": TAP_UP, "do": "up"}]
    start = round(TAP_UP / FRAME)
    down = round(FINGER_DOWN / FRAME)
    if who.steers:
        steps.append({"at": frame_time(down), "do": "down", "x": FINGER[0], "y": FINGER[1]})
    frame = start
    while model.s < model.finish and not model.crashed:
        frame += 1
        if frame > MAX_FRAMES:
            raise RuntimeError("level %d, %s: the model's runner never reaches the finish" % (level, name))
        dx = round(who.dx(model, frame), 3) if frame > down and model.steerable else 0.0
        if dx:
            steps.append({"at": frame_time(frame), "do": "move", "dx": round(dx, 3)})
        model.step(dx)
    end = frame * FRAME + settle
    if who.steers:
        steps.append({"at": at(frame * FRAME - 0.3), "do": "up"})
    steps += [{"at": at(end), "do": "dump", "component": "Player"}, {"at": at(end), "do": "dump", "component": "UIManager"}]
    return steps, end + 0.2
