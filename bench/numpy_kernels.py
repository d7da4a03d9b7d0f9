#!/usr/bin/python3
"""The kernels of bench_linalg side by side with their OpenBLAS/LAPACK
counterparts through numpy, in one run: for each kernel, order and thread
count the two take turns (vekWarp's bench_linalg, then numpy), and the table
gives each one's median time and the median of the ratios of the pairs.

  Vek_MultAB       numpy.dot                  C = A B
  Vek_LuSolve      scipy.linalg.lu_factor     (and lu_solve of one right-hand side)
  Vek_InvertMatrix numpy.linalg.inv
  Vek_EigenDecompose numpy.linalg.eigh

Debian: python3-numpy python3-scipy libopenblas0-pthread; run it with that
python3, with OPENBLAS_CORETYPE and OPENBLAS_L2_SIZE unset.
usage: numpy_kernels.py [--bench build/bench/bench_linalg] [--sizes 1000,2000,4000]
                        [--threads 1,2,4,8,0] [--kernels MultAB,LuSolve,InvertMatrix,EigenDecompose]
                        [--runs 3]
Thread count 0 is all cores for both (numpy's default)."""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

NUMPY_KERNEL = {
    "MultAB": "dot",
    "LuSolve": "lu",
    "InvertMatrix": "inv",
    "EigenDecompose": "eigh",
}


def numpy_child(kernel, n, reps):
    """Runs in a child whose thread count is set before numpy loads."""
    import numpy as np
    import scipy.linalg as sl
    rng = np.random.default_rng(1)
    a = rng.uniform(-1.0, 1.0, (n, n))
    b = rng.uniform(-1.0, 1.0, (n, n))
    s = a + a.T
    ones = np.ones(n)
    work = {
        "dot": lambda: a @ b,
        "lu": lambda: sl.lu_solve(sl.lu_factor(a), ones),
        "inv": lambda: np.linalg.inv(a),
        "eigh": lambda: np.linalg.eigh(s),
    }[kernel]
    work()  # the first call starts OpenBLAS's threads
    times = []
    for _ in range(reps):
        t0 = time.perf_counter()
        work()
        times.append(time.perf_counter() - t0)
    print(json.dumps(times))


def run_numpy(kernel, n, threads, reps):
    env = dict(os.environ)
    for key in ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE"):
        env.pop(key, None)
    if threads > 0:
        env["OPENBLAS_NUM_THREADS"] = str(threads)
    else:
        env.pop("OPENBLAS_NUM_THREADS", None)
    out = subprocess.run([sys.executable, __file__, "--child", NUMPY_KERNEL[kernel], str(n), str(reps)],
                         env=env, check=True, capture_output=True, text=True).stdout
    return statistics.median(json.loads(out))


def run_vek(bench, kernel, n, threads):
    name = "Vek_%s/%d/%d/" % (kernel, n, threads)
    out = subprocess.run([bench, "--benchmark_filter=^" + name, "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    rows = [b for b in json.loads(out)["benchmarks"] if b["name"].startswith(name)]
    if not rows:
        sys.exit("bench_linalg has no %s" % name)
    row = rows[0]
    scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[row["time_unit"]]
    return row["real_time"] * scale


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        numpy_child(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
        return
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bench", default="build/bench/bench_linalg")
    p.add_argument("--sizes", default="1000,2000,4000")
    p.add_argument("--threads", default="1,2,4,8,0")
    p.add_argument("--kernels", default="MultAB,LuSolve,InvertMatrix,EigenDecompose")
    p.add_argument("--runs", type=int, default=3)
    args = p.parse_args()
    sizes = [int(x) for x in args.sizes.split(",")]
    threads = [int(x) for x in args.threads.split(",")]
    kernels = args.kernels.split(",")
    cores = len(os.sched_getaffinity(0))
    print("%-16s %6s %7s %12s %12s %8s" % ("kernel", "n", "threads", "vekWarp ms", "numpy ms", "ratio"))
    for kernel in kernels:
        for n in sizes:
            for t in threads:
                vek, ref, ratios = [], [], []
                for _ in range(args.runs):
                    v = run_vek(args.bench, kernel, n, t)
                    r = run_numpy(kernel, n, t, 3 if n <= 2000 else 1)
                    vek.append(v)
                    ref.append(r)
                    ratios.append(v / r)
                print("%-16s %6d %7s %12.1f %12.1f %8.2f" % (kernel, n, t if t > 0 else "%d" % cores,
                                                          1e3 * statistics.median(vek),
                                                          1e3 * statistics.median(ref), statistics.median(ratios)),
                      flush=True)


if __name__ == "__main__":
    main()
