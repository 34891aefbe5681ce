#!/usr/bin/env bash
# Usage: installed.sh <wine-node.sh> <host.exe> <test.js>
#
# Packs the repository with npm, installs the tarball offline into a fresh
# folder and runs <test.js> there with a copy of the host under yet another
# name. The test is told the install folder (INSTALL_DIR) and the tarball's
# file list (PACKED_FILES).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 <wine-node.sh> <host.exe> <test.js>" >&2; exit 2; }
wine_node=$1 host=$2 script=$3
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tarball=$(cd "$ROOT" && npm pack --silent --pack-destination "$work" | tail -n1)
tar -tzf "$work/$tarball" | sort > "$work/packed.txt"

mkdir "$work/app"
(cd "$work/app" &&
  printf '{"name":"host-app","version":"1.0.0","private":true}\n' > package.json &&
  npm install --offline --no-audit --no-fund --silent "$work/$tarball")

cp "$host" "$work/app/Quillane Host.exe"
INSTALL_DIR="$work/app" PACKED_FILES="$work/packed.txt" \
  "$wine_node" "$work/app/Quillane Host.exe" "$script"
