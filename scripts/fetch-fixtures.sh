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

fetch_tiled_examples
