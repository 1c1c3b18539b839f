#!/usr/bin/env python3
"""Runs two vantrel-batch programs side by side on generated tables.

For each shape the two programs run alternately (old, new, old, new, ...),
k times each, on the same input file; the best wall time of each is kept,
with the peak resident memory from /usr/bin/time -v. Prints the ratio
old / new, whether the two reports are byte for byte the same, the load
average before and after, and growth exponents of the time with the number
of populations. A program that runs past its time limit is stopped and
reported as "> limit".

Shapes: S, M, L, XL (bench/TableGenerator.cpp), BCI (shaped like the Barro
Colorado census: 50 sites of 340 to 601 trees of 225 species, rarefied to
340), or POPULATIONSxALLELES, which uses XL's n (100) and sample sizes (200
to 2000). --options gives both programs more arguments, where {out} stands
for a path of each program's own beside its report (for example
--options "--table {out}.json --bootstrap 1000"); every file so named is
compared too, with the report's own name (among the arguments that the
files record) and a PDF's creation date left out. The processor time
(user + system) of the best run is given beside its wall time. --also
LABEL=PROGRAM (as often as needed) runs more programs in the same
alternation (old, each of them, new), each compared with new like old.
"""
import argparse
import math
import os
import re
import shlex
import signal
import subprocess
import sys
import time

NAMED = {"S": (30, 50), "M": (300, 300), "L": (1000, 1000), "XL": (3000, 2000)}
# Shapes made from sizes: populations, alleles, n, smallest and largest sample.
SIZED = {"BCI": (50, 225, 340, 340, 601)}


def dimensions(shape):
    if shape in NAMED:
        return NAMED[shape]
    if shape in SIZED:
        return SIZED[shape][:2]
    populations, alleles = shape.lower().split("x")
    return int(populations), int(alleles)


def table_for(shape, gentable, folder):
    path = os.path.join(folder, f"table-{shape}.txt")
    if not os.path.exists(path):
        if shape in NAMED:
            arguments = [shape]
        elif shape in SIZED:
            arguments = [*map(str, SIZED[shape])]
        else:
            arguments = [*map(str, dimensions(shape)), "100", "200", "2000"]
        with open(path + ".part", "w") as out:
            subprocess.run([gentable, *arguments], stdout=out, check=True)
        os.rename(path + ".part", path)
    return path


def run_once(program, table, output, limit, extra):
    """(wall seconds or None when stopped at the limit, peak MiB, exit status,
    processor seconds)"""
    for path in [output, *beside_files(output, extra)]:
        if os.path.exists(path):
            os.remove(path)
    start = time.monotonic()
    # A session of its own, so that a run past the limit is stopped with
    # /usr/bin/time's child (which holds the pipe open) and not only time.
    process = subprocess.Popen(["/usr/bin/time", "-v", program, table, output,
                                *[word.replace("{out}", output) for word in extra]],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               start_new_session=True)
    try:
        _, errors = process.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        return None, None, None, None
    wall = time.monotonic() - start
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", errors)
    processor = sum(float(value) for value in re.findall(r"(?:User|System) time \(seconds\): ([\d.]+)", errors))
    return wall, (int(peak.group(1)) / 1024 if peak else float("nan")), process.returncode, processor


def beside_files(output, extra):
    """The files that --options names beside the report `output`."""
    return [word.replace("{out}", output) for word in extra if "{out}" in word]


def comparable(content, output):
    """A file's bytes as two runs can agree on them: the run's own report
    name (which the files record among the arguments) as {out}, and a PDF
    without its creation date."""
    content = content.replace(output.encode(), b"{out}")
    return re.sub(rb"/CreationDate \(D:[0-9]+Z\)", b"/CreationDate ()", content)


