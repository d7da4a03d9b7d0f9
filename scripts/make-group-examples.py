#!/usr/bin/env python3
"""Writes the grouped example data in examples/: forty fish of the same kind
as fish.vek from two lakes, females and males, with their groups table.
Fish of lake B are deeper-bodied; larger fish have shorter heads
(allometry). IDs name the lake and the sex (lakeA_f01), so that the groups can
also be taken from the IDs. Run again to regenerate; the seed keeps the files
stable."""
import os
import runpy
import random
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# The sibling script's functions, without running its main.
fish = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "make-examples.py")))

random.seed(20270103)


def main():
    specimens, rows = [], []
    for lake, deeper in (("lakeA", 0.0), ("lakeB", 0.55)):
        for sex in ("f", "m"):
            for i in range(1, 11):
                length = random.uniform(70.0, 130.0)  # standard length, mm
                depth = deeper + random.gauss(0, 0.35)
                head = -0.03 * (length - 100.0) + random.gauss(0, 0.3)
                pts = fish.place(fish.form(depth, head), length / 12.0, random.uniform(-0.12, 0.12),
                                 random.uniform(80, 160), random.uniform(300, 380), 0.3)
                ident = "%s_%s%02d" % (lake, sex, i)
                specimens.append((ident, pts))
                rows.append((ident, lake, "female" if sex == "f" else "male", "%.1f" % length))
    fish.write_vek(os.path.join(fish.OUT, "fish-lakes.vek"), specimens)
    with open(os.path.join(fish.OUT, "fish-lakes-groups.csv"), "w") as f:
        f.write("id,lake,sex,standard_length\n")
        for r in rows:
            f.write(",".join(r) + "\n")


if __name__ == "__main__":
    main()
