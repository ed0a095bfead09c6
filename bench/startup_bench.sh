#!/usr/bin/env bash
# Start-up time of the reader: from process start to the menu movie's first frame, without the
# splash's wait, over 5 runs (median, min, max in ms). Goal: median <= 1500 ms.
# Usage: bench/startup_bench.sh [BUILD_DIR]   (after a build; uses the sample disc of the build)
# Runs on $DISPLAY when set, else offscreen.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
runs=${RUNS:-5}
program="$build/bin/Tavorin"
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
[ -d "$build/disc/CAB" ] || { echo "no $build/disc/CAB: build the disc first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../scripts/x-session.sh
source "$here/scripts/x-session.sh"
reader_install "$build/disc/CAB" "$work"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
# The user's config folder of the runs: a scratch one, never the user's own.
mkdir -p "$work/.config"
export TAVORIN_NO_SPLASH=1 TAVORIN_REPORT_READY=1 XDG_CONFIG_HOME="$work/.config"

times=()
for i in $(seq "$runs"); do
  log="$work/run$i.log"
  start=$(date +%s%N)
  (cd "$work" && exec "$program") 2>"$log" >/dev/null &
  pid=$!
  ready=""
  for _ in $(seq 600); do   # up to 30 s
    if grep -q "tavorin: menu ready" "$log" 2>/dev/null; then ready=$(date +%s%N); break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -z "$ready" ]; then echo "run $i: the menu never became ready (see $log)" >&2; exit 1; fi
  ms=$(( (ready - start) / 1000000 ))
  echo "run $i: $ms ms"
  times+=("$ms")
done

sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start to menu frame over $runs runs: median ${sorted[$((runs / 2))]} ms, min ${sorted[0]} ms, max ${sorted[$((runs - 1))]} ms (goal <= 1500 ms)"
