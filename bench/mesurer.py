#!/usr/bin/env python3
"""bench/mesurer.py -- open + DDL and the transaction stages at 200, 2,000 and 20,000 tables

    python3 bench/mesurer.py [build dir, build] [sizes, 200,2000,20000] [runs, 3]

Generates the models with ../shared/bench/genschema.py when /tmp/sN is missing,
runs bench_ouvrir_ddl and bench_repo_trans `runs` times per size, the sizes
taken in turn (forward, then backward) so that a machine whose speed drifts for
minutes at a time weighs on every size alike; takes the median of each figure
over the runs (processor time), and prints for each size: open, DDL, their
sum, peak memory, the transaction stages (the end of the rename among them)
and the selection; the lowest and highest run of a few of them, which show
whether the machine's speed changed during the series; then each stage's
growth per tenfold size, and its cost per table at each size.  Sizes between
the tenfold ones (4000,8000, or 40000 past them) show where a stage's cost per
table steps up and whether it stays flat after.  Pin it to one core (taskset
-c N) for figures of one core.

A stage of a small model lasts a fraction of a millisecond, and a few
measures of it say more about the machine's state at that moment than about
the engine: each size gets about as much measuring as the largest.  The
stages that can run again on the same model run more times in one process
the smaller the model (loads of the image: ouvertures(); undo and redo
pairs, and selections, a fifth as many but at least three: tours()); the
stages that run once on a fresh model (create, end, rename and its end) get
more processes per run (processus()).  Each figure is the median of all its
measures at that size.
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
# pages, and the median of the rest is what a user who reopens meets; at
# least three, and about 6,000 tables' worth.
def ouvertures(n):
    return max(3, 6000 // n)


def ouvrir_ddl(n):
    sortie = subprocess.run([os.path.join(BUILD, "bench", "bench_ouvrir_ddl"), schema(n), str(ouvertures(n))],
                            check=True, capture_output=True, text=True).stdout
    m = re.search(r"^resultat (\d+) ([\d.]+) ([\d.]+) (\d+)$", sortie, re.M)
    return float(m.group(2)), float(m.group(3)), int(m.group(4))


# Rounds of undo and redo in one process: at least five, and about 100,000
# tables' worth (500 at 200 tables, whose undo is a tenth of a millisecond).
def tours(n):
    return max(5, 100000 // n)


# Processes per run for the stages measured once per process.
def processus(n):
    return max(1, 2000 // n)


def transactions(n):
    sortie = subprocess.run([os.path.join(BUILD, "bench", "bench_repo_trans"), str(n), "15", str(tours(n))],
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
    ouverts = {n: [] for n in TAILLES}
    pics = {n: 0 for n in TAILLES}
    for tour in range(RUNS):
        for n in (TAILLES if tour % 2 == 0 else TAILLES[::-1]):
            o, d, pic = ouvrir_ddl(n)
            ouverts[n].append(dict(open=o, ddl=d, total=o + d))
            pics[n] = max(pics[n], pic)
            for _ in range(processus(n)):
                runs[n].append(transactions(n))
    valeurs = {n: {e: statistics.median(r[e] for r in runs[n]) for e in runs[n][0]} for n in TAILLES}
    for n in TAILLES:
        valeurs[n].update({e: statistics.median(r[e] for r in ouverts[n]) for e in ("open", "ddl", "total")})
    print("measures per size: loads of the image, processes, rounds of undo and redo in each")
    for n in TAILLES:
        print("  %6d  %d x %d loads, %d processes x %d rounds" % (n, RUNS, ouvertures(n), len(runs[n]), tours(n)))
    print("size    open ms    ddl ms  open+ddl ms  peak MB   create    end   rename  r. end   undo    redo  select  (ms)")
    for n in TAILLES:
        v = valeurs[n]
        print("%6d %9.1f %9.1f %11.1f %8d %8.1f %6.1f %8.2f %7.2f %6.2f %7.2f %7.1f" % (
            n, v["open"], v["ddl"], v["total"], pics[n], v["create"], v["end of transaction"], v["rename"],
            v["rename end"], v["undo"], v["redo"], v["select"]))
    # This machine's speed can switch for minutes at a time: a series whose
    # runs of one size disagree by much more than a few per cent crossed a
    # switch, and its growth figures mix two machines.
    print("spread over the runs (lowest - highest, ms):")
    for n in TAILLES:
        print("  %6d  " % n + "   ".join("%s %.2f-%.2f" % (e, min(r[e] for r in runs[n]), max(r[e] for r in runs[n]))
                                       for e in ("create", "undo", "redo"))
              + "   total %.2f-%.2f" % (min(r["total"] for r in ouverts[n]), max(r["total"] for r in ouverts[n])))
    print("growth from one size to the next (x10 is linear for tenfold sizes):")
    for e in ["open", "ddl", "total"] + [e for e, _ in ETAPES]:
        print("  %-20s %s" % (e, croissance(valeurs, e)))
    # A process lands on the fast or the slow speed for its whole life, and
    # the medians of one size can take more slow processes than another's:
    # the lowest run of every size is the machine at its fastest for all.
    basses = {n: {e: min(r[e] for r in runs[n]) for e in runs[n][0]} for n in TAILLES}
    for n in TAILLES:
        basses[n].update({e: min(r[e] for r in ouverts[n]) for e in ("open", "ddl", "total")})
    print("growth of the lowest runs:")
    for e in ["open", "ddl", "total"] + [e for e, _ in ETAPES]:
        print("  %-20s %s" % (e, croissance(basses, e)))
    print("per table (us), by size:" + "".join("%10d" % n for n in TAILLES))
    for e in ["open", "ddl", "total"] + [e for e, _ in ETAPES]:
        print("  %-22s" % e + "".join("%10.2f" % (valeurs[n][e] * 1000.0 / n) for n in TAILLES))


if __name__ == "__main__":
    main()
