"""Low-poly scenery prefabs, a set per world, built from primitives; none of them has a collider."""
from content import PAINT, node, part, write_template

GLOW = "Materials/Glow"


def palm():
    trunk = [part("Trunk %d" % i, "Cylinder", [0.32 - 0.04 * i, 1.1, 0.32 - 0.04 * i], "#8a5a33", [0.06 * i, 0.55 + 1.05 * i, 0], [0, 0, -3 * i])
             for i in range(4)]
    leaves = [part("Leaf %d" % i, "Box", [0.5, 0.08, 1.9], "#2f9e46", [0, 4.3, 0], [-25, 72 * i, 0], offset=[0, 0, 0.8]) for i in range(5)]
    return node("Palm", children=trunk + leaves + [part("Crown", "Sphere", [0.5, 0.4, 0.5], "#3b7a2a", [0.2, 4.3, 0])])


def umbrella():
    stripes = [part("Shade %d" % i, "Box", [0.9, 0.08, 1.7], "#ff5a4f" if i % 2 == 0 else "#fff6e0", [0, 2.25, 0], [-12, 60 * i, 0],
                    offset=[0, 0, 0.6]) for i in range(6)]
    return node("Umbrella", children=[part("Pole", "Cylinder", [0.07, 2.3, 0.07], "#f4f4f4", [0, 1.15, 0]),
                                      part("Towel", "Box", [0.9, 0.03, 1.8], "#39b7e8", [0.9, 0.02, 0.3], [0, 15, 0]),
                                      part("Ball", "Sphere", [0.4, 0.4, 0.4], "#ffd24a", [-0.8, 0.2, 0.7])] + stripes)


def beach_hut():
    planks = [part("Plank %d" % i, "Box", [0.62, 2.0, 2.52], "#ffffff" if i % 2 == 0 else "#4fb3e8", [-0.93 + 0.62 * i, 1.0, 0]) for i in range(4)]
    return node("BeachHut", children=planks + [
        part("Roof L", "Box", [1.6, 0.12, 2.9], "#e0463c", [-0.62, 2.3, 0], [0, 0, 28]),
        part("Roof R", "Box", [1.6, 0.12, 2.9], "#e0463c", [0.62, 2.3, 0], [0, 0, -28]),
        part("Door", "Box", [0.7, 1.4, 0.05], "#8a5a33", [0, 0.7, 1.27])])


def building():
    return node("Building", components=[{"type": "MeshRenderer", "shape": "Box", "size": [6, 10, 6], "material": PAINT,
                                         "color": "#d9c7a6", "offset": [0, 5, 0]}],
                children=[part("Roof", "Box", [6.4, 0.5, 6.4], "#8c6f56", [0, 10.25, 0]),
                          part("Windows", "Box", [6.05, 6, 5.2], "#5c7ea8", [0, 5.5, 0])])


def tower():
    floors = [part("Band %d" % i, "Box", [4.1, 0.5, 4.1], "#9fc4e8", [0, 2.0 + 2.2 * i, 0]) for i in range(8)]
    return node("Tower", children=[part("Core", "Box", [4, 18, 4], "#6f7a8c", [0, 9, 0]),
                                   part("Top", "Box", [2.4, 1.2, 2.4], "#50596a", [0, 18.6, 0]),
                                   part("Mast", "Cylinder", [0.12, 3, 0.12], "#d0d4dc", [0, 20.7, 0]),
                                   part("Beacon", "Sphere", [0.35, 0.35, 0.35], "#ff3b3b", [0, 22.3, 0], material=GLOW)] + floors)


def street_lamp():
    return node("StreetLamp", children=[part("Post", "Cylinder", [0.12, 3.6, 0.12], "#3a3f4a", [0, 1.8, 0]),
                                        part("Arm", "Box", [0.9, 0.1, 0.1], "#3a3f4a", [0.4, 3.55, 0]),
                                        part("Lamp", "Box", [0.4, 0.16, 0.3], "#fff2a8", [0.8, 3.45, 0], material=GLOW),
                                        part("Bin", "Cylinder", [0.4, 0.7, 0.4], "#2f8f4f", [0, 0.35, 0.7])])


def mesa():
    layers = [("#c8643a", 9.0, 2.6), ("#d9824f", 7.6, 2.2), ("#b5532e", 6.4, 2.0), ("#e39a62", 5.2, 1.4)]
    parts, y = [], 0.0
    for i, (colour, width, height) in enumerate(layers):
        parts.append(part("Layer %d" % i, "Box", [width, height, width * 0.8], colour, [0.3 * i, y + height / 2, -0.2 * i], [0, 7 * i, 0]))
        y += height
    return node("Mesa", children=parts)


def cactus():
    return node("Cactus", children=[part("Stem", "Capsule", [0.45, 2.8, 0.45], "#3f8f3a", [0, 1.4, 0]),
                                    part("Arm L", "Capsule", [0.3, 1.0, 0.3], "#3f8f3a", [-0.45, 1.7, 0]),
                                    part("Elbow L", "Box", [0.5, 0.26, 0.26], "#3f8f3a", [-0.25, 1.25, 0]),
                                    part("Arm R", "Capsule", [0.28, 0.8, 0.28], "#4a9e44", [0.42, 2.1, 0]),
                                    part("Elbow R", "Box", [0.45, 0.24, 0.24], "#4a9e44", [0.22, 1.75, 0]),
                                    part("Flower", "Sphere", [0.2, 0.14, 0.2], "#ff6fa8", [0, 2.85, 0])])


