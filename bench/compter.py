#!/usr/bin/env python3
"""bench/compter.py -- instructions of each stage at 200, 2,000 and 20,000 tables, under callgrind

    python3 bench/compter.py [build dir, build] [sizes, 200,2000,20000] [parallel runs, 1]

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
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ICI, "..", "build")
TAILLES = [int(x) for x in (sys.argv[2] if len(sys.argv) > 2 else "200,2000,20000").split(",")]
PARALLELE = int(sys.argv[3]) if len(sys.argv) > 3 else 1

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
    """Instructions by stage name, from the dumps callgrind left in `dossier`."""
    r = {}
    for f in glob.glob(os.path.join(dossier, "callgrind.out.*")):
        nom, total = None, None
        with open(f, errors="replace") as d:
            for ligne in d:
                m = re.match(r"desc: Trigger: Client Request: (\S+)", ligne)
                if m:
                    nom = m.group(1)
                m = re.match(r"(?:totals|summary): (\d+)", ligne)
                if m:
                    total = int(m.group(1))
        if nom and total is not None and nom not in r:
            r[nom] = total
    return r


def sous_callgrind(dossier, programme, arguments, depuis_debut):
    commande = ["valgrind", "--tool=callgrind", "--instr-atstart=" + ("yes" if depuis_debut else "no"),
                os.path.join(BUILD, "bench", programme)] + arguments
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
    print("instructions (millions), by size:" + "".join("%12d" % n for n in TAILLES))
    for e in etapes:
        print("  %-31s" % e + "".join("%12.1f" % (valeurs[n][e] / 1e6) for n in TAILLES))
    print("growth from one size to the next (x10 is linear for tenfold sizes):")
    for e in etapes:
        print("  %-20s %s" % (e, ", ".join("%d->%d x%.2f" % (a, b, valeurs[b][e] / valeurs[a][e])
                                           for a, b in zip(TAILLES, TAILLES[1:]) if valeurs[a][e])))
    print("per table (thousands), by size:" + "".join("%10d" % n for n in TAILLES))
    for e in etapes:
        print("  %-30s" % e + "".join("%10.2f" % (valeurs[n][e] / n / 1e3) for n in TAILLES))


if __name__ == "__main__":
    main()
