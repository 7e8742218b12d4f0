#!/bin/sh
# Runs one test program in a working folder of its own, so that two runs of
# the suite at once (two build trees, or ctest twice) never share files.
# The folder is kept when the test fails, for a look at what it left.
# usage: lancer_test.sh <parent folder> <program> [arguments...]
set -u
parent="$1"; shift
mkdir -p "$parent" || exit 1
dossier=$(mktemp -d "$parent/run.XXXXXX") || exit 1
mkdir -p "$dossier/config"
cd "$dossier" || exit 1
QOR_CONFIG_DIR="$dossier/config" "$@"
statut=$?
if [ "$statut" -eq 0 ]; then
  cd / && rm -rf "$dossier"
else
  echo "lancer_test: working folder kept: $dossier" >&2
fi
exit "$statut"
