#!/usr/bin/env python3
"""Writes a data set of N specimens of K landmarks in G groups for timing
the linear models as a whole run: the relative-warps data of
make-relwarps-data.py with a shape difference between the groups and one
with size, and its groups table (a header line, then index,group rows in
file order, as ../shared/bench/numpy_procd.py reads it). Large sets are
made when needed, never kept in the repository.
usage: make-groups-data.py N K G OUT.vek OUT.csv [SEED]
e.g.   vekwarp-cli --data OUT.vek --groups OUT.csv --model 'shape ~ log(size) * group' \\
           --permutations 999 --export-anova a.csv"""
import math
import random
import sys


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    n, k, g, out, table = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    rng = random.Random(int(sys.argv[6]) if len(sys.argv) > 6 else 31)
    base = []
    for i in range(k):
        t = 2 * math.pi * i / k
        r = 10.0 + math.sin(5 * t) + 0.5 * math.cos(3 * t)
        base.append((1.5 * r * math.cos(t), r * math.sin(t)))
    with open(out, "w") as f, open(table, "w") as t:
        t.write("index,group\n")
        for s in range(n):
            group = s % g
            size = rng.uniform(0.5, 2.0)
            shear = rng.gauss(0, 0.05) + 0.02 * group
            bend = rng.gauss(0, 0.02) + 0.01 * math.log(size)
            bulge = rng.gauss(0, 0.03)
            angle, dx, dy = rng.uniform(-math.pi, math.pi), rng.uniform(-50, 50), rng.uniform(-50, 50)
            c, sn = size * math.cos(angle), size * math.sin(angle)
            f.write("LM=%d\n" % k)
            for (x, y) in base:
                x2 = x + shear * y
                y2 = y + bend * x * x / 10.0 + bulge * math.exp(-(x * x + y * y) / 50.0) * y
                x2 += rng.gauss(0, 0.05)
                y2 += rng.gauss(0, 0.05)
                f.write("%.6f %.6f\n" % (c * x2 - sn * y2 + dx, sn * x2 + c * y2 + dy))
            f.write("ID=s%d\n" % (s + 1))
            t.write("%d,g%d\n" % (s + 1, group + 1))


if __name__ == "__main__":
    main()
