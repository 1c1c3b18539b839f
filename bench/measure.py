"""Measurements behind bench/run.sh: wall time and peak resident memory of
vantrel-batch on generated tables, the side-by-side engine comparison and the
growth exponents of the fast engine. Peak memory is the child's maximum
resident set size as the kernel reports it (getrusage), so no extra tool is
needed."""
import argparse
import math
import os
import resource
import subprocess
import tempfile
import time


def generate(binary, arguments, path):
    with open(path, "wb") as out:
        subprocess.run([os.path.join(binary, "vantrel-gentable")] + [str(a) for a in arguments],
                       stdout=out, check=True)


def timed_batch(binary, table, folder):
    """Seconds and peak MiB of one vantrel-batch run, in a child of its own."""
    report = os.path.join(folder, "report.txt")
    if os.path.exists(report):
        os.remove(report)
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.execv(os.path.join(binary, "vantrel-batch"), ["vantrel-batch", table, report])
    _, status, usage = os.wait4(pid, 0)
    seconds = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"vantrel-batch failed on {table}")
    return seconds, usage.ru_maxrss / 1024


def slope(points):
    """Least-squares slope of log(time) against log(size)."""
    xs = [math.log(x) for x, _ in points]
    ys = [math.log(y) for _, y in points]
    mx, my = sum(xs) / len(xs), sum(ys) / len(ys)
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--shapes", default="S M L XL")
    parser.add_argument("--compare", default="L")
    parser.add_argument("--scaling", default="1")
    options = parser.parse_args()
    binary = options.bin
    with tempfile.TemporaryDirectory(prefix="vantrel-bench-") as folder:
        shapes = options.shapes.split()
        if shapes:
            print("Fast engine, whole run of vantrel-batch (read, analysis, report):")
            print(f"{'shape':<6} {'populations x alleles, n':<26} {'file MB':>8} {'time s':>8} {'peak MiB':>9}")
            sizes = {"S": (30, 50, 10), "M": (300, 300, 50), "L": (1000, 1000, 100), "XL": (3000, 2000, 100)}
            for shape in shapes:
                table = os.path.join(folder, f"{shape}.txt")
                generate(binary, [shape], table)
                seconds, peak = timed_batch(binary, table, folder)
                p, a, n = sizes[shape]
                print(f"{shape:<6} {f'{p} x {a}, n = {n}':<26} {os.path.getsize(table) / 1e6:8.1f} "
                      f"{seconds:8.2f} {peak:9.0f}")
        if options.compare:
            table = os.path.join(folder, f"compare-{options.compare}.txt")
            generate(binary, [options.compare], table)
            print(f"\nSide by side on {options.compare} (one process, literal engine on one thread):")
            result = subprocess.run([os.path.join(binary, "vantrel-compare"), table],
                                    capture_output=True, text=True)
            print(result.stdout.strip() or result.stderr.strip())
        if options.scaling == "1":
            print("\nGrowth of the fast engine's whole run (best of 3; time ~ size^exponent, others fixed):")
            series = {
                "populations": [([p, 500, 50, 200, 2000], p) for p in (250, 500, 1000, 2000)],
                "alleles": [([500, a, 50, 200, 2000], a) for a in (250, 500, 1000, 2000)],
                "n": [([500, 500, n, 200, 2000], n) for n in (25, 50, 100, 200)],
            }
            for name, runs in series.items():
                points = []
                for arguments, size in runs:
                    table = os.path.join(folder, "scaling.txt")
                    generate(binary, arguments, table)
                    seconds = min(timed_batch(binary, table, folder)[0] for _ in range(3))
                    points.append((size, seconds))
                shown = ", ".join(f"{size}: {seconds:.2f} s" for size, seconds in points)
                steps = " ".join(f"{slope(points[i:i + 2]):.2f}" for i in range(len(points) - 1))
                print(f"{name:<12} exponent {slope(points):4.2f}, step by step {steps}   ({shown})")


if __name__ == "__main__":
    main()
