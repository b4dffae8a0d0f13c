"""The items laid along the track: each a trigger volume with the tag its rule answers to and a
primitive look a player recognises at a glance."""
from content import box_trigger, mesh, node, part, write_template

GOLD = "Materials/Gold"
GLOW = "Materials/Glow"
GATE_GOOD = "Materials/GateGood"
GATE_BAD = "Materials/GateBad"

# Every item's volume reaches from the road to this height, where the runner's legs and trunk
# run through it.
ITEM_HEIGHT = 1.1

GREEN = "#2fbf5a"
RED = "#e0383c"
WHITE = "#f4f4f4"
DARK = "#2b2b33"


def item_volume(width, depth):
    return box_trigger([width, ITEM_HEIGHT, depth], [0, ITEM_HEIGHT / 2, 0])


def gold_bar():
    ingot = node("Ingot", [0, 0.5, 0], [0, 20, 0],
                 components=[mesh("Box", [0.72, 0.2, 0.36], material=GOLD),
                             {"type": "Spinner", "degreesPerSecond": 140, "bobHeight": 0.08, "bobPeriod": 1.1}],
                 children=[part("Top", "Box", [0.52, 0.1, 0.24], None, [0, 0.14, 0], material=GOLD)])
    return node("GoldBar", tag="GoldBar", components=[item_volume(0.9, 0.9)], children=[ingot])


def money_particle():
    bills = []
    for i, (x, y, z, spin) in enumerate([(-0.35, 1.0, 0, 90), (0.3, 1.35, 0.1, -120), (0.0, 1.7, -0.1, 150)]):
        bills.append(node("Bill %d" % i, [x, y, z], [10, 0, 15 * (i - 1)],
                          components=[mesh("Box", [0.5, 0.02, 0.26], "#58b85c"),
                                      {"type": "Spinner", "degreesPerSecond": spin, "bobHeight": 0.12, "bobPeriod": 1.3 + 0.2 * i}],
                          children=[part("Mark", "Box", [0.16, 0.025, 0.16], "#2f7d37", [0, 0, 0])]))
    return node("MoneyParticle", tag="MoneyParticle", components=[item_volume(1.4, 1.0)], children=bills)


def obstacle():
    stripes = [part("Stripe %d" % i, "Box", [0.18, 0.56, 0.72], WHITE, [-0.42 + 0.42 * i, 0.28, 0]) for i in range(3)]
    return node("Ob", tag="Ob", components=[item_volume(1.3, 0.8)],
                children=[part("Block", "Box", [1.3, 0.55, 0.7], RED, [0, 0.275, 0])] + stripes)


def hurdle(width=3.6):
    half = width / 2
    segments = 6
    bar = [part("Bar %d" % i, "Box", [width / segments, 0.26, 0.26], RED if i % 2 == 0 else WHITE,
                [-half + width / segments * (i + 0.5), 0.95, 0]) for i in range(segments)]
    posts = [part("Post L", "Cylinder", [0.16, 1.2, 0.16], DARK, [-half, 0.6, 0]),
             part("Post R", "Cylinder", [0.16, 1.2, 0.16], DARK, [half, 0.6, 0])]
    feet = [part("Foot L", "Box", [0.3, 0.08, 0.6], DARK, [-half, 0.04, 0]),
            part("Foot R", "Box", [0.3, 0.08, 0.6], DARK, [half, 0.04, 0])]
    return node("Hurdle", tag="Hurdle", components=[item_volume(width, 0.6)], children=posts + feet + bar)


