"""The runner: its Player, body, colliders, the five looks, the gold stack, the gauge, the score
texts and the bursts it spawns."""
import figures
from content import mesh, node, part, write_material, write_template

GOLD = "Materials/Gold"
GLOW = "Materials/Glow"

TILE_COUNT = 145          # tiles 1..145 are carried; child 0 is never switched by the wealth rules
TILES_PER_ROW = 5
ROWS_PER_LAYER = 3
TILE_SIZE = (0.19, 0.085, 0.12)
TILE_PITCH = (0.2, 0.095, 0.135)
START_TILES = 3           # the runner starts with a few tiles and as much wealth: the tramp's look

TIERS = ["Hobo", "Poor", "Decent", "Rich", "Millionaire"]
GAUGE_MATERIALS = ["Materials/Power/" + t for t in TIERS]
BURST_COLOURS = ["#a77b4f", "#9fb0c0", "#5aa0ff", "#c07bff", "#ffd24a"]

# Offsets of the five legs of the camera's fly-around at the top of the stairs, added to the
# runner's heading: the camera swings from behind to the runner's left (the finish area's
# Last_Pos), the side away from the stairs' partners, where it looks across at it and pans a
# little either way, then looks down the stairs from behind. Swinging to the side rather than to
# the front keeps the runner in view all along the first leg; a portrait view is only about 18
# degrees wide either side, so the pans stay within 10.
FLY_AROUND = [[27, 52, 0], [24, 42, 0], [24, 62, 0], [32, 52, 0], [22, 0, 0]]


def tile_slot(k):
    """Local position of the k-th carried tile (k = 1..145); slot 0 sits where tile 1 does."""
    i = max(k - 1, 0)
    per_layer = TILES_PER_ROW * ROWS_PER_LAYER
    layer, rest = divmod(i, per_layer)
    row, col = divmod(rest, TILES_PER_ROW)
    x = (col - (TILES_PER_ROW - 1) / 2) * TILE_PITCH[0]
    z = (row - (ROWS_PER_LAYER - 1) / 2) * TILE_PITCH[2]
    return [x, TILE_PITCH[1] * (layer + 0.5), z]


def gold_stack():
    tiles = []
    for k in range(TILE_COUNT + 1):
        active = 1 <= k <= START_TILES
        tiles.append(node("Tile %d" % k, tile_slot(k), active=active, components=[mesh("Box", list(TILE_SIZE), material=GOLD)]))
    # Carried in the arms, wider than the body: the camera behind the runner sees it grow at the
    # body's sides and over its shoulders, and never hides the look behind it.
    return node("GoldBartiles_Parent", [0, 0.8, 0.4], children=tiles)


def gauge_display(tier):
    """Child 0 of a look: the gauge the player watches, drawn by its tier's material's "_Fill"."""
    return node("Power", [0.6, 1.35, 0], children=[
        part("Fill", "Box", [0.16, 1.0, 0.16], None, [0, 0, 0], material=GAUGE_MATERIALS[tier]),
        part("Cap", "Cylinder", [0.26, 0.05, 0.26], "#ffd24a", [0, 0.55, 0], [90, 0, 0], material=GOLD),
        part("Base", "Box", [0.24, 0.06, 0.24], "#2b2b33", [0, -0.53, 0]),
        # Under the gauge, clear of the score texts over the head: the wealth, which the runner
        # writes as it changes, over the tier's name; both held inside the screen.
        node("Wealth", [0, -0.7, 0], components=[{"type": "TextMesh", "text": "0", "color": "#ffd24a", "size": 0.24,
                                                  "billboard": True, "keepOnScreen": True}]),
        node("Tier", [0, -0.9, 0], components=[{"type": "TextMesh", "text": TIERS[tier].upper(), "color": "#ffffff", "size": 0.14,
                                                "billboard": True, "keepOnScreen": True}]),
    ])


LOOKS_PATH = "Body/Model/Changeable_Playerparent"


def look_name(tier):
    return "Look %d %s" % (tier, TIERS[tier])


def look(tier, bones):
    return node(look_name(tier), active=(tier == 0),
                components=[{"type": "Changeable_Player", "Parent": "Body", "Particle": "Prefabs/Runner/LookBurst%d" % tier,
                             "playerNo": tier, "PowerMaterial_List": GAUGE_MATERIALS, "isChange": True}],
                children=[gauge_display(tier), figures.figure(tier, bones),
                          figures.outfit(tier, bones, LOOKS_PATH + "/" + look_name(tier))])


def score_text(positive):
    # A line about a head high, signed, held inside the screen at the steering limits.
    colour = "#7dff8a" if positive else "#ff6b6b"
    amount = {"type": "TextMesh", "text": "0", "prefix": "+" if positive else "-", "color": colour, "size": 0.5,
              "billboard": True, "keepOnScreen": True}
    return node("Positive" if positive else "Negative", children=[node("Amount", components=[amount])])


