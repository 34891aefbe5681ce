#!/usr/bin/env bash
# The main job, end to end: installs what is missing, cross-builds
# action_agent and window_bridge, then under Wine opens a test window, finds
# it through window_bridge, hides and shows it through action_agent and
# prints the result documents.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build build/windows -j "$(nproc)" --target action_agent window_bridge
scripts/wine-env.sh build/windows \
  scripts/wine-node.sh build/windows/test-host/desktop-host.exe scripts/demo/hide-show.js build/windows
