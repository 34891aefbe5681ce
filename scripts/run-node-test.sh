#!/usr/bin/env bash
# Usage: scripts/run-node-test.sh <host.exe> <test.js> [args...]
# Runs a node:test file with the Windows host under Wine. The file is run
# directly (no --test child processes) and its output goes through a file:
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
