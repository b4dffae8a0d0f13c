"""The five worlds the levels run through, each a band of levels with its own ground, road, curb,
rails, scenery, sky, fog, light and finish area. Everything here is looks: no item, path or volume
depends on the world."""
import math
from collections import namedtuple

import scenery
from content import PAINT, mesh, nested, node, part, r
from track import TURN_RADIUS

GLOW = "Materials/Glow"
MARBLE = "Materials/Marble"

ROAD_WIDTH = 6.0
RAIL_OFFSET = 3.45

# A rail: its bar's size and colours (turns alternate the two), posts every `post_step` units
# (0: none) and the material the bar is drawn in.
Rail = namedtuple("Rail", "height width lift colour turn_colour post_step post_colour post_height material")

# Rooftop corners clear of the finale's walks, partners and camera legs, for the world's props.
DECOR_SPOTS = [[-7.2, 10.0, 56.2], [7.2, 10.0, 56.2], [-7.3, 10.0, 44.0]]

# Scenery: (prefab, share, nearest and farthest sideways distance from the road's centre).
World = namedtuple("World", "name first last ground road curb curb_width curb_material rail skies fog light ambient "
                            "scenery finish decor")

WORLDS = [
    World("Beach", 1, 4, ground="#ecd9a0", road="#6a6f7c", curb="#ffffff", curb_width=0.8, curb_material=PAINT,
          rail=Rail(0.16, 0.14, 0.55, "#fff6e0", "#39b7e8", 2.5, "#d9b98a", 0.75, PAINT),
          skies=[("#3aa4f0", "#bfeaff"), ("#2f8fe6", "#ffe2a8")], fog="#d8eef5", light="#fff7e6", ambient="#8fa0b0",
          scenery=[("Palm", 5, 4.8, 12.0), ("Umbrella", 3, 4.6, 7.0), ("BeachHut", 2, 9.0, 18.0)],
          finish=dict(posts="#39b7e8", banner="#ff7a3c", floor="#fff3d6", pillars="#f7e2b8", walls="#ffffff",
                      dance="#3ad1ff", bed="#ffd0a8", sign="#ff7a3c"),
          decor=["Palm", "Palm", "Umbrella"]),
    World("City", 5, 8, ground="#8d9199", road="#3b3e47", curb="#ffd02e", curb_width=0.7, curb_material=PAINT,
          rail=Rail(0.55, 0.2, 0.35, "#b8bec8", "#ffd02e", 4.0, "#5a606b", 0.9, PAINT),
          skies=[("#6f9fd8", "#e6eef5"), ("#5c8ccc", "#f2dcc8")], fog="#dfe5ec", light="#fffaf0", ambient="#8a8fa0",
          scenery=[("StreetLamp", 3, 4.4, 4.9), ("Building", 4, 10.0, 22.0), ("Tower", 3, 14.0, 30.0)],
          finish=dict(posts="#ffd02e", banner="#2a62d6", floor="#c9ccd2", pillars="#7d838e", walls="#e8ebef",
                      dance="#ff4fa0", bed="#9fb8e8", sign="#ffd02e"),
          decor=["StreetLamp", "StreetLamp"]),
    World("Canyon", 9, 12, ground="#d88a52", road="#8a6650", curb="#f2d9b0", curb_width=1.2, curb_material=PAINT,
          rail=Rail(0.14, 0.16, 0.7, "#8a5a33", "#c0392b", 3.0, "#6b4423", 0.95, PAINT),
          skies=[("#f08a3c", "#ffe0a0"), ("#e0743a", "#ffd08a")], fog="#f2c08a", light="#ffe8c8", ambient="#a07a60",
          scenery=[("Cactus", 4, 4.6, 9.0), ("Rock", 3, 5.0, 10.0), ("Mesa", 3, 12.0, 30.0)],
          finish=dict(posts="#8a5a33", banner="#d35400", floor="#e8c9a0", pillars="#b5532e", walls="#f2d9b0",
                      dance="#ffb02e", bed="#e39a62", sign="#ffe14a"),
          decor=["Cactus", "Cactus", "Rock"]),
    World("Snow", 13, 16, ground="#eef4fa", road="#7d91a8", curb="#e0383c", curb_width=0.6, curb_material=PAINT,
          rail=Rail(0.5, 0.5, 0.2, "#ffffff", "#e0383c", 3.0, "#e0383c", 1.3, PAINT),
          skies=[("#8cc4f0", "#f4fbff"), ("#a8b8e8", "#fdf0f6")], fog="#eef6fc", light="#ffffff", ambient="#9aa8c0",
          scenery=[("Pine", 5, 5.0, 14.0), ("Snowman", 2, 4.6, 6.5), ("Igloo", 2, 9.0, 16.0)],
          finish=dict(posts="#e0383c", banner="#2f6fd0", floor="#f4f8fc", pillars="#c9dcee", walls="#ffffff",
                      dance="#6fd6ff", bed="#e6eef8", sign="#6fd6ff"),
          decor=["Pine", "Snowman", "Pine"]),
    World("Neon", 17, 21, ground="#17142a", road="#262338", curb="#ff3fd8", curb_width=0.5, curb_material=GLOW,
          rail=Rail(0.12, 0.12, 0.6, "#39f3ff", "#ff3fd8", 3.0, "#2a2740", 0.7, GLOW),
          skies=[("#0a0620", "#4a1f6e"), ("#100828", "#6a2a5e")], fog="#241640", light="#b8b0ff", ambient="#5a4a80",
          scenery=[("NeonPole", 3, 4.4, 5.0), ("NeonTower", 4, 11.0, 28.0), ("NeonSign", 2, 7.0, 11.0)],
          finish=dict(posts="#39f3ff", banner="#ff3fd8", floor="#2a2740", pillars="#39f3ff", walls="#3a355a",
                      dance="#39f3ff", bed="#ff3fd8", sign="#39f3ff"),
          decor=["NeonPole", "NeonPole", "NeonPole"]),
]


