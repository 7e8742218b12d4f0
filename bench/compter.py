#!/usr/bin/env python3
"""bench/compter.py -- instructions of each stage at 200, 2,000 and 20,000 tables, under callgrind

    python3 bench/compter.py [build dir, build] [sizes, 200,2000,20000] [parallel runs, 1] ["misses"]

Times on a shared machine swing by half from one minute to the next; the
instructions a stage runs do not.  This runs bench_ouvrir_ddl (one load and
one DDL run) and bench_repo_trans (one round) under callgrind at each size,
reads the dump each stage leaves (named after it), and prints each stage's
instructions, their growth from one size to the next, and the instructions
per table.  A stage whose instructions grow tenfold for a tenfold model while
its time grows more waits on memory; one whose instructions grow more does
more work per table (a search, a sort, a copy that grows with the model).
Above a 32 MB heap the engine's walks send hints ahead of them, whose
instructions show as an excess at the largest size.  At 20,000 tables a run
takes some minutes (the model's build runs under callgrind too).

With "misses" the runs also simulate the caches, of one fixed geometry
whatever the machine's (32 KB first level, 8 MB last level: what an undo
of 2,000 tables touches fits in it, that of 20,000 does not), and each
stage's misses are printed besides its instructions: first-level reads
and writes, and last-level reads and writes, per table.  The counts do not move from one
run to the next, so that a change to what a stage touches shows in them
when its times are lost in a busy machine's noise.  The simulation has no
hardware prefetch and ignores the engine's hints: it counts the lines a
stage reads and writes, not how long it waits for them.  A few times
slower again.
"""
import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

ICI = os.path.dirname(os.path.abspath(__file__))
# Absolute: the runs start in folders of their own.
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ICI, "..", "build"))
TAILLES = [int(x) for x in (sys.argv[2] if len(sys.argv) > 2 else "200,2000,20000").split(",")]
PARALLELE = int(sys.argv[3]) if len(sys.argv) > 3 else 1
MANQUES = len(sys.argv) > 4 and sys.argv[4] == "misses"
# One geometry on every machine, so that counts compare across machines.
CACHES = ["--cache-sim=yes", "--D1=32768,8,64", "--LL=8388608,16,64"]
COMPTES = ["D1mr", "D1mw", "DLmr", "DLmw"]

GENERATEUR = os.path.join(ICI, "..", "..", "shared", "bench", "genschema.py")
if not os.path.exists(GENERATEUR):
    GENERATEUR = "/work/shared/bench/genschema.py"

ETAPES = ["open", "ddl", "create", "end", "rename", "rename-end", "undo", "redo", "select"]


def schema(n):
    """The model of n tables, generated as bench/mesurer.py does when missing."""
    dossier = "/tmp/s%d" % n
    if not os.path.exists(os.path.join(dossier, "schema.json")):
        subprocess.run([sys.executable, GENERATEUR, str(n), dossier], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(dossier, "schema.json")


def etapes_de(dossier):
    """Counts by stage name, from the dumps callgrind left in `dossier`:
    {"Ir": instructions, and with the cache simulation "D1mr"...}."""
    r = {}
    for f in glob.glob(os.path.join(dossier, "callgrind.out.*")):
        nom, evenements, totaux = None, ["Ir"], None
        with open(f, errors="replace") as d:
            for ligne in d:
                m = re.match(r"desc: Trigger: Client Request: (\S+)", ligne)
                if m:
                    nom = m.group(1)
                m = re.match(r"events: (.*)", ligne)
                if m:
                    evenements = m.group(1).split()
                m = re.match(r"(?:totals|summary): (.*)", ligne)
                if m:
                    totaux = [int(x) for x in m.group(1).split()]
        if nom and totaux is not None and nom not in r:
            r[nom] = dict(zip(evenements, totaux))
    return r


def sous_callgrind(dossier, programme, arguments, depuis_debut):
    commande = ["valgrind", "--tool=callgrind", "--instr-atstart=" + ("yes" if depuis_debut else "no")] + \
        (CACHES if MANQUES else []) + [os.path.join(BUILD, "bench", programme)] + arguments
    subprocess.run(commande, cwd=dossier, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def compter(n):
    dossier = tempfile.mkdtemp(prefix="compter.%d." % n)
    try:
        ouvrir = os.path.join(dossier, "ouvrir")
        trans = os.path.join(dossier, "trans")
        os.mkdir(ouvrir)
        os.mkdir(trans)
        # The load measured alone: the model's build and image before it are not.
        sous_callgrind(ouvrir, "bench_ouvrir_ddl", [schema(n), "1"], False)
        sous_callgrind(trans, "bench_repo_trans", [str(n), "15", "1"], True)
        r = etapes_de(ouvrir)
        r.update({e: v for e, v in etapes_de(trans).items() if e != "open"})
        return n, r
    finally:
        shutil.rmtree(dossier, ignore_errors=True)


def main():
    if not shutil.which("valgrind"):
        sys.exit("compter.py: valgrind is not on the PATH")
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, PARALLELE)) as pool:
        valeurs = dict(pool.map(compter, TAILLES))
    etapes = [e for e in ETAPES if all(e in valeurs[n] for n in TAILLES)]
    ir = {n: {e: valeurs[n][e]["Ir"] for e in etapes} for n in TAILLES}
    print("instructions (millions), by size:" + "".join("%12d" % n for n in TAILLES))
    for e in etapes:
        print("  %-31s" % e + "".join("%12.1f" % (ir[n][e] / 1e6) for n in TAILLES))
    print("growth from one size to the next (x10 is linear for tenfold sizes):")
    for e in etapes:
        print("  %-20s %s" % (e, ", ".join("%d->%d x%.2f" % (a, b, ir[b][e] / ir[a][e])
                                           for a, b in zip(TAILLES, TAILLES[1:]) if ir[a][e])))
    print("per table (thousands), by size:" + "".join("%10d" % n for n in TAILLES))
    for e in etapes:
        print("  %-30s" % e + "".join("%10.2f" % (ir[n][e] / n / 1e3) for n in TAILLES))
    if not MANQUES:
        return
    print("misses per table (first-level reads, writes; last-level reads, writes), by size:")
    for e in etapes:
        print("  %-12s" % e + "".join("  %6d: %s" % (n, " ".join("%6.1f" % (valeurs[n][e].get(c, 0) / n)
                                                                for c in COMPTES)) for n in TAILLES))


if __name__ == "__main__":
    main()
