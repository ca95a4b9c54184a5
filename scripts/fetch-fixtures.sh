#!/bin/sh
# Fetches the real-world test inputs that no installed package provides into
# BUILD_DIR/fixtures, once per build folder. Nothing lands in the source tree.
#   fetch-fixtures.sh BUILD_DIR
set -eu

BUILD_DIR=$1
FIXTURES="$BUILD_DIR/fixtures"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

# Debian's tiled package ships example maps and tilesets (gzip-compressed by
# Debian). Unpacking the .deb gets them without installing Qt.
fetch_tiled_examples() {
  dest="$FIXTURES/tiled"
  [ -f "$dest/.complete" ] && return 0
  work=$(mktemp -d)
  if ! (cd "$work" && apt-get download tiled >/dev/null 2>&1); then
    $SUDO apt-get update -qq
    (cd "$work" && apt-get download tiled >/dev/null)
  fi
  dpkg-deb -x "$work"/tiled_*.deb "$work/root"
  rm -rf "$dest"
  mkdir -p "$dest"
  cp -R "$work/root/usr/share/doc/tiled/examples/." "$dest/"
  find "$dest" -name '*.gz' -exec gunzip -f {} +
  touch "$dest/.complete"
  rm -rf "$work"
}

# Debian's openarena-data holds real MD3 models inside pak0.pk3 (a zip).
# Only the models are kept; the 44 MB package is not installed.
fetch_openarena_models() {
  dest="$FIXTURES/openarena"
  [ -f "$dest/.complete" ] && return 0
  work=$(mktemp -d)
  if ! (cd "$work" && apt-get download openarena-data >/dev/null 2>&1); then
    $SUDO apt-get update -qq
    (cd "$work" && apt-get download openarena-data >/dev/null)
  fi
  dpkg-deb -x "$work"/openarena-data_*.deb "$work/root"
  rm -rf "$dest"
  mkdir -p "$dest"
  python3 - "$work/root/usr/share/games/openarena/baseoa/pak0.pk3" "$dest" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as pak:
    for name in pak.namelist():
        if name.startswith("models/") and name.lower().endswith(".md3"):
            pak.extract(name, sys.argv[2])
PY
  touch "$dest/.complete"
  rm -rf "$work"
}

fetch_tiled_examples
fetch_openarena_models