def of_level(level):
    for world in WORLDS:
        if world.first <= level <= world.last:
            return world
    raise ValueError("no world holds level %d" % level)


def mix(a, b, t):
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join("%02x" % round(x + (y - x) * t) for x, y in zip(ca, cb))


def sky(level):
    """(top, bottom) of the level's sky: its world's two skies blended along the band."""
    world = of_level(level)
    t = (level - world.first) / max(1, world.last - world.first)
    (top0, bottom0), (top1, bottom1) = world.skies
    return mix(top0, top1, t), mix(bottom0, bottom1, t)


def look(level):
    """The level's fog and light, set when the level is built; the sky is the level's own material."""
    world = of_level(level)
    return node("Look", components=[{"type": "SceneRenderSettings", "fog": True, "fogColor": world.fog,
                                     "fogStart": 30, "fogEnd": 140, "skyMaterial": "Levels/Mats/Sunset%d" % level,
                                     "lightDirection": [-0.4, -1, 0.6], "lightColor": world.light, "ambient": world.ambient}])


def ground(track, world):
    points = track.control_points()
    xs, zs = [p[0] for p in points], [p[2] for p in points]
    # Past the camera's far clip from anywhere on the level: the ground's edge is never seen, so a
    # camera turned off the track's axes still sees a level horizon.
    margin = 600.0
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    w, d = max(xs) - min(xs) + 2 * margin, max(zs) - min(zs) + 2 * margin
    # The ragdoll lands on the ground's collider.
    return node("Ground", [cx, -0.02, cz],
                components=[mesh("Plane", [w, 1, d], world.ground),
                            {"type": "BoxCollider", "size": r([w, 1, d]), "center": [0, -0.5, 0]}])


def road(track, world):
    points = [list(r(p)) for p in track.control_points()]
    return node("Track", components=[
        {"type": "LevelPath", "points": points},
        {"type": "MeshRenderer", "shape": "Road", "size": [ROAD_WIDTH, 1, 1], "offset": [0, 0.025, 0], "material": PAINT,
         "color": world.road, "path": "Track"},
    ], children=[node("Curb", components=[
        {"type": "MeshRenderer", "shape": "Road", "size": [ROAD_WIDTH + world.curb_width, 1, 1], "offset": [0, 0.012, 0],
         "material": world.curb_material, "color": world.curb, "path": "Track"}])])


