#!/usr/bin/env bash
# Usage: scripts/with-x11.sh [--wm] <command> [args...]
#
# Runs <command> on an Xvfb display of its own (not reset between clients),
# with openbox managing it when --wm is given (X11_WINDOW_MANAGER then names
# it; empty otherwise).
# Afterwards it ends what it started, and only that, by process id.
set -euo pipefail
WM=""
if [ "${1:-}" = "--wm" ]; then WM=openbox; shift; fi
[ $# -ge 1 ] || { echo "usage: $0 [--wm] <command> [args...]" >&2; exit 2; }

. "$(dirname "$0")/xvfb.sh"
WM_PID=""

cleanup() {
  if [ -n "$WM_PID" ]; then kill "$WM_PID" 2>/dev/null || true; wait "$WM_PID" 2>/dev/null || true; fi
  stop_xvfb
}
trap cleanup EXIT
start_xvfb -noreset

export X11_WINDOW_MANAGER="$WM"
if [ -n "$WM" ]; then
  # No user configuration: the same manager everywhere.
  openbox --sm-disable --config-file /dev/null >/dev/null 2>&1 &
  WM_PID=$!
  # Ready once it announces itself on the root window.
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$WM_PID" 2>/dev/null || { echo "with-x11: openbox did not start" >&2; exit 1; }
    sleep 0.1
  done
fi

status=0
"$@" || status=$?
exit $status
