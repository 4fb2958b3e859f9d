#!/bin/sh
# Installs the tedious pinned by package-lock.json into <dir>/node_modules, unless that lock file
# is installed there already.
# usage: install.sh <npm> <source dir> <dir>
set -eu
NPM=$1
SRC=$2
DIR=$3
mkdir -p "$DIR"
if cmp -s "$SRC/package-lock.json" "$DIR/package-lock.json" && [ -f "$DIR/node_modules/tedious/package.json" ]; then
  exit 0
fi
cp "$SRC/package.json" "$SRC/package-lock.json" "$DIR/"
cd "$DIR"
"$NPM" ci --no-audit --no-fund --loglevel=error
