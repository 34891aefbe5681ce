#!/usr/bin/env bash
# Builds the libFuzzer targets (preset `fuzz`), replays every seed of
# fuzz/corpus/, then fuzzes each target for FUZZ_SECONDS (default 20), two
# at a time. New inputs go to build/fuzz/corpus/, never to the seeds; a
# failing input is kept under build/fuzz/artifacts/. Prints one line per
# target: inputs tried (and, for the server loop, requests served and file
# faults survived).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
SECONDS_EACH=${FUZZ_SECONDS:-20}
JOBS=${JOBS:-2}

cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$JOBS"

BIN=build/fuzz/fuzz
OUT=build/fuzz/run
rm -rf "$OUT" && mkdir -p "$OUT/logs" "$OUT/artifacts" build/fuzz/corpus
targets=()
for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done

echo "== fuzz: replaying the seeds"
for t in "${targets[@]}"; do
  if ! "$BIN/${t}_fuzz" fuzz/corpus/"$t"/* >"$OUT/logs/$t.replay.log" 2>&1; then
    tail -n 30 "$OUT/logs/$t.replay.log"
    echo "fuzz: a seed of $t fails" >&2
    exit 1
  fi
done

fuzz_one() {
  local t=$1
  mkdir -p "build/fuzz/corpus/$t"
  "$BIN/${t}_fuzz" -max_total_time="$SECONDS_EACH" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$OUT/artifacts/$t-" "build/fuzz/corpus/$t" "fuzz/corpus/$t" \
    >"$OUT/logs/$t.log" 2>&1
}

echo "== fuzz: $SECONDS_EACH s per target, $JOBS at a time"
failed=()
for ((i = 0; i < ${#targets[@]}; i += JOBS)); do
  pids=()
  for t in "${targets[@]:i:JOBS}"; do fuzz_one "$t" & pids+=("$!:$t"); done
  for entry in "${pids[@]}"; do
    wait "${entry%%:*}" || failed+=("${entry#*:}")
  done
done

for t in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$OUT/logs/$t.log" | tail -n1)
  extra=$(sed -n 's/^server loop: //p' "$OUT/logs/$t.log" | tail -n1)
  printf 'fuzz %-16s %12s inputs tried%s\n' "$t" "${runs:-?}" "${extra:+, $extra}"
done
if [ ${#failed[@]} -gt 0 ]; then
  for t in "${failed[@]}"; do
    echo "== $t"
    grep -A3 'property failed' "$OUT/logs/$t.log" || tail -n 40 "$OUT/logs/$t.log"
  done
  echo "fuzz: failed: ${failed[*]} (inputs under $OUT/artifacts)" >&2
  exit 1
fi
