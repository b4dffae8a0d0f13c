"""Track geometry: straight stretches along +z or +x joined by quarter turns, sampled by distance.

Stretches run only along +z (heading 0) or +x (heading 90), so the track turns right and left in
turn; the hurdle knock-back moves the runner back along exactly these two axes."""
import math

TURN_RADIUS = 9.0
POINT_SPACING = 5.0      # control points along a straight
ARC_STEPS = 8            # control points along a quarter turn


def forward(yaw):
    a = math.radians(yaw)
    return (math.sin(a), 0.0, math.cos(a))


def right(yaw):
    a = math.radians(yaw)
    return (math.cos(a), 0.0, -math.sin(a))


def add(p, v, k=1.0):
    return (p[0] + v[0] * k, p[1] + v[1] * k, p[2] + v[2] * k)


class Piece:
    """One straight or one quarter turn, from distance start to start + length."""

    def __init__(self, kind, start, length, origin, yaw, turn=0):
        self.kind, self.start, self.length, self.origin, self.yaw, self.turn = kind, start, length, origin, yaw, turn

    @property
    def end(self):
        return self.start + self.length

    def at(self, s):
        """Position and heading at distance s (within this piece)."""
        d = s - self.start
        if self.kind == "straight":
            return add(self.origin, forward(self.yaw), d), self.yaw
        angle = d / TURN_RADIUS  # radians turned so far
        side = 1.0 if self.turn > 0 else -1.0
        centre = add(self.origin, right(self.yaw), side * TURN_RADIUS)
        yaw = self.yaw + math.degrees(angle) * side
        return add(centre, right(yaw), -side * TURN_RADIUS), yaw


class Track:
    def __init__(self, stretches):
        """stretches: lengths of the straights; a quarter turn joins each to the next, right first."""
        self.pieces = []
        s, p, yaw = 0.0, (0.0, 0.0, 0.0), 0.0
        for i, length in enumerate(stretches):
            self.pieces.append(Piece("straight", s, length, p, yaw))
            s += length
            p = add(p, forward(yaw), length)
            if i + 1 < len(stretches):
                turn = 1 if yaw == 0 else -1
                arc = Piece("turn", s, TURN_RADIUS * math.pi / 2, p, yaw, turn)
                self.pieces.append(arc)
                s = arc.end
                p, yaw = arc.at(s)
                yaw = round(yaw)
                p = tuple(round(c, 6) for c in p)

    @property
    def length(self):
        return self.pieces[-1].end

    def piece_at(self, s):
        for piece in self.pieces:
            if s <= piece.end:
                return piece
        return self.pieces[-1]

    def at(self, s):
        return self.piece_at(s).at(s)

    def place(self, s, lateral=0.0, height=0.0):
        p, yaw = self.at(s)
        return add(add(p, right(yaw), lateral), (0, 1, 0), height), yaw

    def straights(self):
        return [p for p in self.pieces if p.kind == "straight"]

    def turns(self):
        return [p for p in self.pieces if p.kind == "turn"]

    def control_points(self):
        points = []
        for piece in self.pieces:
            steps = ARC_STEPS if piece.kind == "turn" else max(1, int(round(piece.length / POINT_SPACING)))
            first = 0 if not points else 1
            for i in range(first, steps + 1):
                p, _ = piece.at(piece.start + piece.length * i / steps)
                if not points or math.dist(points[-1], p) > 1e-4:
                    points.append(p)
        return points
