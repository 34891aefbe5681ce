# Sourced by the scripts that need a private X display.
#
# start_xvfb [Xvfb options...]: starts Xvfb on a display number it picks
# itself, exports DISPLAY and keeps its process id in XVFB_PID.
# stop_xvfb: ends that Xvfb, and only it.

start_xvfb() {
  XVFB_DISPLAY_FILE=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 "$@" 3>"$XVFB_DISPLAY_FILE" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$XVFB_DISPLAY_FILE" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || { echo "Xvfb did not start" >&2; return 1; }
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$XVFB_DISPLAY_FILE")"
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -f "${XVFB_DISPLAY_FILE:-}"
}
