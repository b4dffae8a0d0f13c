"""Small builders for the game's content files (templates, materials) and the writer."""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content"))

# One white lit material for every primitive coloured by its own vertex colour, so that a whole
# figure or track item draws in one batch per shape.
PAINT = "Materials/Paint"


def r(v, digits=3):
    """Rounds floats (and the floats in a list) so that files stay short and stable."""
    if isinstance(v, (list, tuple)):
        return [r(x, digits) for x in v]
    if isinstance(v, float):
        v = round(v, digits)
        return 0.0 if v == 0 else v
    return v


def node(name, position=None, rotation=None, scale=None, components=None, children=None, tag=None, active=None):
    n = {"name": name}
    if tag is not None:
        n["tag"] = tag
    if active is not None:
        n["active"] = active
    if position is not None:
        n["position"] = r(position)
    if rotation is not None:
        n["rotation"] = r(rotation)
    if scale is not None:
        n["scale"] = r(scale)
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def nested(template, name, position=None, rotation=None, overrides=None, children=None, components=None):
    n = {"template": template, "name": name}
    if position is not None:
        n["position"] = r(position)
    if rotation is not None:
        n["rotation"] = r(rotation)
    if overrides:
        n["overrides"] = overrides
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def mesh(shape, size, color=None, material=PAINT, offset=None):
    c = {"type": "MeshRenderer", "shape": shape, "size": r(size), "material": material}
    if color is not None:
        c["color"] = color
    if offset is not None:
        c["offset"] = r(offset)
    return c


def part(name, shape, size, color, position, rotation=None, material=PAINT, offset=None, children=None):
    """An object that is just one primitive."""
    return node(name, position, rotation, components=[mesh(shape, size, color, material, offset)], children=children)


def box_trigger(size, center):
    return {"type": "BoxCollider", "isTrigger": True, "size": r(size), "center": r(center)}


def write(path, kind, body):
    """Writes content/<path>.json as {kind: body}."""
    file = os.path.join(ROOT, path + ".json")
    os.makedirs(os.path.dirname(file), exist_ok=True)
    text = json.dumps({kind: body}, indent=1, ensure_ascii=False)
    with open(file, "w", encoding="utf-8") as f:
        f.write(text + "\n")


def write_template(path, root):
    write(path, "template", root)


def write_material(path, shader, color, **extra):
    body = {"shader": shader, "color": color}
    body.update(extra)
    write(path, "material", body)
