#!/usr/bin/python3
"""Processing a new reference as a whole process, vekwarp-cli against the
numpy script that does the same work, at several orders in one run: for each
order a jittered grid reference is made (scripts/make-grid-reference.py),
then the two take turns, and the table gives each one's median wall time
and peak memory and the medians of the ratios of the pairs.

  vekwarp-cli --reference REF.vek --principal-warps [--threads N]
  python3 NUMPY_SCRIPT REF.vek           (OPENBLAS_NUM_THREADS=N when given)

Run it with Debian's python3 (python3-numpy python3-scipy
libopenblas0-pthread), with OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset;
under taskset -c 0,1 with --threads 2 for the two-core figures.
With --against-threads M the other side of each pair is vekwarp-cli
--threads M instead of numpy (all threads against one while another
program holds a core, say).
usage: reference_run.py [--cli build/src/cli/vekwarp-cli]
                        [--numpy ../shared/bench/numpy_reference.py]
                        [--sizes 2000,4000,8000] [--threads N] [--runs 3]
                        [--against-threads M]"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def timed(cmd, env):
    """Wall seconds and peak resident memory (MiB) of one process."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - t0
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if status != 0:
        sys.exit("%s failed:\n%s" % (" ".join(cmd), err))
    return wall, usage.ru_maxrss / 1024.0


def shared_numpy_script():
    """../shared/bench/numpy_reference.py beside the checkout, or beside a folder above it."""
    up = ROOT
    for _ in range(3):
        up = os.path.dirname(up)
        path = os.path.join(up, "shared/bench/numpy_reference.py")
        if os.path.exists(path):
            return path
    return os.path.join(os.path.dirname(ROOT), "shared/bench/numpy_reference.py")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--cli", default=os.path.join(ROOT, "build/src/cli/vekwarp-cli"))
    p.add_argument("--numpy", default=shared_numpy_script())
    p.add_argument("--sizes", default="2000,4000,8000")
    p.add_argument("--threads", type=int, default=0, help="both sides' threads (default: all cores)")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--against-threads", type=int, default=0,
                   help="pair vekwarp-cli with itself at this many threads, not with numpy")
    args = p.parse_args()
    env = dict(os.environ)
    for key in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):
        env.pop(key, None)
    if args.threads > 0:
        env["OPENBLAS_NUM_THREADS"] = str(args.threads)
    cores = len(os.sched_getaffinity(0))
    print("%d cores, threads %s, %d runs each, alternating" % (cores, args.threads or "all", args.runs))
    other = "%d thr" % args.against_threads if args.against_threads > 0 else "numpy"
    print("%9s %12s %10s %7s %12s %10s %7s" % ("landmarks", "vekWarp s", other + " s", "ratio",
                                              "vekWarp MiB", other + " MiB", "ratio"))
    with tempfile.TemporaryDirectory() as tmp:
        for n in [int(x) for x in args.sizes.split(",")]:
            ref = os.path.join(tmp, "grid%d.vek" % n)
            subprocess.run([sys.executable, os.path.join(ROOT, "scripts/make-grid-reference.py"), str(n), ref],
                           check=True)
            vek_cmd = [args.cli, "--reference", ref, "--principal-warps"]
            if args.threads > 0:
                vek_cmd += ["--threads", str(args.threads)]
            np_cmd = [sys.executable, args.numpy, ref]
            if args.against_threads > 0:
                np_cmd = [args.cli, "--reference", ref, "--principal-warps", "--threads", str(args.against_threads)]
            timed(vek_cmd, env)  # warm the files and the page cache
            rows = []
            for _ in range(args.runs):
                rows.append(timed(vek_cmd, env) + timed(np_cmd, env))
            med = lambda k: statistics.median(r[k] for r in rows)
            print("%9d %12.2f %10.2f %7.2f %12.0f %10.0f %7.2f" % (
                n, med(0), med(2), statistics.median(r[0] / r[2] for r in rows),
                med(1), med(3), statistics.median(r[1] / r[3] for r in rows)), flush=True)


if __name__ == "__main__":
    main()