def burst(name, **fields):
    component = {"type": "Burst"}
    component.update(fields)
    return node(name, components=[component])


def write_bursts():
    write_template("Prefabs/Runner/HitBurst", burst("HitBurst", count=18, shape="Box", size=[0.16, 0.16, 0.16], material=GLOW,
                                                    color="#fff1a0", spread=75, speedMin=3, speedMax=6, gravity=7, spin=540,
                                                    lifetime=0.8))
    write_template("Prefabs/Runner/MoneyParticle", burst("MoneyParticle", count=10, shape="Sphere", size=[0.12, 0.12, 0.12],
                                                         material=GLOW, color="#ffe066", spread=55, speedMin=2, speedMax=4,
                                                         gravity=5, spin=0, lifetime=0.7, destroyWhenDone=True))
    write_template("Prefabs/Runner/FallingTile", burst("FallingTile", count=1, shape="Box", size=list(TILE_SIZE), material=GOLD,
                                                       spread=40, speedMin=3, speedMax=4.5, gravity=12, spin=600,
                                                       lifetime=1.4, shrink=False))
    for tier, colour in enumerate(BURST_COLOURS):
        write_template("Prefabs/Runner/LookBurst%d" % tier,
                       burst("LookBurst%d" % tier, count=26, shape="Box", size=[0.13, 0.13, 0.13], material=GLOW, color=colour,
                             spread=180, speedMin=1.5, speedMax=3.5, gravity=2.5, spin=360, lifetime=1.0))
    write_template("Prefabs/Runner/Positive", score_text(True))
    write_template("Prefabs/Runner/Negative", score_text(False))


def write_materials():
    write_material("Materials/Paint", "Lit", "#ffffff")
    write_material("Materials/GateGood", "Lit", "#3ee06a80")
    write_material("Materials/GateBad", "Lit", "#ff404080")
    tints = ["#e8d8c0", "#dfe6ee", "#dbe8ff", "#f0e0ff", "#fff2c0"]
    for path, tint in zip(GAUGE_MATERIALS, tints):
        # Gold lowers "_Fill" toward the next look: the bar draws what has come down as progress.
        write_material(path, "Gauge", tint, floats={"_Fill": 1.0, "_Reversed": 1.0})


def runner():
    bones = figures.figure_bones()
    model = node("Model", components=[{"type": "Animator", "controller": "Animators/Runner"}, {"type": "RagDoll"}],
                 children=[node("Changeable_Playerparent", children=[look(t, bones) for t in range(5)])])
    # The box covers legs and trunk, the capsule the head; the crash sites switch off one or the other.
    body = node("Body", components=[{"type": "BoxCollider", "size": [0.7, 1.0, 0.6], "center": [0, 0.6, 0.1]},
                                    {"type": "CapsuleCollider", "radius": 0.3, "height": 0.9, "center": [0, 1.6, 0]}],
                children=[model, gold_stack(),
                          # Score texts rise from over the head to well under the gates' labels.
                          node("Starttext", [0, 2.35, 0.3]),
                          node("Endtext", [0, 2.85, 0.3])])
    player = {
        "type": "Player",
        "Anim": "Body/Model",
        "fog": True,
        "fogColor": "#f4d2b0",
        "speed": 5,
        "leftRightMax": 2.4,
        "leftRightMin": -2.4,
        "child": "Body",
        "endOfPathMode": "Stop",
        "Positive": "Prefabs/Runner/Positive",
        "Negative": "Prefabs/Runner/Negative",
        "Starttext": "Body/Starttext",
        "Endtext": "Body/Endtext",
        "GoldBartiles_Parent": "Body/GoldBartiles_Parent",
        "particale_GoldBar": "Prefabs/Runner/FallingTile",
        "Changeable_Playerparent": LOOKS_PATH,
        "Power_Mat": GAUGE_MATERIALS[0],
        "GoldTile_Value": START_TILES,
        "Player_Changevalue": START_TILES,
        "Money_Particale": "Prefabs/Runner/MoneyParticle",
        "hurdleParticale": "Prefabs/Runner/HitBurst",
        "Stepobject": "Prefabs/Finish/StepObject",
        "LastPos": FLY_AROUND,
    }
    # Moved by the path each frame and, at the finish, driven by its velocity: a body without
    # gravity that nothing tips over. Its colliders sit clear of the ground.
    rigidbody = {"type": "Rigidbody", "useGravity": False, "constraints": "FreezeRotation", "mass": 70}
    return node("Runner", tag="Player", components=[player, rigidbody], children=[body])


def write_all():
    write_materials()
    write_bursts()
    write_template("Prefabs/Runner", runner())
