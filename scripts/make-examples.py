#!/usr/bin/env python3
"""Writes the example data in examples/: a small sample of fish in lateral
view, twelve landmarks and eight semilandmarks on the dorsal head profile.
The shapes are made here: a mean form, two shape factors (body depth and head
length), digitising noise, and a random position, size and rotation per image.
Run again to regenerate; the seed keeps the files stable."""
import math
import os
import random

random.seed(20261215)
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")

# Fixed landmarks (x, y), body length about 100, snout at the origin.
FIXED = [
    ("snout tip", 0.0, 0.0),
    ("end of maxilla", 8.0, -4.5),
    ("centre of eye", 10.0, 3.5),
    ("dorsal-fin origin", 40.0, 19.0),
    ("dorsal-fin insertion", 63.0, 14.5),
    ("upper caudal-fin base", 86.0, 6.0),
    ("lower caudal-fin base", 86.0, -6.0),
    ("anal-fin insertion", 69.0, -11.0),
    ("anal-fin origin", 56.0, -15.5),
    ("pelvic-fin origin", 36.0, -17.0),
    ("pectoral-fin base", 22.0, -5.5),
    ("end of operculum", 21.0, 3.0),
]
N_SEMI = 8


def head_profile(t, depth, head):
    """Dorsal profile from the snout (t=0) to the dorsal-fin origin (t=1)."""
    x = 40.0 * t * (1.0 + 0.15 * head * (1 - t))
    y = (19.0 + 6.0 * depth) * math.sin(0.5 * math.pi * t) ** 0.75 + 2.0 * t * (1 - t)
    return x, y


def form(depth, head):
    pts = []
    for _, x, y in FIXED:
        sy = 1.0 + 0.28 * depth
        sx = 1.0 + (0.12 * head if x < 25 else 0.0)
        pts.append((x * sx, y * sy))
    # The dorsal-fin origin follows the profile so the curve ends on it.
    end = head_profile(1.0, depth, head)
    pts[3] = end
    for k in range(1, N_SEMI + 1):
        t = k / (N_SEMI + 1)
        pts.append(head_profile(t, depth, head))
    return pts


def place(pts, scale, angle, dx, dy, noise):
    c, s = math.cos(angle), math.sin(angle)
    out = []
    for x, y in pts:
        x += random.gauss(0, noise)
        y += random.gauss(0, noise)
        out.append((scale * (c * x - s * y) + dx, scale * (s * x + c * y) + dy))
    return out


def write_vek(path, specimens):
    with open(path, "w") as f:
        for ident, pts in specimens:
            f.write("LM=%d\n" % len(pts))
            for x, y in pts:
                f.write("%.3f %.3f\n" % (x, y))
            f.write("ID=%s\n" % ident)


def write_tps(path, specimens, n_fixed, profile):
    """The fish as a digitizing program writes them: the fixed landmarks, then
    the dorsal head profile as one curve from the snout to the dorsal-fin
    origin (its ends on landmarks 1 and 4), CRLF line ends, lower-case keys."""
    with open(path, "w", newline="") as f:
        for ident, pts in specimens:
            f.write("lm=%d\r\n" % n_fixed)
            for x, y in pts[:n_fixed]:
                f.write("%.3f %.3f\r\n" % (x, y))
            curve = [pts[k - 1] for k in profile]
            f.write("curves=1\r\npoints=%d\r\n" % len(curve))
            for x, y in curve:
                f.write("%.3f %.3f\r\n" % (x, y))
            f.write("id=%s\r\n\r\n" % ident)


def write_dxm(path, comment, rows, labels=None):
    with open(path, "w") as f:
        f.write('" %s\n' % comment)
        ncols = len(rows[0])
        f.write("1 %d%s %d 0\n" % (len(rows), "B" if labels else "", ncols))
        for i, row in enumerate(rows):
            head = (labels[i] + " ") if labels else ""
            f.write(head + " ".join(str(v) for v in row) + "\n")


def main():
    specimens = []
    for i in range(1, 31):
        depth = random.gauss(0, 0.6)
        head = random.gauss(0, 0.6)
        pts = place(form(depth, head), random.uniform(6.0, 9.0), random.uniform(-0.12, 0.12),
                    random.uniform(80, 160), random.uniform(300, 380), 0.35)
        specimens.append(("fish%02d" % i, pts))
    write_vek(os.path.join(OUT, "fish.vek"), specimens)
    rows = [[round(v, 3) for p in pts for v in p] for _, pts in specimens]
    write_dxm(os.path.join(OUT, "fish.dxm"), "fish: one specimen per row, x1 y1 x2 y2 ...", rows,
              [ident for ident, _ in specimens])
    write_vek(os.path.join(OUT, "fish-reference.vek"),
              [("mean form", place(form(0.0, 0.0), 8.0, 0.0, 100.0, 340.0, 0.0))])

    n_fixed = len(FIXED)
    semis = list(range(n_fixed + 1, n_fixed + N_SEMI + 1))
    profile = [1] + semis + [4]
    links = [(1, 2), (2, 11), (11, 10), (10, 9), (9, 8), (8, 7), (7, 6), (6, 5), (5, 4), (3, 3), (12, 11)]
    links += [(profile[k], profile[k + 1]) for k in range(len(profile) - 1)]
    links = [l for l in links if l[0] != l[1]]
    write_dxm(os.path.join(OUT, "fish-links.dxm"), "fish outline links", links)
    sliders = [(profile[k - 1], profile[k], profile[k + 1]) for k in range(1, len(profile) - 1)]
    write_dxm(os.path.join(OUT, "fish-sliders.dxm"), "semilandmarks of the dorsal head profile: before, sliding point, after",
              sliders)
    # The same fish with the profile as a curve, for --curves semilandmarks.
    write_tps(os.path.join(OUT, "fish.tps"), specimens, n_fixed, profile)

    # The reference again with decimal commas, for --decimal-separator ,
    with open(os.path.join(OUT, "fish-reference.vek")) as f:
        text = f.read()
    with open(os.path.join(OUT, "fish-reference-comma.vek"), "w") as f:
        f.write(text.replace(".", ","))
    # Points to map through a spline: a coarse grid over the reference fish.
    with open(os.path.join(OUT, "fish-points.txt"), "w") as f:
        f.write("# x y: points to map through a spline\n")
        for y in (310.0, 340.0, 370.0, 400.0):
            for x in (100.0, 250.0, 400.0, 550.0, 700.0):
                f.write("%.1f %.1f\n" % (x, y))


if __name__ == "__main__":
    main()
