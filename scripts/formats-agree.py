#!/usr/bin/env python3
"""Writes one realistic sites x species count table three ways -- as R's
write.csv writes it, as write.table(x, sep="\t", quote=FALSE, col.names=NA)
writes it, and as a native file -- runs vantrel-batch on each and says
whether the three reports are byte-identical.

Usage: scripts/formats-agree.py VANTREL_BATCH [FOLDER] [SITES] [SPECIES] [SEED]
"""
import math
import os
import random
import subprocess
import sys


def poisson(rng, mean):
    if mean > 30:
        return max(0, round(rng.gauss(mean, math.sqrt(mean))))
    limit, k, product = math.exp(-mean), 0, rng.random()
    while product > limit:
        k += 1
        product *= rng.random()
    return k


def species_names(rng, count):
    syllables = ["ba", "re", "mo", "ti", "la", "cu", "ne", "do", "ri", "sa", "pho", "gua"]
    names = set()
    while len(names) < count:
        genus = "".join(rng.choice(syllables) for _ in range(rng.randint(2, 3))).capitalize()
        epithet = "".join(rng.choice(syllables) for _ in range(rng.randint(2, 4)))
        names.add(genus + "." + epithet)
    return sorted(names)


def main():
    batch = sys.argv[1]
    folder = sys.argv[2] if len(sys.argv) > 2 else "."
    sites = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 200
    rng = random.Random(int(sys.argv[5]) if len(sys.argv) > 5 else 11)
    species = species_names(rng, count)
    # A log-normal mean abundance per species, a site effect, and patchiness:
    # each species is absent from a share of the sites.
    means = [math.exp(rng.gauss(-0.5, 1.3)) for _ in species]
    presence = [rng.uniform(0.2, 0.9) for _ in species]
    plots = ["plot%02d" % (s + 1) for s in range(sites)]
    counts = []
    for _ in plots:
        effect = math.exp(rng.gauss(0, 0.4))
        counts.append([poisson(rng, m * effect) if rng.random() < p else 0
                       for m, p in zip(means, presence)])
    n = min(sum(row) for row in counts)

    paths = {name: os.path.join(folder, name) for name in ("counts.csv", "counts.tsv", "counts.txt")}
    with open(paths["counts.csv"], "w", newline="") as out:  # write.csv(x)
        out.write(",".join('"%s"' % h for h in [""] + species) + "\n")
        for plot, row in zip(plots, counts):
            out.write(",".join(['"%s"' % plot] + [str(c) for c in row]) + "\n")
    with open(paths["counts.tsv"], "w", newline="") as out:  # write.table(x, sep="\t", quote=FALSE, col.names=NA)
        out.write("\t".join([""] + species) + "\n")
        for plot, row in zip(plots, counts):
            out.write("\t".join([plot] + [str(c) for c in row]) + "\n")
    with open(paths["counts.txt"], "w", newline="") as out:
        out.write("%d %d %d\r\n" % (len(species), len(plots), n))
        for row in counts:
            out.write(" ".join(str(c) for c in row) + "\r\n")

    reports = []
    for name, path in paths.items():
        report = path + ".report"
        if os.path.exists(report):
            os.remove(report)
        run = subprocess.run([batch, path, report], capture_output=True, text=True)
        print("%s: exit %d %s" % (name, run.returncode, run.stderr.strip()))
        with open(report, "rb") as written:
            reports.append(written.read())
    same = all(r == reports[0] for r in reports)
    print("%d sites x %d species, n = %d: reports %s (%d bytes)"
          % (len(plots), len(species), n, "byte-identical" if same else "DIFFER", len(reports[0])))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
