#!/usr/bin/env python3
"""The output files' promises, checked from outside on any build: runs of
vantrel-batch (through a runner such as wine) at once and killed part-way.

  concurrent  runs append to one report at once, and make one new report at
              once: every report whole, none lost or interleaved;
  killed      a run stopped the moment its journal appears (while it writes
              the report) and killed, and runs killed at spread-out times:
              the file is as it was or holds the whole report, and the next
              run (or --recover) puts it back from the journal;
  new files   a run killed while its table file waits under a temporary
              name: the table file is as it was; the next run writes it whole;
  names       an input, a report and a table file with non-ASCII names;
  Ctrl-C      SIGINT (under wine: the console's Ctrl-C) during a long
              bootstrap: the run stops, nothing written.

Usage: check_file_promises.py [--runner CMD] BATCH INPUT
Prints one line per check and a last line "N passed, N failed"; exit status 1
on any failure."""
import os
import shlex
import signal
import subprocess
import sys
import tempfile
import time

args = sys.argv[1:]
runner = []
if args[:1] == ["--runner"]:
    runner = shlex.split(args[1])
    args = args[2:]
if len(args) != 2:
    sys.exit("usage: check_file_promises.py [--runner CMD] BATCH INPUT")
batch, source = (os.path.abspath(a) for a in args)
work = tempfile.mkdtemp(prefix="vantrel-promises-")
failures = passes = 0

PRIOR = b"earlier report text\r\n" + b"x" * 300 + b"\r\n\x1aleft over after the mark\r\n"
CUT = PRIOR[: PRIOR.index(b"\x1a")]


def start(*arguments, out=subprocess.DEVNULL):
    # What it says goes to a file: a runner's helper processes (wine's) may
    # keep a pipe open long after the run.
    return subprocess.Popen(runner + [batch, "--quiet", *arguments], cwd=work,
                            stdin=subprocess.DEVNULL, stdout=out, stderr=out)


def run(*arguments):
    """The exit status and what the run said, standard output and error."""
    with tempfile.TemporaryFile() as out:
        status = start(*arguments, out=out).wait()
        out.seek(0)
        return status, out.read().decode(errors="replace")


def path(name):
    return os.path.join(work, name)


