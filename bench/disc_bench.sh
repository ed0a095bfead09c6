#!/usr/bin/env bash
# The disc with its Qt runtime as a user meets it, in one run:
#   - its size and file count (goal <= 300 MiB), its size as tar | xz -9, and the C and C++ libraries
#     its ELF files need at the least (objdump -T), with the files that need the newest;
#   - installing it with the real setup window on an Xvfb display, from the Enter that starts the copy
#     to the launcher it writes last, against cp -r of its CAB folder (goal <= 1.2x);
#   - the disc's reader from its start to "menu ready", offscreen and on the display, in clean Debian
#     roots (scripts/clean-root.sh; needs root) against the host, taking turns (goal <= 1.1x).
# Medians of RUNS runs (default 5). Usage: bench/disc_bench.sh [BUILD_DIR]   (SUITES="bookworm trixie")
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$here/build}")
disc=$build/disc
runs=${RUNS:-5}
suites=${SUITES:-bookworm trixie}
[ -x "$disc/setup" ] && [ -d "$disc/CAB/qt" ] || { echo "no disc with its runtime in $disc: build first" >&2; exit 1; }
# shellcheck source=../scripts/x-session.sh
source "$here/scripts/x-session.sh"
# shellcheck source=../scripts/clean-root.sh
source "$here/scripts/clean-root.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/disc-bench.XXXXXX")
cleanup() {
  [ -n "${XDO_PID:-}" ] && kill "$XDO_PID" 2>/dev/null
  root_leave
  x_stop
  root_remove "$work"
}
trap cleanup EXIT

# Microseconds, read without starting a process.
now_us() { echo "${EPOCHREALTIME/[.,]/}"; }
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# ---- size -------------------------------------------------------------------------------------------
bytes=$(du -sb "$disc" | cut -f1)
runtime=$(du -sb "$disc/CAB/qt" | cut -f1)
files=$(find "$disc" -type f | wc -l)
echo "disc: $(awk -v b="$bytes" 'BEGIN {printf "%.1f", b / 1048576}') MiB in $files files" \
  "(the Qt runtime $(awk -v b="$runtime" 'BEGIN {printf "%.1f", b / 1048576}') MiB; goal <= 300 MiB)"
xz_bytes=$(tar -C "$disc" -cf - . | xz -9 -T6 | wc -c)
echo "tar | xz -9: $(awk -v b="$xz_bytes" 'BEGIN {printf "%.1f", b / 1048576}') MiB"

