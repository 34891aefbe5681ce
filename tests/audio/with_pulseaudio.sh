#!/usr/bin/env bash
# Usage: with_pulseaudio.sh <command> [args...]
# Runs <command> with a private PulseAudio server (one null sink) that
# Wine's audio driver reaches through PULSE_SERVER, then ends that server
# by its process id.
set -u
dir=$(mktemp -d)
mkdir -p "$dir/runtime" "$dir/state"
HOME=$dir PULSE_RUNTIME_PATH=$dir/runtime PULSE_STATE_PATH=$dir/state \
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
  -L module-null-sink >"$dir/server.log" 2>&1 &
server=$!
stop_server() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap stop_server EXIT

export PULSE_SERVER=unix:$dir/native
for _ in $(seq 1 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || { cat "$dir/server.log" >&2; echo "with_pulseaudio: server did not start" >&2; exit 1; }
  sleep 0.1
done

status=0
"$@" || status=$?
exit $status
