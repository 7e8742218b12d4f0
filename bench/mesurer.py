#!/usr/bin/env python3
"""bench/mesurer.py -- open + DDL and the transaction stages at 200, 2,000 and 20,000 tables

    python3 bench/mesurer.py [build dir, build] [sizes, 200,2000,20000] [runs, 3]

Generates the models with ../shared/bench/genschema.py when /tmp/sN is missing,
runs bench_ouvrir_ddl (the median of three loads in one process) and
bench_repo_trans `runs` times per size, the sizes taken in turn (forward, then
backward) so that a machine whose speed drifts for minutes at a time weighs on
every size alike; takes the median of each figure over the runs (processor
time; undo and redo are each the median of five rounds in their process, one
being too noisy at these sizes), and prints for each size: open, DDL, their
sum, peak memory, the transaction stages (the end of the rename among them)
and the selection; the lowest and highest run of a few of them, which show
whether the machine's speed changed during the series; then each stage's
growth per tenfold size, and its cost per table at each size.  Sizes between
the tenfold ones (4000,8000, or 40000 past them) show where a stage's cost per
table steps up and whether it stays flat after.  Pin it to one core (taskset
-c N) for figures of one core.
"""
import os
import re
import statistics
import subprocess
import sys

ICI = os.path.dirname(os.path.abspath(__file__))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ICI, "..", "build")
TAILLES = [int(x) for x in (sys.argv[2] if len(sys.argv) > 2 else "200,2000,20000").split(",")]
RUNS = int(sys.argv[3]) if len(sys.argv) > 3 else 3
GENERATEUR = os.path.join(ICI, "..", "..", "shared", "bench", "genschema.py")
if not os.path.exists(GENERATEUR):
    GENERATEUR = "/work/shared/bench/genschema.py"

ETAPES = [
    ("create", r"create, link, name\s+([\d.]+) ms"),
    ("end of transaction", r"end: passes, validation, commit\s+([\d.]+) ms"),
    ("rename", r"rename every table\s+([\d.]+) ms"),
    ("rename end", r"rename every table\s+[\d.]+ ms \(\+ end ([\d.]+) ms\)"),
    ("undo", r"undo the renames\s+([\d.]+) ms"),
    ("redo", r"redo them\s+([\d.]+) ms"),
    ("select", r"select the project\s+([\d.]+) ms"),
]


def schema(n):
    dossier = "/tmp/s%d" % n
    if not os.path.exists(os.path.join(dossier, "schema.json")):
        subprocess.run([sys.executable, GENERATEUR, str(n), dossier], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(dossier, "schema.json")


# Loads per process: the first of a process also pays for the heap's fresh
# pages, and its median with the next two is what a user who reopens meets.
OUVERTURES = 3


def ouvrir_ddl(n):
    sortie = subprocess.run([os.path.join(BUILD, "bench", "bench_ouvrir_ddl"), schema(n), str(OUVERTURES)],
                            check=True, capture_output=True, text=True).stdout
    m = re.search(r"^resultat (\d+) ([\d.]+) ([\d.]+) (\d+)$", sortie, re.M)
    return float(m.group(2)), float(m.group(3)), int(m.group(4))


TOURS = 5


def transactions(n):
    sortie = subprocess.run([os.path.join(BUILD, "bench", "bench_repo_trans"), str(n), "15", str(TOURS)],
                            check=True, capture_output=True, text=True).stdout
    return {e: float(re.search(motif, sortie).group(1)) for e, motif in ETAPES}


def croissance(valeurs, e):
    lignes = []
    for a, b in zip(TAILLES, TAILLES[1:]):
        x, y = valeurs[a][e], valeurs[b][e]
        facteur = y / x if x > 0 else float("inf")
        lignes.append("%s x%.1f" % ("%d->%d" % (a, b), facteur))
    return ", ".join(lignes)


def main():
    runs = {n: [] for n in TAILLES}
    pics = {n: 0 for n in TAILLES}
    for tour in range(RUNS):
        for n in (TAILLES if tour % 2 == 0 else TAILLES[::-1]):
            o, d, pic = ouvrir_ddl(n)
            runs[n].append(dict(transactions(n), open=o, ddl=d, total=o + d))
            pics[n] = max(pics[n], pic)
    valeurs = {n: {e: statistics.median(r[e] for r in runs[n]) for e in runs[n][0]} for n in TAILLES}
    print("size    open ms    ddl ms  open+ddl ms  peak MB   create    end   rename  r. end   undo    redo  select  (ms)")
    for n in TAILLES:
        v = valeurs[n]
        print("%6d %9.1f %9.1f %11.1f %8d %8.1f %6.1f %8.1f %7.1f %6.1f %7.1f %7.1f" % (
            n, v["open"], v["ddl"], v["total"], pics[n], v["create"], v["end of transaction"], v["rename"],
            v["rename end"], v["undo"], v["redo"], v["select"]))
    # This machine's speed can switch for minutes at a time: a series whose
    # runs of one size disagree by much more than a few per cent crossed a
    # switch, and its growth figures mix two machines.
    print("spread over the runs (lowest - highest, ms):")
    for n in TAILLES:
        print("  %6d  " % n + "   ".join("%s %.2f-%.2f" % (e, min(r[e] for r in runs[n]), max(r[e] for r in runs[n]))
                                       for e in ("create", "undo", "redo", "total")))
    print("growth from one size to the next (x10 is linear for tenfold sizes):")
    for e in ["open", "ddl", "total"] + [e for e, _ in ETAPES]:
        print("  %-20s %s" % (e, croissance(valeurs, e)))
    print("per table (us), by size:" + "".join("%10d" % n for n in TAILLES))
    for e in ["open", "ddl", "total"] + [e for e, _ in ETAPES]:
        print("  %-22s" % e + "".join("%10.2f" % (valeurs[n][e] * 1000.0 / n) for n in TAILLES))


if __name__ == "__main__":
    main()
