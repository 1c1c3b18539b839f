#!/usr/bin/env python3
"""Checks that a manual page says what its program's --help and --version say:
the page, as man shows it, holds every line of --help word for word and in
order (help2man turns "Usage:" into the synopsis and headings such as
"Options:" into section titles, so case and colons are not compared), and
the --version line. Usage: check_man_page.py PAGE PROGRAM"""
import os
import subprocess
import sys

page, program = sys.argv[1], sys.argv[2]


def words(text):
    return [word.rstrip(":").lower() for word in text.split() if word.rstrip(":")]


def run(*arguments, **settings):
    return subprocess.run(arguments, check=True, capture_output=True, text=True, **settings).stdout


environment = dict(os.environ, LC_ALL="C", MANWIDTH="400")
shown = words(run("man", "--no-hyphenation", "--no-justification", "--local-file", page,
                  env=environment))
failures = []
position = 0
for line in run(program, "--help").splitlines():
    wanted = words(line.removeprefix("Usage:"))
    if not wanted:
        continue
    found = next((start for start in range(position, len(shown) - len(wanted) + 1)
                  if shown[start:start + len(wanted)] == wanted), None)
    if found is None:
        failures.append(f"not in the page (or out of order): {line.strip()}")
    else:
        position = found + len(wanted)
version = words(run(program, "--version"))
if not any(shown[start:start + len(version)] == version for start in range(len(shown))):
    failures.append("the page does not give the version: " + " ".join(version))
for failure in failures:
    print(f"{page}: {failure}")
if failures:
    sys.exit(1)
print(f"{page} says what {program} --help and --version say")
