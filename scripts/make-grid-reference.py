#!/usr/bin/env python3
"""Writes a reference of N landmarks in general position: a square grid with
each point jittered by up to a quarter of the spacing, for timing the large
references.
usage: make-grid-reference.py N OUT.vek [SEED]"""
import math
import random
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    n = int(sys.argv[1])
    out = sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 14)
    side = math.ceil(math.sqrt(n))
    with open(out, "w") as f:
        f.write("LM=%d\n" % n)
        for k in range(n):
            i, j = divmod(k, side)
            x = 10.0 * j + rng.uniform(-2.5, 2.5)
            y = 10.0 * i + rng.uniform(-2.5, 2.5)
            f.write("%.6f %.6f\n" % (x, y))
        f.write("ID=grid%d\n" % n)


if __name__ == "__main__":
    main()
