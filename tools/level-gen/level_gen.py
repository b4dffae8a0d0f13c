#!/usr/bin/env python3
"""Writes the runner, the track items, the needle's dial, the 21 level templates and their sky materials into content/."""
import dial
import levels
import runner_prefab
import scenery
import track_items


def main():
    track_items.write_all()
    dial.write_all()
    scenery.write_all()
    runner_prefab.write_all()
    levels.write_all()


if __name__ == "__main__":
    main()
