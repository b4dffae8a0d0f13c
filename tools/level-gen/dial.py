"""The multiplier needle's dial: four equal wedges over the needle's swing, each drawn as a radial
fill of the disc sprite and felt by a 2D trigger of exactly the same outline, both from DIAL."""
import math

from content import node, r, write_template

# The one description of the dial: the needle swings from +SWING to -SWING degrees (positive turns
# it to the left, the x2 side) and the zones share that swing equally, in this order.
DIAL = {
    "swing": 80.0,
    "radius": 380.0,  # of the drawn disc, in canvas pixels
    "zones": [("x2", "#3aa0ff"), ("x3", "#2ec27e"), ("x4", "#ffb02e"), ("x5", "#ff4f5e")],
    "label_at": 290.0,
    "needle_length": 370.0,
    "tip_at": 355.0,  # where on the needle its trigger lies: a point-sized volume near the tip
    "swing_time": 1.2,
}
ARC_CORNERS = 7  # a trigger's arc is a chord fan; with the apex it stays within 8 corners


def wedge_width():
    return 2.0 * DIAL["swing"] / len(DIAL["zones"])


def zone_centre(k):
    """The angle of zone k's middle, degrees from straight up, positive to the left."""
    return DIAL["swing"] - wedge_width() * (k + 0.5)


def wedge_outline():
    """The trigger's corners in the zone's own space (its middle straight up): the hub, then the
    arc from the right edge to the left. The chords lie a hair inside the drawn arc, beyond where
    the needle's tip reaches."""
    half = math.radians(wedge_width() / 2.0)
    points = [[0.0, 0.0, 0.0]]
    for i in range(ARC_CORNERS):
        a = -half + 2.0 * half * i / (ARC_CORNERS - 1)
        points.append(r([-DIAL["radius"] * math.sin(a), DIAL["radius"] * math.cos(a), 0.0], 2))
    return points


def zone(k, tag, color):
    width = wedge_width()
    diameter = 2.0 * DIAL["radius"]
    # The fill starts at the top of the disc and runs clockwise: turned by half a wedge to the left,
    # it covers the zone's own span.
    wedge = node("Wedge", [0, 0, 0], [0, 0, width / 2.0], components=[
        {"type": "UiRect", "size": [diameter, diameter, 0]},
        {"type": "Image", "sprite": "Sprites/Finish/Disc", "color": color, "fillMethod": "Radial360", "fillOrigin": 2,
         "fillAmount": r(width / 360.0, 6), "fillClockwise": True, "raycastTarget": False}])
    label = node("Label", [0, DIAL["label_at"], 0], components=[
        {"type": "UiRect", "size": [200, 90, 0]},
        {"type": "Text", "text": tag, "fontSize": 72, "color": "#ffffff", "alignment": "Center"}])
    trigger = {"type": "PolygonCollider2D", "isTrigger": True, "points": wedge_outline()}
    return node(tag, [0, 0, 0], [0, 0, zone_centre(k)], tag=tag, components=[trigger], children=[wedge, label])


def needle():
    swing = DIAL["swing"]
    return node("Needle", [0, 0, 0], [0, 0, swing], components=[
        {"type": "UiRect", "size": [26, DIAL["needle_length"], 0], "pivot": [0.5, 0, 0]},
        {"type": "Image", "color": "#ffffff", "raycastTarget": False},
        {"type": "BoxCollider2D", "isTrigger": True, "size": [1, 1, 0], "offset": [0, DIAL["tip_at"], 0]},
        {"type": "PointChecker"},
        {"type": "TweenLoop", "property": "LocalEuler", "from": [0, 0, swing], "to": [0, 0, -swing],
         "duration": DIAL["swing_time"], "ease": "InOutQuad", "loopType": "Yoyo", "count": -1}])


def hub():
    return node("Hub", [0, 0, 0], components=[
        {"type": "UiRect", "size": [70, 70, 0]},
        {"type": "Image", "sprite": "Sprites/Finish/Disc", "color": "#1b2a4a", "raycastTarget": False}])


def write_all():
    zones = [zone(k, tag, color) for k, (tag, color) in enumerate(DIAL["zones"])]
    write_template("Prefabs/Finish/Dial", node("Dial", [0, 0, 0], children=zones + [needle(), hub()]))
