"""The five looks of the runner, from a ragged tramp to a millionaire: one humanoid, bone objects
named as the animation controller drives them, dressed differently for each wealth tier."""
from content import node, part

GOLD = "Materials/Gold"

SKIN = "#f1c27d"

# Body colours per look: shirt or coat, sleeves, trousers, shoes, hair.
OUTFITS = [
    dict(coat="#7b5a3a", sleeve="#6a4a2e", trousers="#4a3b2c", shoes="#2a2018", hair="#5b4a3a"),  # tramp
    dict(coat="#5d86c4", sleeve=SKIN, trousers="#35507a", shoes="#f2f2f2", hair="#3b2a1c"),       # poor
    dict(coat="#f4f4f4", sleeve="#f4f4f4", trousers="#6d7380", shoes="#6b3e1e", hair="#2e2016"),  # decent
    dict(coat="#1f2d4f", sleeve="#1f2d4f", trousers="#1f2d4f", shoes="#111111", hair="#1c140e"),  # rich
    dict(coat="#5b1f7a", sleeve="#5b1f7a", trousers="#141414", shoes="#111111", hair="#1c140e"),  # millionaire
]


def accessories(tier):
    """Pieces by the bone they hang on: what tells the looks apart at a glance."""
    a = {"Head": [], "Spine": [], "ForeArmR": [], "ForeArmL": [], "Hips": []}
    if tier == 0:
        a["Head"] += [part("Beanie", "Sphere", [0.33, 0.2, 0.33], "#8a8a80", [0, 0.27, -0.01]),
                      part("Stubble", "Box", [0.2, 0.08, 0.05], "#5b4a3a", [0, 0.05, 0.13])]
        a["Spine"] += [part("Patch Back", "Box", [0.16, 0.14, 0.03], "#b08a4a", [0.06, 0.3, -0.14], [0, 0, 12]),
                       part("Patch Front", "Box", [0.12, 0.12, 0.03], "#9a9a6a", [-0.08, 0.2, 0.14], [0, 0, -10]),
                       part("Bindle Stick", "Cylinder", [0.04, 1.1, 0.04], "#7a5230", [0.2, 0.62, 0.14], [35, 0, -15]),
                       part("Bindle", "Sphere", [0.3, 0.26, 0.3], "#c0392b", [0.32, 1.0, 0.44])]
    elif tier == 1:
        a["Head"] += [part("Cap", "Cylinder", [0.31, 0.1, 0.31], "#d63a3a", [0, 0.29, -0.01]),
                      part("Cap Peak", "Box", [0.22, 0.03, 0.16], "#d63a3a", [0, 0.26, -0.2])]
        a["Spine"] += [part("Number", "Box", [0.16, 0.2, 0.02], "#ffffff", [0, 0.3, 0.135])]
    elif tier == 2:
        a["Spine"] += [part("Tie", "Box", [0.07, 0.32, 0.03], "#2f5fd0", [0, 0.32, 0.14]),
                       part("Collar", "Box", [0.24, 0.05, 0.24], "#ffffff", [0, 0.52, 0])]
        a["ForeArmL"] += [part("Watch", "Cylinder", [0.1, 0.05, 0.1], "#3a3a3a", [0, -0.2, 0])]
    elif tier == 3:
        a["Head"] += [part("Shades", "Box", [0.26, 0.06, 0.04], "#0d0d0d", [0, 0.17, 0.14])]
        a["Spine"] += [part("Shirt", "Box", [0.14, 0.34, 0.03], "#ffffff", [0, 0.32, 0.135]),
                       part("Tie", "Box", [0.06, 0.3, 0.035], "#c0282d", [0, 0.31, 0.145])]
        a["ForeArmR"] += [part("Briefcase", "Box", [0.1, 0.3, 0.4], "#6b3e1e", [0.02, -0.42, 0.0]),
                          part("Handle", "Box", [0.04, 0.06, 0.14], "#3a2010", [0.02, -0.25, 0.0])]
    else:
        a["Head"] += [part("Shades", "Box", [0.26, 0.06, 0.04], "#0d0d0d", [0, 0.17, 0.14]),
                      part("Hat Brim", "Cylinder", [0.44, 0.03, 0.44], "#111111", [0, 0.3, 0]),
                      part("Top Hat", "Cylinder", [0.27, 0.34, 0.27], "#111111", [0, 0.47, 0]),
                      part("Hat Band", "Cylinder", [0.28, 0.06, 0.28], "#ffd24a", [0, 0.34, 0], material=GOLD)]
        a["Spine"] += [part("Chain %d" % i, "Sphere", [0.07, 0.07, 0.07], "#ffd24a", [x, y, 0.14], material=GOLD)
                       for i, (x, y) in enumerate([(-0.12, 0.46), (-0.08, 0.38), (-0.03, 0.33), (0.03, 0.33), (0.08, 0.38), (0.12, 0.46)])]
        a["Spine"] += [part("Medal", "Cylinder", [0.14, 0.03, 0.14], "#ffd24a", [0, 0.27, 0.15], [90, 0, 0], material=GOLD)]
        a["ForeArmR"] += [part("Briefcase", "Box", [0.1, 0.3, 0.4], "#ffd24a", [0.02, -0.42, 0.0], material=GOLD)]
    return a


def bone(name, position, shape, size, colour, offset, extra, children=(), rotation=None):
    mesh = {"type": "MeshRenderer", "shape": shape, "size": size, "material": "Materials/Paint", "color": colour, "offset": offset}
    return node(name, position, rotation, components=[mesh], children=list(children) + extra.get(name, []))


def figure(tier):
    o, extra = OUTFITS[tier], accessories(tier)
    legs, arms = [], []
    for side, x in (("L", -0.1), ("R", 0.1)):
        shin = bone("Shin" + side, [0, -0.43, 0], "Capsule", [0.12, 0.44, 0.12], o["trousers"], [0, -0.21, 0], extra,
                    [part("Shoe", "Box", [0.13, 0.08, 0.24], o["shoes"], [0, -0.43, 0.04])])
        legs.append(bone("Leg" + side, [x, -0.02, 0], "Capsule", [0.14, 0.46, 0.14], o["trousers"], [0, -0.22, 0], extra, [shin]))
    for side, x in (("L", -0.25), ("R", 0.25)):
        fore = bone("ForeArm" + side, [0, -0.28, 0], "Capsule", [0.09, 0.28, 0.09], o["sleeve"], [0, -0.13, 0], extra,
                    [part("Hand", "Sphere", [0.1, 0.1, 0.1], SKIN, [0, -0.29, 0])])
        arms.append(bone("Arm" + side, [x, 0.48, 0], "Capsule", [0.1, 0.3, 0.1], o["coat"], [0, -0.14, 0], extra, [fore],
                         rotation=[0, 0, 8 if side == "L" else -8]))
    head = bone("Head", [0, 0.56, 0], "Sphere", [0.28, 0.3, 0.28], SKIN, [0, 0.15, 0], extra,
                [part("Hair", "Sphere", [0.3, 0.18, 0.3], o["hair"], [0, 0.24, -0.02])])
    spine = bone("Spine", [0, 0.06, 0], "Box", [0.4, 0.52, 0.26], o["coat"], [0, 0.27, 0], extra, [head] + arms)
    hips = bone("Hips", [0, 0.95, 0], "Box", [0.36, 0.18, 0.24], o["trousers"], [0, 0, 0], extra, [spine] + legs)
    return node("Figure", children=[hips])


def look_figures():
    return [figure(t) for t in range(5)]
