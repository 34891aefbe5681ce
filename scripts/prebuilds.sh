#!/usr/bin/env bash
# Builds the deliverables and fills prebuilds/<platform>-<arch>/, the
# folders the npm package ships and loads from.
#
#   scripts/prebuilds.sh [target...]    build and fill; targets: win32-x64
#                                       (preset windows), linux-x64 (preset
#                                       linux, when CMakePresets.json has it);
#                                       default: every target there is
#   scripts/prebuilds.sh --copy <target> <build-dir>
#                                       fill one target from a finished build
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

has_preset() {
  node -e "process.exit(require('./CMakePresets.json').configurePresets.some((p) => p.name === process.argv[1]) ? 0 : 1)" "$1"
}

# copy <target> <build-dir>: the agent and whichever addons the build made
# (on Windows all three are required). The folder is filled afresh.
copy() {
  local target=$1 build=$2 agent required
  case "$target" in
    win32-x64) agent=bin/action_agent.exe; required=(volume_bridge window_bridge) ;;
    linux-x64) agent=bin/action_agent; required=() ;;
    *) echo "prebuilds: unknown target $target" >&2; return 2 ;;
  esac
  [ -f "$build/$agent" ] || { echo "prebuilds: $build/$agent missing" >&2; return 1; }
  for addon in "${required[@]}"; do
    [ -f "$build/addons/$addon.node" ] || { echo "prebuilds: $build/addons/$addon.node missing" >&2; return 1; }
  done
  local dest="$ROOT/prebuilds/$target" staging="$ROOT/prebuilds/.$target.tmp"
  rm -rf "$staging" && mkdir -p "$staging"
  cp "$build/$agent" "$staging/"
  for addon in volume_bridge window_bridge; do
    [ ! -f "$build/addons/$addon.node" ] || cp "$build/addons/$addon.node" "$staging/"
  done
  rm -rf "$dest" && mv "$staging" "$dest"
}

if [ "${1:-}" = "--copy" ]; then
  [ $# -eq 3 ] || { echo "usage: $0 --copy <target> <build-dir>" >&2; exit 2; }
  copy "$2" "$3"
  exit 0
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(win32-x64)
  if has_preset linux; then targets+=(linux-x64); fi
fi

scripts/setup.sh
for target in "${targets[@]}"; do
  case "$target" in
    win32-x64) preset=windows ;;
    linux-x64) preset=linux ;;
    *) echo "prebuilds: unknown target $target" >&2; exit 2 ;;
  esac
  has_preset "$preset" || { echo "prebuilds: no preset $preset for $target" >&2; exit 1; }
  echo "== prebuilds/$target (preset $preset)"
  cmake --preset "$preset" >/dev/null
  # The agent, and each addon this build has a target for.
  outputs=(action_agent)
  known=$(cmake --build --preset "$preset" --target help)
  for addon in volume_bridge window_bridge; do
    if grep -qE "^\.\.\. $addon\$" <<<"$known"; then outputs+=("$addon"); fi
  done
  cmake --build --preset "$preset" --target "${outputs[@]}"
  copy "$target" "$ROOT/build/$preset"
done
