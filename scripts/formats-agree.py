#!/usr/bin/env python3
"""Writes one realistic sites x species count table in every form that R
and spreadsheets write -- write.csv, write.table with tabs (with and
without quotes and the empty corner), write.table's default (spaces, a
header one name short), a long table (site, species, count) -- and a
realistic table of percentage cover as write.csv2 writes it (semicolons,
decimal commas), each beside its native file; runs vantrel-batch on every
file and says whether each form gives a report byte-identical to the
native one. Where Rscript is installed, R itself writes each form from the
write.csv file too, and the bytes must be the same as here.

Usage: scripts/formats-agree.py VANTREL_BATCH [FOLDER] [SITES] [SPECIES] [SEED]
"""
import math
import os
import random
import shutil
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


def r_number(value):
    """A number as R's write.* functions write it (up to 15 digits)."""
    text = repr(value)
    return text[:-2] if text.endswith(".0") else text


def quoted(text):
    return '"%s"' % text


def write(path, lines):
    with open(path, "w", newline="") as out:
        out.write("".join(line + "\n" for line in lines))


def wide(header, rows, sep, quote, corner, number=r_number):
    q = quoted if quote else (lambda text: text)
    head = ([q("")] if corner else []) + [q(h) for h in header]
    return [sep.join(head)] + [sep.join([q(name)] + [number(c) for c in row]) for name, row in rows]


def native(path, species, rows, n):
    with open(path, "w", newline="") as out:
        out.write("%d %d %d\r\n" % (len(species), len(rows), n))
        for _, row in rows:
            out.write(" ".join(r_number(c) for c in row) + "\r\n")


R_FORMS = r'''
args <- commandArgs(TRUE); folder <- args[1]
x <- read.csv(file.path(folder, "counts.csv"), row.names = 1, check.names = FALSE)
write.table(x, file.path(folder, "R-counts.tsv"), sep = "\t", quote = FALSE, col.names = NA)
write.table(x, file.path(folder, "R-counts-quoted.tsv"), sep = "\t")
write.table(x, file.path(folder, "R-counts-spaces.txt"))
m <- as.matrix(x); names(dimnames(m)) <- c("site", "species")
long <- as.data.frame(as.table(m), responseName = "count", stringsAsFactors = FALSE)
write.csv(long, file.path(folder, "R-counts-long.csv"), row.names = FALSE)
cover <- read.csv2(file.path(folder, "cover.csv"), row.names = 1, check.names = FALSE)
write.csv2(cover, file.path(folder, "R-cover.csv"))
'''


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
    counts, cover = [], []
    for plot in plots:
        effect = math.exp(rng.gauss(0, 0.4))
        counts.append((plot, [poisson(rng, m * effect) if rng.random() < p else 0
                              for m, p in zip(means, presence)]))
        # Percentage cover, two decimals, as vegetation surveys give it.
        cover.append((plot, [round(rng.uniform(0, 25) * m / (1 + m), 2) if rng.random() < p else 0
                             for m, p in zip(means, presence)]))
    n = min(sum(row) for _, row in counts)
    cover_n = math.floor(min(math.fsum(row) for _, row in cover))

    forms = {  # file: (lines, its native file)
        "counts.csv": (wide(species, counts, ",", True, True), "counts.txt"),
        "counts.tsv": (wide(species, counts, "\t", False, True), "counts.txt"),
        "counts-quoted.tsv": (wide(species, counts, "\t", True, False), "counts.txt"),
        "counts-spaces.txt": (wide(species, counts, " ", True, False), "counts.txt"),
        "counts-long.csv": (['"site","species","count"'] +
                            ['%s,%s,%s' % (quoted(plot), quoted(s), r_number(row[k]))
                             for k, s in enumerate(species) for plot, row in counts], "counts.txt"),
        "cover.csv": (wide(species, cover, ";", True, True,
                           lambda c: r_number(c).replace(".", ",")), "cover.txt"),
    }
    native(os.path.join(folder, "counts.txt"), species, counts, n)
    native(os.path.join(folder, "cover.txt"), species, cover, cover_n)
    for name, (lines, _) in forms.items():
        write(os.path.join(folder, name), lines)

    agree = True
    if shutil.which("Rscript"):
        subprocess.run(["Rscript", "-e", R_FORMS, folder], check=True)
        for name in forms:
            if name == "counts.csv":
                continue
            with open(os.path.join(folder, name), "rb") as ours, \
                    open(os.path.join(folder, "R-" + name), "rb") as theirs:
                same = ours.read() == theirs.read()
            print("%s: %s as R writes it" % (name, "the same" if same else "NOT the same"))
            agree = agree and same

    reports = {}
    for name in ["counts.txt", "cover.txt"] + list(forms):
        path = os.path.join(folder, name)
        report = path + ".report"
        if os.path.exists(report):
            os.remove(report)
        run = subprocess.run([batch, "--quiet", path, report], capture_output=True, text=True)
        print("%s: exit %d" % (name, run.returncode))
        with open(report, "rb") as written:
            reports[name] = written.read()
    for name, (_, twin) in forms.items():
        same = reports[name] == reports[twin]
        agree = agree and same
        print("%s and %s: reports %s (%d bytes)"
              % (name, twin, "byte-identical" if same else "DIFFER", len(reports[twin])))
    print("%d sites x %d species, n = %d (cover: n = %d): %s"
          % (len(plots), len(species), n, cover_n, "every form agrees" if agree else "FORMS DIFFER"))
    return 0 if agree else 1


if __name__ == "__main__":
    sys.exit(main())