def gate(good):
    colour = GREEN if good else RED
    width, height = 2.8, 2.5
    half = width / 2
    sign = [part("Sign Bar", "Box", [0.9, 0.22, 0.06], WHITE, [0, 1.35, -0.05])]
    if good:
        sign.append(part("Sign Stem", "Box", [0.22, 0.9, 0.06], WHITE, [0, 1.35, -0.05]))
    children = [
        part("Post L", "Box", [0.2, height, 0.2], colour, [-half, height / 2, 0]),
        part("Post R", "Box", [0.2, height, 0.2], colour, [half, height / 2, 0]),
        part("Beam", "Box", [width + 0.2, 0.22, 0.22], colour, [0, height, 0]),
        part("Panel", "Box", [width - 0.2, height - 0.2, 0.04], None, [0, height / 2, 0],
             material=GATE_GOOD if good else GATE_BAD),
        node("Label", [0, height + 0.75, 0],
             components=[{"type": "TextMesh", "text": "+6" if good else "-6", "color": "#b8ffc4" if good else "#ffc0c0",
                          "size": 0.9, "billboard": True}]),
    ] + sign
    return node("Pos" if good else "Neg", tag="Pos" if good else "Neg",
                components=[item_volume(width - 0.1, 0.6)], children=children)


def turn_marker():
    # An invisible volume: the level gives each marker the box of its turn and the stretch it opens.
    return node("Enter", tag="Enter",
                components=[{"type": "Enter", "No": 0, "Rotation": 0},
                            box_trigger([8, 3, 8], [0, 1.5, 0])])


def gambling_table():
    legs = [part("Leg %d" % i, "Cylinder", [0.12, 0.8, 0.12], "#5a3a1e", [x, 0.4, z])
            for i, (x, z) in enumerate([(-0.85, -0.4), (0.85, -0.4), (-0.85, 0.4), (0.85, 0.4)])]
    chips = []
    for i, (x, z, colour, n) in enumerate([(-0.55, 0.15, "#d23c3c", 4), (-0.3, -0.2, "#2f5fd0", 3),
                                           (0.45, 0.2, "#1d1d1d", 5), (0.6, -0.15, "#f2f2f2", 2)]):
        chips.append(part("Chips %d" % i, "Cylinder", [0.16, 0.035 * n, 0.16], colour, [x, 0.93 + 0.0175 * n, z]))
    cards = [part("Card %d" % i, "Box", [0.14, 0.01, 0.2], WHITE, [0.05 + 0.17 * i, 0.93, 0.25], [0, 8 * i - 8, 0]) for i in range(3)]
    wheel = node("Wheel", [0, 0.95, -0.1], components=[mesh("Cylinder", [0.42, 0.06, 0.42], "#7a1f1f"),
                                                        {"type": "Spinner", "degreesPerSecond": 200}],
                 children=[part("Hub", "Cylinder", [0.1, 0.1, 0.1], "#ffd24a", [0, 0.05, 0]),
                           part("Spoke", "Box", [0.4, 0.02, 0.04], "#ffd24a", [0, 0.04, 0])])
    sign = node("Sign", [0, 2.6, 0], components=[{"type": "TextMesh", "text": "BET", "color": "#ffd24a", "size": 0.8, "billboard": True}])
    lamp = part("Lamp", "Sphere", [0.3, 0.3, 0.3], "#fff2a8", [0, 2.0, 0], material=GLOW)
    return node("Gambling", tag="Gambling", components=[item_volume(2.2, 1.4)],
                children=[part("Rim", "Box", [2.1, 0.1, 1.2], "#6b4423", [0, 0.84, 0]),
                          part("Felt", "Box", [1.95, 0.06, 1.05], "#1f7a3a", [0, 0.89, 0])] + legs + chips + cards
                + [wheel, sign, lamp])