def side_tag(side):
    return "L" if side < 0 else "R"


def rails(track, world):
    rail, parts = world.rail, []

    def bar(name, s, side, length, colour):
        p, yaw = track.place(s, side * RAIL_OFFSET, rail.lift)
        parts.append(part(name, "Box", [rail.width, rail.height, length], colour, list(p), [0, yaw, 0], material=rail.material))

    for k, piece in enumerate(track.pieces):
        if piece.kind == "straight":
            for side in (-1, 1):
                bar("Rail %d %s" % (k, side_tag(side)), piece.start + piece.length / 2, side, piece.length, rail.colour)
        else:
            steps = 8
            for i in range(steps):
                for side in (-1, 1):
                    radius = TURN_RADIUS - side * RAIL_OFFSET * piece.turn
                    length = abs(radius) * math.pi / 2 / steps + 0.1
                    bar("Rail %d.%d %s" % (k, i, side_tag(side)), piece.start + piece.length * (i + 0.5) / steps, side, length,
                        rail.turn_colour if i % 2 == 0 else rail.colour)
        if rail.post_step and piece.kind == "straight":
            n = int(piece.length / rail.post_step)
            for i in range(n + 1):
                for side in (-1, 1):
                    p, yaw = track.place(piece.start + piece.length * i / max(n, 1), side * RAIL_OFFSET)
                    parts.append(part("Post %d.%d %s" % (k, i, side_tag(side)), "Box", [0.16, rail.post_height, 0.16], rail.post_colour,
                                      [p[0], rail.post_height / 2, p[2]], [0, yaw, 0]))
    return node("Rails", children=parts)


def scenery_along(track, world, rng):
    """Props along every straight, either side in turn, each kind at its own distance from the road."""
    kinds = [name for name, share, _, _ in world.scenery for _ in range(share)]
    reach = {name: (near, far) for name, _, near, far in world.scenery}
    props = []
    for k, piece in enumerate(track.straights()):
        s, side = piece.start + (2.0 if k == 0 else 8.0), 1
        while s < piece.end - 8.0:
            name = rng.choice(kinds)
            near, far = reach[name]
            p, yaw = track.place(s, side * rng.uniform(near, far))
            turned = yaw + (90 if side > 0 else -90) if name in ("StreetLamp", "NeonSign", "BeachHut", "Igloo") else rng.uniform(0, 360)
            props.append(nested(scenery.path(name), "%s %d.%d" % (name, k, len(props)), list(p), [0, turned, 0]))
            side = -side
            s += rng.uniform(3.0, 6.0)
    return node("Scenery", children=props)


def finish_area(world, position, yaw):
    """The finish area recoloured for the world, with a few of its props on the rooftop's corners."""
    f = world.finish
    colour = lambda c: {"components": {"MeshRenderer": {"color": c}}}
    overrides = {"Finish Gate/Post L": colour(f["posts"]), "Finish Gate/Post R": colour(f["posts"]),
                 "Finish Gate/Banner": colour(f["banner"]), "Rooftop/Dance Floor": colour(f["dance"]),
                 "Rooftop/Bed": colour(f["bed"]), "Rooftop/Sign": {"components": {"TextMesh": {"color": f["sign"]}}}}
    for name in ("Floor Left", "Floor Right Front", "Floor Right Back", "Floor Right Edge"):
        overrides["Rooftop/" + name] = colour(f["floor"])
    for name in ("Pool Wall Left", "Pool Wall Front", "Pool Wall Back"):
        overrides["Rooftop/" + name] = colour(f["walls"])
    for i in range(8):
        overrides["Rooftop/Pillar %d" % i] = colour(f["pillars"])
    decor = [nested(scenery.path(name), "%s %d" % (name, i), at, [0, 40 * i, 0]) for i, (name, at) in enumerate(zip(world.decor, DECOR_SPOTS))]
    return nested("Prefabs/FinishArea", "FinishArea", list(position), [0, yaw, 0], overrides,
                  children=[node("Decor", children=decor)])