def rock():
    return node("Rock", children=[part("Boulder", "Box", [1.6, 1.1, 1.3], "#a65a36", [0, 0.5, 0], [12, 25, 8]),
                                  part("Stone", "Box", [0.8, 0.6, 0.7], "#8c4a2c", [1.1, 0.25, 0.4], [0, -20, 15]),
                                  part("Skull", "Sphere", [0.35, 0.28, 0.4], "#f2e6cf", [-0.9, 0.14, 0.6])])


def pine():
    tiers = []
    for i in range(3):
        width = 2.4 - 0.65 * i
        tiers.append(part("Needles %d" % i, "Cylinder", [width, 1.0, width], "#2c6b4a", [0, 1.4 + 1.05 * i, 0]))
        tiers.append(part("Snow %d" % i, "Cylinder", [width * 0.75, 0.18, width * 0.75], "#f7fbff", [0, 1.97 + 1.05 * i, 0]))
    return node("Pine", children=[part("Trunk", "Cylinder", [0.3, 1.2, 0.3], "#6b4a33", [0, 0.6, 0])] + tiers
                + [part("Tip", "Sphere", [0.35, 0.5, 0.35], "#f7fbff", [0, 4.4, 0])])


def snowman():
    return node("Snowman", children=[part("Base", "Sphere", [1.2, 1.1, 1.2], "#f7fbff", [0, 0.55, 0]),
                                     part("Belly", "Sphere", [0.85, 0.8, 0.85], "#f7fbff", [0, 1.4, 0]),
                                     part("Head", "Sphere", [0.6, 0.6, 0.6], "#f7fbff", [0, 2.05, 0]),
                                     part("Nose", "Capsule", [0.1, 0.3, 0.1], "#ff8a2a", [0, 2.05, 0.35], [90, 0, 0]),
                                     part("Hat", "Cylinder", [0.45, 0.5, 0.45], "#2b2b33", [0, 2.5, 0]),
                                     part("Brim", "Cylinder", [0.65, 0.06, 0.65], "#2b2b33", [0, 2.27, 0]),
                                     part("Scarf", "Cylinder", [0.66, 0.14, 0.66], "#e0383c", [0, 1.78, 0])])


def igloo():
    blocks = [part("Ring %d" % i, "Cylinder", [3.2 - 0.7 * i, 0.55, 3.2 - 0.7 * i], "#e6f0fa" if i % 2 == 0 else "#d2e2f2",
                   [0, 0.28 + 0.5 * i, 0]) for i in range(4)]
    return node("Igloo", children=blocks + [part("Door", "Box", [0.9, 0.9, 0.9], "#9fb8d0", [0, 0.45, 1.35])])


def neon_tower():
    strips = [part("Strip %d" % i, "Box", [5.1, 0.22, 5.1], "#ff3fd8" if i % 2 == 0 else "#39f3ff", [0, 2.5 + 3 * i, 0], material=GLOW)
              for i in range(5)]
    return node("NeonTower", children=[part("Core", "Box", [5, 16, 5], "#1e1b33", [0, 8, 0]),
                                       part("Crown", "Box", [3, 0.4, 3], "#ffe14a", [0, 16.3, 0], material=GLOW)] + strips)


def neon_pole():
    return node("NeonPole", children=[part("Post", "Cylinder", [0.14, 3.2, 0.14], "#2a2740", [0, 1.6, 0]),
                                      part("Tube", "Capsule", [0.22, 1.4, 0.22], "#39f3ff", [0, 3.4, 0], material=GLOW),
                                      part("Ring", "Cylinder", [0.7, 0.08, 0.7], "#ff3fd8", [0, 2.6, 0], material=GLOW)])


def neon_sign():
    return node("NeonSign", children=[part("Leg L", "Box", [0.2, 3, 0.2], "#2a2740", [-1.6, 1.5, 0]),
                                      part("Leg R", "Box", [0.2, 3, 0.2], "#2a2740", [1.6, 1.5, 0]),
                                      part("Board", "Box", [4, 1.8, 0.2], "#14121f", [0, 3.6, 0]),
                                      part("Frame", "Box", [4.2, 0.12, 0.25], "#ff3fd8", [0, 4.55, 0], material=GLOW),
                                      part("Frame Low", "Box", [4.2, 0.12, 0.25], "#ff3fd8", [0, 2.65, 0], material=GLOW),
                                      node("Text", [0, 3.6, 0.14], components=[
                                          {"type": "TextMesh", "text": "$$$", "color": "#39f3ff", "size": 1.0, "billboard": True}])])


PREFABS = {"Palm": palm, "Umbrella": umbrella, "BeachHut": beach_hut, "Building": building, "Tower": tower,
           "StreetLamp": street_lamp, "Mesa": mesa, "Cactus": cactus, "Rock": rock, "Pine": pine, "Snowman": snowman,
           "Igloo": igloo, "NeonTower": neon_tower, "NeonPole": neon_pole, "NeonSign": neon_sign}


def path(name):
    return "Prefabs/Scenery/" + name


def write_all():
    for name, build in PREFABS.items():
        write_template(path(name), build())
