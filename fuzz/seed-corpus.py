#!/usr/bin/env python3
"""Writes the fuzzer's seed inputs from the shipped content: a kind byte, then what that loader reads.

  fuzz/seed-corpus.py OUT_DIR
"""
import glob
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
JSON, TEMPLATES, MATERIAL, SPRITE, PICTURE, ANIMATOR, SCENARIO, FOLDER = range(8)


def files(pattern, most):
    return sorted(glob.glob(os.path.join(ROOT, pattern)))[:most]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = []
    prefabs = files("content/Prefabs/**/*.json", 12)
    for path in files("content/Levels/Level 1.json", 1) + prefabs[:4]:
        seeds.append((JSON, read(path)))
    for path in prefabs:
        seeds.append((TEMPLATES, read(path)))
    # Nesting across files: the first part includes the second.
    if len(prefabs) >= 2:
        seeds.append((TEMPLATES, b'{"template": {"children": [{"template": "T1", "name": "Nested"}]}}\0' + read(prefabs[1])))
    seeds.append((TEMPLATES, b'{"template": {"components": [{"type": "Burst", "piece": "T1"}]}}\0'
                             b'{"template": {"components": [{"type": "Burst", "count": 3}]}}'))
    for path in files("content/Materials/*.json", 4) + files("content/Levels/Mats/*.json", 2):
        seeds.append((MATERIAL, read(path)))
    for path in files("content/Sprites/**/*.json", 6):
        seeds.append((SPRITE, read(path)))
    for path in files("content/**/*.png", 2):
        seeds.append((PICTURE, read(path)))
    for path in files("content/Animators/*.json", 4):
        seeds.append((ANIMATOR, read(path)))
    for path in files("tests/e2e/scenarios/*.jsonl", 6):
        seeds.append((SCENARIO, read(path)))
    folder = [b"Scenes.json\n" + b'{"scenes": ["Scenes/Game"]}',
              b"Scenes/Game.json\n" + b'{"template": {"children": [{"template": "Prefabs/A"}]}}']
    if prefabs:
        folder.append(b"Prefabs/A.json\n" + read(prefabs[0]))
    seeds.append((FOLDER, b"\0".join(folder)))
    for i, (kind, data) in enumerate(seeds):
        with open(os.path.join(out, "seed-%03d" % i), "wb") as f:
            f.write(bytes([kind]) + data)
    print("seed-corpus: %d inputs in %s" % (len(seeds), out))


if __name__ == "__main__":
    main()
