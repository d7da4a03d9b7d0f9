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
import os
import runpy
import random
import sys
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# The sibling script's functions, without running its main.
relwarps = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "..", "scripts", "make-relwarps-data.py")))


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    n, k, g, out, table = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    rng = random.Random(int(sys.argv[6]) if len(sys.argv) > 6 else 31)
    base = relwarps.outline(k)
    with open(out, "w") as f, open(table, "w") as t:
        t.write("index,group\n")
        for s in range(n):
            group = s % g
            size = rng.uniform(0.5, 2.0)
            shear = rng.gauss(0, 0.05) + 0.02 * group
            bend = rng.gauss(0, 0.02) + 0.01 * math.log(size)
            bulge = rng.gauss(0, 0.03)
            relwarps.write_specimen(f, rng, base, "s%d" % (s + 1), shear, bend, bulge, rng.uniform(-math.pi, math.pi), size)
            t.write("%d,g%d\n" % (s + 1, group + 1))


if __name__ == "__main__":
    main()