def read(name):
    try:
        with open(path(name), "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


def remove(*names):
    for name in names:
        if os.path.exists(path(name)):
            os.remove(path(name))


def journals():
    return [n for n in os.listdir(work) if n.startswith("vantrel-journal-") and not n.endswith(".tmp")]


def check(name, ok, detail=""):
    global failures, passes
    if ok:
        passes += 1
        print(f"{name}: passed")
    else:
        failures += 1
        print(f"{name}: FAILED {detail}")


def stopped_state(pid):
    """The process's state letter from /proc ("T" once stopped)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, IndexError):
        return ""


def stop_when(seen, process, limit=30):
    """Stops the process the moment seen() holds; True when it was stopped
    with seen() still holding, False when the run ended first."""
    deadline = time.monotonic() + limit
    while process.poll() is None and time.monotonic() < deadline:
        if seen():
            os.kill(process.pid, signal.SIGSTOP)
            # The signal arrives on its own time: a call under way finishes first.
            while process.poll() is None and stopped_state(process.pid) not in ("T", "t"):
                time.sleep(0.0001)
            # It may have ended before the signal came (and is then gone).
            if process.poll() is not None:
                return False
            if seen():
                return True
            os.kill(process.pid, signal.SIGCONT)
            return False
    return False


def kill(process):
    os.kill(process.pid, signal.SIGKILL)
    process.wait()


# The report and the table file of one run alone (the table file records
# the arguments: those of the runs below).
status, err = run(source, "table-run.txt", "--table", "table.json")
report, table = read("table-run.txt"), read("table.json")
if status != 0 or not report or not table:
    sys.exit(f"a plain run failed (exit status {status}): {err}")
remove("table-run.txt", "table.json")

# --- concurrent ---------------------------------------------------------------
RUNS = 8
for round_ in range(3):
    for existing in (True, False):
        remove("shared.txt")
        if existing:
            write("shared.txt", PRIOR)
        said = [tempfile.TemporaryFile() for _ in range(RUNS)]
        processes = [start(source, "shared.txt", out=out) for out in said]
        statuses = [p.wait() for p in processes]
        messages = []
        for out in said:
            out.seek(0)
            messages.append(out.read().decode(errors="replace").strip())
            out.close()
        want = (CUT if existing else b"") + report * RUNS
        got = read("shared.txt")
        kind = "existing" if existing else "new"
        detail = (f"exit statuses {statuses}; {len(got or b'')} bytes, {RUNS} whole reports are {len(want)}; "
                  f"said: {[m for m in messages if m]}")
        check(f"concurrent {RUNS} runs, {kind} report, round {round_ + 1}",
              statuses == [0] * RUNS and got == want and not journals(), detail)

# --- killed while writing the report --------------------------------------------
# A run stopped while its journal is there has written none, part or all of
# its report (or has just committed it, the journal on its way out): once
# put back, the file is as it was, or holds the whole report when the run
# had committed it; never a part.
caught = put_back = 0
for attempt in range(16):
    remove("killed.txt", *journals())
    write("killed.txt", PRIOR)
    process = start(source, "killed.txt")
    # Stopped when the journal appears, or once the report is being written.
    writing = attempt % 2 == 1
    if not stop_when(lambda: bool(journals()) and (not writing or os.path.getsize(path("killed.txt")) != len(PRIOR)),
                     process):
        process.wait()
        continue
    caught += 1
    kill(process)
    # Put back by --recover, or by the next run.
    by_recover = attempt // 2 % 2 == 0
    if by_recover:
        status, err = run("--recover", "killed.txt")
        got = read("killed.txt")
        put_back += got == PRIOR
        # Put back: as it was; nothing to put back: the report committed.
        want = PRIOR if "back as it was" in err else CUT + report
        check(f"killed while writing ({attempt + 1}), --recover",
              status == 0 and got == want and not journals(),
              f"exit status {status}: {err.strip()}; {len(got or b'')} bytes")
    status, err = run(source, "killed.txt")
    got = read("killed.txt")
    put_back += not by_recover and got == CUT + report
    check(f"killed while writing ({attempt + 1}), next run",
          status == 0 and got in (CUT + report, CUT + report + report) and not journals(),
          f"exit status {status}: {err.strip()}; {len(got or b'')} bytes")
check(f"runs caught while writing their report: {caught}, put back from the journal: {put_back}",
      caught > 0, "the journal was never seen")

# Killed at spread-out times: never a part of a report once the next run is done.
began = time.monotonic()
status, _ = run(source, "timing.txt")
length = time.monotonic() - began
for step in range(8):
    remove("spread.txt", *journals())
    write("spread.txt", PRIOR)
    process = start(source, "spread.txt")
    time.sleep(length * step / 7)
    if process.poll() is None:
        kill(process)
    else:
        process.wait()
    got = read("spread.txt")
    as_was_or_whole = got in (PRIOR, CUT + report) or bool(journals())
    status, err = run(source, "spread.txt")
    final = read("spread.txt")
    check(f"killed after {length * step / 7:.2f} s",
          as_was_or_whole and status == 0 and final in (CUT + report, CUT + report + report) and not journals(),
          f"exit status {status}: {err.strip()}; {len(final or b'')} bytes")

# --- new files: the table file --------------------------------------------------
caught = 0
for attempt in range(4):
    remove("table-run.txt")
    old = b"the table file before the run\n"
    write("table.json", old)
    process = start(source, "table-run.txt", "--table", "table.json")
    temporary = lambda: any(n.startswith(".table.json.") and n.endswith(".tmp") for n in os.listdir(work))
    if stop_when(temporary, process):
        caught += 1
        kill(process)
        check(f"table file killed before its rename ({attempt + 1})", read("table.json") == old,
              f"{len(read('table.json') or b'')} bytes")
    else:
        process.wait()
    status, err = run(source, "table-run.txt", "--table", "table.json")
    check(f"table file after the next run ({attempt + 1})", status == 0 and read("table.json") == table,
          f"exit status {status}: {err.strip()}")
    for name in os.listdir(work):
        if name.startswith(".table.json."):
            os.remove(path(name))
check(f"runs caught before their table file's rename: {caught}", caught > 0, "its temporary file was never seen")

# --- non-ASCII names ----------------------------------------------------------------
named = {"input": "données-é.txt", "report": "rapport-ü-日本.txt", "table": "tableau-ß.json"}
with open(source, "rb") as f:
    write(named["input"], f.read())
status, err = run(named["input"], named["report"], "--table", named["table"])
check("non-ASCII names",
      status == 0 and read(named["report"]) == report and named["input"].encode() in (read(named["table"]) or b""),
      f"exit status {status}: {err.strip()}; files: {sorted(os.listdir(work))}")

# --- Ctrl-C ----------------------------------------------------------------------
write("stopped.txt", PRIOR)
remove("stopped.json")
with tempfile.TemporaryFile() as said:
    process = start("--bootstrap", "1000000", source, "stopped.txt", "--table", "stopped.json", out=said)
    time.sleep(3)
    os.kill(process.pid, signal.SIGINT)
    status = process.wait()
    said.seek(0)
    message = said.read().decode(errors="replace")
check("Ctrl-C during the bootstrap",
      status == 130 and "Interrupted" in message and read("stopped.txt") == PRIOR and read("stopped.json") is None,
      f"exit status {status}: {message.strip()}")

print(f"{passes} passed, {failures} failed")
subprocess.run(["rm", "-rf", work])
sys.exit(1 if failures else 0)
