#!/usr/bin/env bash
# Runs every test: installs what is missing, builds and tests the
# platform-free logic natively (ASan + UBSan), fuzzes it (scripts/fuzz.sh),
# then cross-builds for Windows and runs the Windows tests under Wine with a
# private prefix and display, then builds the Linux backend and runs its
# tests on private Xvfb displays (with and without a window manager;
# scripts/with-x11.sh) and against private sound servers that the audio
# tests start and stop themselves.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
JOBS=${JOBS:-$(nproc)}

scripts/setup.sh

echo "== native build and tests"
cmake --preset native >/dev/null
cmake --build build/native -j "$JOBS"
ctest --test-dir build/native --output-on-failure -j "$JOBS"

echo "== fuzzing: seeds replayed, then each target for a bounded time"
scripts/fuzz.sh

echo "== Windows build and tests under Wine"
cmake --preset windows >/dev/null
cmake --build build/windows -j "$JOBS"
scripts/wine-env.sh build/windows ctest --test-dir build/windows --output-on-failure --timeout 900

echo "== Linux backend build and tests"
cmake --preset linux >/dev/null
cmake --build build/linux -j "$JOBS"
ctest --test-dir build/linux --output-on-failure -j "$JOBS"