versions=$(find "$disc" -type f -print0 | while IFS= read -r -d '' f; do
  [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  objdump -T "$f" 2>/dev/null | grep -oE '\((GLIBC|GLIBCXX|CXXABI)_[0-9.]+\)' | tr -d '()' | sed "s|\$| ${f#"$disc"/}|"
done | sort -u)
for lib in GLIBC GLIBCXX CXXABI; do
  newest=$(grep "^${lib}_" <<<"$versions" | cut -d' ' -f1 | sort -u -V | tail -n 1)
  echo "needs $newest ($(grep "^$newest " <<<"$versions" | cut -d' ' -f2 | xargs -n1 basename | sort -u | tr '\n' ' ' | sed 's/ $//'))"
done

# ---- installation -----------------------------------------------------------------------------------
x_start
windows_of() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | tr '\n' ' '; }
wait_new_window() {
  local pid=$1 not=" $2 " w i
  for i in $(seq 200); do
    for w in $(windows_of "$pid"); do case $not in *" $w "*) ;; *) echo "$w"; return 0 ;; esac; done
    sleep 0.05
  done
  return 1
}
# One xdotool that stays connected: a key sent through it reaches the display at once.
coproc XDO { xdotool - 2>/dev/null; }
# Sets MS to the milliseconds of one installation into the home folder given.
install_ms() {
  local home=$1 pid w1 w3 start
  mkdir -p "$home/Desktop"
  (cd "$disc" && exec env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" TMPDIR="$home" \
    TAVORIN_MACHINE_REGISTRY="$home/.machine-registry" ./setup) >"$work/setup.log" 2>&1 &
  pid=$!
  w1=$(wait_new_window "$pid" "") || { echo "setup showed no window" >&2; kill "$pid"; return 1; }
  timeout 10 xdotool windowactivate --sync "$w1" key Return
  w3=$(wait_new_window "$pid" "$w1") || { echo "setup showed no path window" >&2; kill "$pid"; return 1; }
  timeout 10 xdotool windowactivate --sync "$w3"
  sync
  start=$(now_us)
  echo "key Return" >&"${XDO[1]}"
  # The launcher in the program group is the last thing written before the end screen.
  until compgen -G "$home/.local/share/applications/Barzand/*.desktop" >/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "setup ended before it installed" >&2; return 1; }
  done
  MS=$((($(now_us) - start) / 1000))
  xdotool key Return
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
copy_ms() {
  local start
  sync
  start=$(now_us)
  cp -r "$disc/CAB" "$1/Tavorin"
  echo $((($(now_us) - start) / 1000))
}
setup_times=() cp_times=()
for i in $(seq "$runs"); do
  for side in $((i % 2)) $(((i + 1) % 2)); do
    target=$(mktemp -d "$work/install.XXXXXX")
    if [ "$side" = 0 ]; then
      install_ms "$target" || exit 1
      setup_times+=("$MS")
    else
      cp_times+=("$(copy_ms "$target")")
    fi
    rm -rf "$target"
    sync
  done
done
kill "$XDO_PID" 2>/dev/null
s=$(median "${setup_times[@]}") c=$(median "${cp_times[@]}")
echo "install from the disc: setup $s ms (runs ${setup_times[*]}), cp -r of CAB $c ms (runs ${cp_times[*]})," \
  "ratio $(awk -v s="$s" -v c="$c" 'BEGIN {printf "%.2f", s / c}') (goal <= 1.2)"

# ---- start to the menu ------------------------------------------------------------------------------
# One start of the disc's reader in a copy of CAB: the milliseconds to "menu ready".
ready_ms() {
  local log=$1 start pid
  shift
  : >"$log"
  start=$(now_us)
  "$@" >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 6000); do
    grep -q "tavorin: menu ready" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  local end
  end=$(now_us)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -q "tavorin: menu ready" "$log" || { echo "the reader never reached its menu: $(tail -n 3 "$log")" >&2; return 1; }
  echo $(((end - start) / 1000))
}
if [ "$(id -u)" -ne 0 ]; then
  echo "start to the menu in clean roots: skipped (needs root)"
  exit 0
fi
host_cab=$work/host-cab
cp -a "$disc/CAB" "$host_cab"
mkdir -p "$work/host-home"
for suite in $suites; do
  root_ensure "$suite" || { echo "no $suite root"; continue; }
  scratch=$(mktemp -d "$work/root.XXXXXX")
  root_enter "$ROOT" "$scratch" || { echo "cannot enter the $suite root"; exit 1; }
  cp -a "$disc/CAB" "$ROOT_TMP/cab"
  for mode in offscreen display; do
    if [ "$mode" = offscreen ]; then qpa=(QT_QPA_PLATFORM=offscreen); else qpa=(DISPLAY="$DISPLAY"); fi
    vars=("${qpa[@]}" TAVORIN_NO_SPLASH=1 TAVORIN_REPORT_READY=1)
    host_times=() root_times=()
    for i in $(seq "$runs"); do
      t=$(ready_ms "$work/host.log" env -i PATH=/usr/bin:/bin HOME="$work/host-home" LANG=C.UTF-8 \
        DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "${vars[@]}" sh -c "cd '$host_cab' && exec ./Tavorin.dat") || exit 1
      host_times+=("$t")
      root_cmd "${vars[@]}" sh -c "cd /tmp/cab && exec ./Tavorin.dat"
      t=$(ready_ms "$work/root.log" "${ROOT_CMD[@]}") || exit 1
      root_times+=("$t")
    done
    h=$(median "${host_times[@]}") r=$(median "${root_times[@]}")
    echo "start to menu ready, $mode: $suite root $r ms (runs ${root_times[*]}), host $h ms" \
      "(runs ${host_times[*]}), ratio $(awk -v r="$r" -v h="$h" 'BEGIN {printf "%.2f", r / h}') (goal <= 1.1)"
  done
  root_leave
  root_remove "$scratch"
done
