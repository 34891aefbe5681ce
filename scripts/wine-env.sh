#!/usr/bin/env bash
# Usage: scripts/wine-env.sh <build-dir> <command> [args...]
#
# Runs <command> with Wine set up privately: a prefix in
# <build-dir>/wineprefix (made once: wineboot, Windows 10 mode, and windows
# left unmanaged by the X11 driver) and an Xvfb display of its own.
# Afterwards it ends what it started, and only that: the Xvfb process by its
# id and the wineserver of the private prefix (with every Wine process of
# that prefix).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 <build-dir> <command> [args...]" >&2; exit 2; }
BUILD_DIR=$(realpath -m "$1"); shift
mkdir -p "$BUILD_DIR"

export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

. "$(dirname "$0")/xvfb.sh"

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  stop_xvfb
}
trap cleanup EXIT
start_xvfb

# There is no window manager on the virtual display. A window the X11
# driver manages then keeps its thread busy for about 2 s on every hide, so
# windows stay unmanaged here. The marker names the recipe, so that an older
# prefix is brought up to date.
PREP_MARK="$WINEPREFIX/.prepared-win10-unmanaged"
if [ ! -f "$PREP_MARK" ]; then
  [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1; wineserver -w; }
  winecfg -v win10 >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
  touch "$PREP_MARK"
fi

status=0
"$@" || status=$?
exit $status
