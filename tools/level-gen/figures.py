"""The five looks of the runner, from a ragged tramp to a millionaire.

Each look is the ragdoll figure (Prefabs/RagdollFigure) dressed by overrides of its meshes'
colours, plus an "Outfit": a second chain of objects named like the figure's bones, at the same
rest poses, that carries the hats, ties, chains and cases. The runner's animator drives every
object of a bone's name, so the outfit moves with the figure; each outfit bone that carries a
piece has a collider-less body jointed to the figure's bone of its name, so after a crash the
pieces fall with the ragdoll's limbs."""
import json
import os

from content import PAINT, ROOT, node, part

GOLD = "Materials/Gold"
SKIN = "#f1c27d"
FIGURE = "Prefabs/RagdollFigure"

# Colours per look: coat (torso and upper arms), sleeves (forearms), trousers, shoes, hands.
OUTFITS = [
    dict(coat="#7b5a3a", sleeve="#6a4a2e", trousers="#4a3b2c", shoes="#2a2018", hands=SKIN),    # tramp
    dict(coat="#5d86c4", sleeve=SKIN, trousers="#35507a", shoes="#f2f2f2", hands=SKIN),         # poor
    dict(coat="#f4f4f4", sleeve="#f4f4f4", trousers="#6d7380", shoes="#6b3e1e", hands=SKIN),    # decent
    dict(coat="#1f2d4f", sleeve="#1f2d4f", trousers="#1f2d4f", shoes="#111111", hands=SKIN),    # rich
    dict(coat="#5b1f7a", sleeve="#5b1f7a", trousers="#141414", shoes="#111111", hands="#f4f4f4"),  # millionaire
]


def figure_bones():
    """Bone paths of the ragdoll figure with their rest positions, read from its file."""
    with open(os.path.join(ROOT, FIGURE + ".json"), encoding="utf-8") as f:
        root = json.load(f)["template"]
    bones = {}

    def walk(n, path):
        for c in n.get("children", []):
            if any(comp["type"] == "Rigidbody" for comp in c.get("components", [])):
                p = path + [c["name"]]
                bones[c["name"]] = ("/".join(p), c.get("position", [0, 0, 0]))
                walk(c, p)

    walk(root, [])
    return bones