def girl():
    skin, dress, hair = "#f3c6a0", "#ff5fa8", "#6a3b1c"
    # Bone names and origins as the animation controllers expect them, so she idles in place.
    legs = []
    for side, x in (("L", -0.09), ("R", 0.09)):
        legs.append(node("Leg" + side, [x, 0.82, 0], components=[mesh("Capsule", [0.11, 0.42, 0.11], skin, offset=[0, -0.21, 0])],
                         children=[node("Shin" + side, [0, -0.42, 0], components=[mesh("Capsule", [0.1, 0.4, 0.1], skin, offset=[0, -0.2, 0])],
                                        children=[part("Shoe", "Box", [0.11, 0.07, 0.2], dress, [0, -0.4, 0.03])])]))
    arms = []
    for side, x, z in (("L", -0.22, -18), ("R", 0.22, 18)):
        arms.append(node("Arm" + side, [x, 0.42, 0], [0, 0, z], components=[mesh("Capsule", [0.08, 0.3, 0.08], skin, offset=[0, -0.15, 0])],
                         children=[node("ForeArm" + side, [0, -0.3, 0], components=[mesh("Capsule", [0.07, 0.28, 0.07], skin, offset=[0, -0.14, 0])])]))
    head = node("Head", [0, 0.5, 0], components=[mesh("Sphere", [0.27, 0.3, 0.27], skin, offset=[0, 0.15, 0])],
                children=[part("Hair", "Sphere", [0.31, 0.3, 0.3], hair, [0, 0.2, -0.04]),
                          part("Hair Back", "Box", [0.28, 0.42, 0.1], hair, [0, 0.02, -0.12]),
                          part("Bow", "Box", [0.2, 0.08, 0.06], dress, [0, 0.36, -0.02])])
    spine = node("Spine", [0, 0.06, 0], components=[mesh("Capsule", [0.3, 0.5, 0.2], dress, offset=[0, 0.24, 0])],
                 children=[head] + arms)
    skirt = part("Skirt", "Cylinder", [0.5, 0.42, 0.42], dress, [0, -0.1, 0])
    hips = node("Hips", [0, 0.86, 0], components=[mesh("Box", [0.28, 0.14, 0.18], dress)], children=[spine, skirt] + legs)
    heart = node("Heart", [0, 2.05, 0], [0, 0, 0], components=[{"type": "Spinner", "degreesPerSecond": 90, "bobHeight": 0.1, "bobPeriod": 1.4}],
                 children=[part("Lobe L", "Sphere", [0.2, 0.2, 0.12], dress, [-0.07, 0.05, 0], material=GLOW),
                           part("Lobe R", "Sphere", [0.2, 0.2, 0.12], dress, [0.07, 0.05, 0], material=GLOW),
                           part("Tip", "Box", [0.17, 0.17, 0.1], dress, [0, -0.04, 0], [0, 0, 45], material=GLOW)])
    figure = node("Figure", components=[{"type": "Animator", "controller": "Animators/Partner"}], children=[hips])
    return node("Girl", tag="Girl", components=[item_volume(1.2, 1.0)], children=[figure, heart])


def finish_hurdle():
    width, height = 2.8, 2.6
    half = width / 2
    cross = [part("Cross %d" % i, "Box", [0.22, 1.7, 0.06], WHITE, [0, 1.45, -0.06], [0, 0, a]) for i, a in enumerate((40, -40))]
    return node("FinishHurdle", tag="FinishHurdle", components=[item_volume(width, 0.8)],
                children=[part("Post L", "Box", [0.25, height, 0.25], DARK, [-half, height / 2, 0]),
                          part("Post R", "Box", [0.25, height, 0.25], DARK, [half, height / 2, 0]),
                          part("Wall", "Box", [width, 2.1, 0.1], "#b51d24", [0, 1.45, 0]),
                          node("Label", [0, height + 0.6, 0],
                               components=[{"type": "TextMesh", "text": "STOP", "color": "#ff8080", "size": 0.8, "billboard": True}])]
                + cross)


def divider(length=14.0):
    n = 7
    blocks = [part("Block %d" % i, "Box", [0.3, 0.7, length / n], RED if i % 2 == 0 else WHITE,
                   [0, 0.35, -length / 2 + length / n * (i + 0.5)]) for i in range(n)]
    return node("Divider", children=blocks)


def write_all():
    write_template("Prefabs/Track/GoldBar", gold_bar())
    write_template("Prefabs/Track/MoneyParticle", money_particle())
    write_template("Prefabs/Track/Ob", obstacle())
    write_template("Prefabs/Track/Hurdle", hurdle())
    write_template("Prefabs/Track/Pos", gate(True))
    write_template("Prefabs/Track/Neg", gate(False))
    write_template("Prefabs/Track/Enter", turn_marker())
    write_template("Prefabs/Track/Gambling", gambling_table())
    write_template("Prefabs/Track/Girl", girl())
    write_template("Prefabs/Track/FinishHurdle", finish_hurdle())
    write_template("Prefabs/Track/Divider", divider())
