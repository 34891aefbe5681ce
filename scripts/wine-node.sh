#!/usr/bin/env bash
# Usage: scripts/wine-node.sh <host.exe> <script.js> [args...]
# Runs a script (a node:test file, say) with the Windows host under Wine,
# directly (no --test child processes), its output going through a file:
# node.exe under Wine cannot write to a pipe.
set -u
host=$1; shift
out=$(mktemp --suffix=.log)
export NODE_SKIP_PLATFORM_CHECK=1
status=0
wine "$host" "$@" >"$out" 2>&1 </dev/null || status=$?
cat "$out"
rm -f "$out"
exit $status