def pieces(tier):
    """Outfit pieces by the bone they hang on: what tells the looks apart at a glance."""
    a = {"Head": [], "Spine": [], "ForeArmR": [], "ForeArmL": []}
    if tier == 0:
        a["Head"] += [part("Beanie", "Sphere", [0.27, 0.16, 0.27], "#8a8a80", [0, 0.22, -0.01]),
                      part("Stubble", "Box", [0.17, 0.07, 0.04], "#5b4a3a", [0, 0.05, 0.11])]
        a["Spine"] += [part("Patch Back", "Box", [0.16, 0.14, 0.03], "#b08a4a", [0.06, 0.3, -0.13], [0, 0, 12]),
                       part("Patch Front", "Box", [0.12, 0.12, 0.03], "#9a9a6a", [-0.08, 0.2, 0.13], [0, 0, -10]),
                       part("Bindle Stick", "Cylinder", [0.04, 1.1, 0.04], "#7a5230", [0.2, 0.62, 0.14], [35, 0, -15]),
                       part("Bindle", "Sphere", [0.3, 0.26, 0.3], "#c0392b", [0.32, 1.0, 0.44])]
    elif tier == 1:
        a["Head"] += [part("Hair", "Sphere", [0.26, 0.14, 0.26], "#3b2a1c", [0, 0.2, -0.01]),
                      part("Cap", "Cylinder", [0.26, 0.09, 0.26], "#d63a3a", [0, 0.24, -0.01]),
                      part("Cap Peak", "Box", [0.2, 0.03, 0.14], "#d63a3a", [0, 0.21, -0.17])]
        a["Spine"] += [part("Number", "Box", [0.16, 0.2, 0.02], "#ffffff", [0, 0.3, 0.125])]
    elif tier == 2:
        a["Head"] += [part("Hair", "Sphere", [0.26, 0.13, 0.26], "#2e2016", [0, 0.21, -0.02])]
        a["Spine"] += [part("Tie", "Box", [0.07, 0.32, 0.03], "#2f5fd0", [0, 0.3, 0.125]),
                       part("Collar", "Box", [0.24, 0.05, 0.25], "#ffffff", [0, 0.5, 0])]
        a["ForeArmL"] += [part("Watch", "Cylinder", [0.1, 0.05, 0.1], "#3a3a3a", [0, -0.2, 0])]
    elif tier == 3:
        a["Head"] += [part("Hair", "Sphere", [0.26, 0.12, 0.26], "#1c140e", [0, 0.21, -0.02]),
                      part("Shades", "Box", [0.22, 0.05, 0.04], "#0d0d0d", [0, 0.15, 0.11])]
        a["Spine"] += [part("Shirt", "Box", [0.14, 0.34, 0.03], "#ffffff", [0, 0.31, 0.122]),
                       part("Tie", "Box", [0.06, 0.3, 0.035], "#c0282d", [0, 0.3, 0.13])]
        a["ForeArmR"] += [part("Briefcase", "Box", [0.1, 0.3, 0.4], "#6b3e1e", [0.02, -0.42, 0.0]),
                          part("Handle", "Box", [0.04, 0.06, 0.14], "#3a2010", [0.02, -0.25, 0.0])]
    else:
        a["Head"] += [part("Shades", "Box", [0.22, 0.05, 0.04], "#0d0d0d", [0, 0.15, 0.11]),
                      part("Hat Brim", "Cylinder", [0.4, 0.03, 0.4], "#111111", [0, 0.25, 0]),
                      part("Top Hat", "Cylinder", [0.24, 0.32, 0.24], "#111111", [0, 0.41, 0]),
                      part("Hat Band", "Cylinder", [0.25, 0.06, 0.25], "#ffd24a", [0, 0.29, 0], material=GOLD)]
        a["Spine"] += [part("Chain %d" % i, "Sphere", [0.07, 0.07, 0.07], "#ffd24a", [x, y, 0.13], material=GOLD)
                       for i, (x, y) in enumerate([(-0.12, 0.46), (-0.08, 0.38), (-0.03, 0.33), (0.03, 0.33), (0.08, 0.38), (0.12, 0.46)])]
        a["Spine"] += [part("Medal", "Cylinder", [0.14, 0.03, 0.14], "#ffd24a", [0, 0.27, 0.14], [90, 0, 0], material=GOLD)]
        a["ForeArmR"] += [part("Briefcase", "Box", [0.1, 0.3, 0.4], "#ffd24a", [0.02, -0.42, 0.0], material=GOLD)]
    return a


def paint(colour):
    return {"components": {"MeshRenderer": {"material": PAINT, "color": colour}}}


def figure(tier, bones):
    o = OUTFITS[tier]
    colours = {"Hips": o["trousers"], "Spine": o["coat"], "Head": SKIN, "ArmL": o["coat"], "ArmR": o["coat"],
               "ForeArmL": o["sleeve"], "ForeArmR": o["sleeve"], "LegL": o["trousers"], "LegR": o["trousers"],
               "ShinL": o["trousers"], "ShinR": o["trousers"]}
    overrides = {}
    for name, (path, _) in bones.items():
        overrides[path + "/Mesh"] = paint(colours[name])
        if name.startswith("ForeArm"):
            overrides[path + "/Hand"] = paint(o["hands"])
        if name.startswith("Shin"):
            overrides[path + "/Foot"] = paint(o["shoes"])
    return {"template": FIGURE, "name": "Figure", "overrides": overrides}


def outfit(tier, bones, look_path):
    """The outfit chain: the bones from the hips to every bone that carries a piece."""
    carried = {name: p for name, p in pieces(tier).items() if p}
    needed = set()
    for name in carried:
        needed.update(bones[name][0].split("/"))

    def build(name):
        path, position = bones[name]
        children = [build(c) for c, (p, _) in bones.items() if c in needed and p.rsplit("/", 1)[0] == path and "/" in p]
        components = []
        if name in carried:
            components = [{"type": "Rigidbody", "mass": 0.2, "isKinematic": True},
                          {"type": "CharacterJoint", "connectedBody": look_path + "/Figure/" + path,
                           "twistLimit": 0, "swing1Limit": 0, "swing2Limit": 0}]
        return node(name, position, components=components, children=children + carried.get(name, []))

    roots = [name for name, (p, _) in bones.items() if "/" not in p and name in needed]
    return node("Outfit", children=[build(r) for r in roots])