def load():
    return " ".join(open("/proc/loadavg").read().split()[:3])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--old", required=True, help="vantrel-batch of the old main")
    parser.add_argument("--new", required=True, help="vantrel-batch of this tree")
    parser.add_argument("--gentable", required=True)
    parser.add_argument("--shapes", default="L XL 5000x5000 10000x1000")
    parser.add_argument("--runs", type=int, default=3, help="runs of each program per shape")
    parser.add_argument("--old-runs", type=int, default=None,
                        help="runs of the old program on shapes above XL (default: --runs)")
    parser.add_argument("--limit", type=float, default=900, help="seconds before a run is stopped")
    parser.add_argument("--folder", default="/tmp/vantrel-side-by-side")
    parser.add_argument("--options", default="", help="more arguments of both programs; {out}: see above")
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=PROGRAM",
                        help="another program run like the old one, named LABEL in the table")
    options = parser.parse_args()
    others = [("old", options.old, "Old main")] + [
        (f"also{i}", *reversed(entry.split("=", 1))) for i, entry in enumerate(options.also)]
    programs = others + [("new", options.new, "New")]
    extra = shlex.split(options.options)
    os.makedirs(options.folder, exist_ok=True)

    print(f"load average at start: {load()}   cores: {os.cpu_count()}")
    rows = []
    for shape in options.shapes.split():
        table = table_for(shape, options.gentable, options.folder)
        populations, alleles = dimensions(shape)
        large = populations * populations * alleles > 3000 * 3000 * 2000
        old_runs = options.old_runs if (large and options.old_runs is not None) else options.runs
        best = {name: (None, None, None) for name, _, _ in programs}
        stopped = {name: False for name in best}
        outputs = {name: os.path.join(options.folder, f"report-{shape}-{name}.txt")
                   for name in best}
        for i in range(max(options.runs, old_runs)):
            for name, program, _ in programs:
                if stopped[name] or (name != "new" and i >= old_runs) or (name == "new" and i >= options.runs):
                    continue
                wall, peak, status, processor = run_once(program, table, outputs[name], options.limit, extra)
                if wall is None:
                    stopped[name] = True
                    print(f"  {shape:>11} {name}: stopped after {options.limit:.0f} s", flush=True)
                    continue
                print(f"  {shape:>11} {name}: {wall:8.2f} s  processor {processor:8.2f} s  {peak:7.1f} MiB  "
                      f"exit {status}  (load {load()})", flush=True)
                if best[name][0] is None or wall < best[name][0]:
                    best[name] = (wall, peak if best[name][1] is None else max(peak, best[name][1]), processor)
        same = {}
        for name, _, _ in others:
            same[name] = None
            if stopped[name] or stopped["new"]:
                continue
            same[name] = True
            for old_file, new_file in zip([outputs[name], *beside_files(outputs[name], extra)],
                                          [outputs["new"], *beside_files(outputs["new"], extra)]):
                with open(old_file, "rb") as a, open(new_file, "rb") as b:
                    same[name] = same[name] and (comparable(a.read(), outputs[name]) ==
                                                 comparable(b.read(), outputs["new"]))
        rows.append((shape, populations, alleles, best, stopped, same))

    def seconds(value, was_stopped):
        return f"> {options.limit:.0f} s" if was_stopped else (f"{value:.2f} s" if value else "-")

    print(f"\nload average at end: {load()}")
    # Without --also, the columns of one old program; with it, a group of
    # columns per program compared with new.
    labels = [label for _, _, label in others]
    walls = " | ".join(labels + ["New"])
    ratios = " | ".join(f"{label} / new" for label in labels)
    processors = " | ".join(f"{label} processor" for label in labels) + " | New processor"
    processor_ratios = " | ".join(f"{label} / new processor" for label in labels)
    peaks = " | ".join(f"{label} peak" for label in labels) + " | New peak"
    if not options.also:
        walls, ratios, processors, processor_ratios, peaks = (
            "Old main | New", "Old / new", "Old processor | New processor", "Old / new processor",
            "Old peak | New peak")
    header = f"| Shape | Populations x alleles | {walls} | {ratios} | {processors} | {processor_ratios} | {peaks} | Outputs |"
    print("\n" + header)
    print("|---" * (header.count("|") - 1) + "|")
    peak = lambda value: f"{value:.0f} MiB" if value else "-"
    for shape, populations, alleles, best, stopped, same in rows:
        new = best["new"]
        cells = [shape, f"{populations} x {alleles}"]
        cells += [seconds(best[name][0], stopped[name]) for name, _, _ in programs]
        for name, _, _ in others:
            if best[name][0] and new[0]:
                cells.append(f"{best[name][0] / new[0]:.1f}")
            elif stopped[name] and new[0]:
                cells.append(f"> {options.limit / new[0]:.0f}")
            else:
                cells.append("-")
        cells += [seconds(best[name][2], False) for name, _, _ in programs]
        cells += [f"{best[name][2] / new[2]:.1f}" if best[name][2] and new[2] else "-" for name, _, _ in others]
        cells += [peak(best[name][1]) for name, _, _ in programs]
        verdicts = {True: "identical", False: "DIFFERENT", None: "-"}
        cells.append(", ".join(verdicts[same[name]] for name, _, _ in others))
        print("| " + " | ".join(cells) + " |")

    # Growth with populations: between every two shapes with the same alleles.
    print("\nGrowth exponents with populations (same alleles): time ~ populations^e")
    for i, (shape_a, pop_a, all_a, best_a, _, _) in enumerate(rows):
        for shape_b, pop_b, all_b, best_b, _, _ in rows[i + 1:]:
            if all_a != all_b or pop_a == pop_b:
                continue
            for name, _, label in programs:
                if best_a[name][0] and best_b[name][0]:
                    e = math.log(best_b[name][0] / best_a[name][0]) / math.log(pop_b / pop_a)
                    print(f"  {label}: {shape_a} -> {shape_b}: e = {e:.2f}")
    print("Growth with the size populations^2 x alleles (the pair work), between consecutive shapes:")
    for (shape_a, pop_a, all_a, best_a, _, _), (shape_b, pop_b, all_b, best_b, _, _) in zip(rows, rows[1:]):
        work = math.log((pop_b * pop_b * all_b) / (pop_a * pop_a * all_a))
        for name, _, label in programs:
            if best_a[name][0] and best_b[name][0] and work != 0:
                e = math.log(best_b[name][0] / best_a[name][0]) / work
                print(f"  {label}: {shape_a} -> {shape_b}: e = {e:.2f}")
    return 0 if all(False not in row[5].values() for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
