#!/usr/bin/env python3
"""Writes a data set of N specimens of K landmarks for timing the relative
warps: a wavy closed outline, each specimen bent by a few smooth
deformations of random size, jittered, then moved, turned and scaled.
Large sets are made when needed, never kept in the repository.
usage: make-relwarps-data.py N K OUT.vek [SEED]"""
import math
import random
import sys


def outline(k):
    """The wavy closed outline of k points every specimen is made from."""
    base = []
    for i in range(k):
        t = 2 * math.pi * i / k
        r = 10.0 + math.sin(5 * t) + 0.5 * math.cos(3 * t)
        base.append((1.5 * r * math.cos(t), r * math.sin(t)))
    return base


def write_specimen(f, rng, base, ident, shear, bend, bulge, angle, scale):
    """One record: the outline sheared, bent and bulged, jittered, then
    turned by angle, scaled and moved."""
    dx, dy = rng.uniform(-50, 50), rng.uniform(-50, 50)
    c, sn = scale * math.cos(angle), scale * math.sin(angle)
    f.write("LM=%d\n" % len(base))
    for (x, y) in base:
        x2 = x + shear * y
        y2 = y + bend * x * x / 10.0 + bulge * math.exp(-(x * x + y * y) / 50.0) * y
        x2 += rng.gauss(0, 0.05)
        y2 += rng.gauss(0, 0.05)
        f.write("%.6f %.6f\n" % (c * x2 - sn * y2 + dx, sn * x2 + c * y2 + dy))
    f.write("ID=%s\n" % ident)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    n, k, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 20)
    base = outline(k)
    with open(out, "w") as f:
        for s in range(n):
            # A shear, a bend and a bulge, each of its own size.
            shear, bend, bulge = rng.gauss(0, 0.05), rng.gauss(0, 0.02), rng.gauss(0, 0.03)
            angle, scale = rng.uniform(-math.pi, math.pi), rng.uniform(0.5, 2.0)
            write_specimen(f, rng, base, "s%d" % (s + 1), shear, bend, bulge, angle, scale)


if __name__ == "__main__":
    main()
