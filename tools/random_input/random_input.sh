#!/usr/bin/env bash
# Random input for the real reader, run on demand (not in CI): random clicks and keys from a seed,
# for a given time, on a scratch copy of a disc under Xvfb. Builds nothing: give it a reader binary
# (a sanitised one finds more).
#
#   tools/random_input/random_input.sh --reader BIN --disc CAB_FOLDER --out DIR
#                                      [--seconds N] [--seed S] [--no-wm] [--data DATA_FOLDER]
#                                      [--display N]
#
#   --seconds N  how long input goes in (default 600)
#   --seed S     the random sequence (default 1); the same seed sends the same actions
#   --no-wm      no window manager (Alt+F4 then reaches the reader as a key)
#   --data DIR   a catalogue folder (data\ of a synthetic library) put in place of the disc's
#   --display N  the X display to start (default: a free one)
#
# DIR receives actions.log (one line an action: seconds since the start, the reader's run, the
# action), runs.log (each start and end of the reader with its exit status), sanitizer.* (every
# AddressSanitizer and UBSan report, by process), and incident-N/ for each crash, abnormal exit or
# hang (the screen unchanged for 20 s while input went in): the last actions, the reader's output, a
# screenshot and, for a hang, the threads' stacks (a frozen screen whose main thread waits for
# events is marked idle: the input went nowhere visible). The reader is started again after every
# exit.
# summary.txt ends the run.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/x-session.sh
source "$here/../../scripts/x-session.sh"

reader="" disc="" out="" seconds=600 seed=1 wm="" data="" display=""
while [ $# -gt 0 ]; do
  case "$1" in
  --reader) reader=$(realpath "$2"); shift 2 ;;
  --disc) disc=$(realpath "$2"); shift 2 ;;
  --out) out=$(realpath -m "$2"); shift 2 ;;
  --seconds) seconds=$2; shift 2 ;;
  --seed) seed=$2; shift 2 ;;
  --no-wm) wm=--no-wm; shift ;;
  --data) data=$(realpath "$2"); shift 2 ;;
  --display) display=$2; shift 2 ;;
  *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$reader" ] || [ -z "$disc" ] || [ -z "$out" ]; then
  sed -n '2,22p' "$0" >&2
  exit 2
fi
for tool in Xvfb xdotool import md5sum; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
mkdir -p "$out"
install="$out/install"
export ASAN_OPTIONS="detect_leaks=0:new_delete_type_mismatch=0:log_path=$out/sanitizer${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$out/sanitizer${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
RANDOM=$seed
start=$SECONDS
run=0 actions=0 incidents=0 crashes=0 hangs=0 idle=0 exits=0
: >"$out/actions.log"
: >"$out/runs.log"

note() { echo "$((SECONDS - start)) run$run $*" >>"$out/actions.log"; }

incident() { # KIND TEXT
  incidents=$((incidents + 1))
  local d="$out/incident-$incidents"
  mkdir -p "$d"
  echo "$1: $2" >"$d/what.txt"
  tail -n 60 "$out/actions.log" >"$d/actions.tail"
  cp "$out/run-$run.log" "$d/reader.log" 2>/dev/null
  import -window root "$d/screen.png" 2>/dev/null
  echo "$((SECONDS - start)) run$run $1: $2 -> incident-$incidents" >>"$out/runs.log"
}

launch() {
  run=$((run + 1))
  reader_install "$disc" "$install"
  if [ -n "$data" ]; then
    rm -rf "$install/data"
    cp -a "$data" "$install/data"
  fi
  reader_start "$reader" "$install" "$out/run-$run.log"
  echo "$((SECONDS - start)) run$run started (pid $READER_PID)" >>"$out/runs.log"
  sleep 3
}

ended() { # after the reader's exit: its status says whether it crashed
  wait "$READER_PID"
  local status=$?
  echo "$((SECONDS - start)) run$run ended with status $status" >>"$out/runs.log"
  if [ "$status" -gt 128 ]; then
    crashes=$((crashes + 1))
    incident crash "signal $((status - 128))"
  elif [ "$status" -ne 0 ]; then
    exits=$((exits + 1))
    incident exit "status $status"
  fi
}

keys=(Escape Escape Escape Return Return Tab BackSpace Up Down Left Right Page_Up Page_Down Home End space
  a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3)

act() {
  local r=$((RANDOM % 100)) x y
  if [ $((RANDOM % 10)) -eq 0 ]; then # now and then anywhere: dialogs of their own lie outside
    x=$((RANDOM % SCREEN_W)) y=$((RANDOM % SCREEN_H))
  else
    x=$((app_x + RANDOM % 1024)) y=$((app_y + RANDOM % 768))
  fi
  if [ $r -lt 45 ]; then
    note "click $x $y"; xdotool mousemove "$x" "$y" click 1
  elif [ $r -lt 53 ]; then
    note "double-click $x $y"; xdotool mousemove "$x" "$y" click --repeat 2 --delay 60 1
  elif [ $r -lt 56 ]; then
    note "right-click $x $y"; xdotool mousemove "$x" "$y" click 3
  elif [ $r -lt 61 ]; then
    local b=$((4 + RANDOM % 2))
    note "wheel $b $x $y"; xdotool mousemove "$x" "$y" click --repeat 3 "$b"
  elif [ $r -lt 88 ]; then
    local k=${keys[$((RANDOM % ${#keys[@]}))]}
    note "key $k"; xdotool key "$k"
  elif [ $r -lt 98 ]; then
    local s="" n=$((1 + RANDOM % 6)) i
    for i in $(seq $n); do s+=${keys[$((16 + RANDOM % 26))]}; done
    note "type $s"; xdotool type --delay 30 "$s"
  else
    note "key alt+F4"; xdotool key alt+F4
  fi
  actions=$((actions + 1))
}

x_start $wm $display
trap x_stop EXIT
launch
frame="" same_since=$SECONDS
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  if ! kill -0 "$READER_PID" 2>/dev/null; then
    ended
    launch
    frame="" same_since=$SECONDS
    continue
  fi
  act
  sleep "$(printf "0.%02d" $((5 + RANDOM % 35)))"
  # A frozen screen while input goes in: a hang (its stacks are kept, then the reader is ended).
  if [ $((actions % 10)) -eq 0 ]; then
    now=$(import -window root -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-32)
    if [ "$now" != "$frame" ]; then
      frame=$now same_since=$SECONDS restored=""
    elif [ $((SECONDS - same_since)) -ge 20 ] && [ -z "${restored:-}" ]; then
      # A minimised reader leaves nothing to click: bring its windows back once before judging.
      for w in $(xdotool search --pid "$READER_PID" 2>/dev/null); do
        xdotool windowmap "$w" windowactivate "$w" windowraise "$w" 2>/dev/null
      done
      note "restore windows"
      restored=yes same_since=$((SECONDS - 15))
    elif [ $((SECONDS - same_since)) -ge 20 ]; then
      incident hang "screen unchanged for $((SECONDS - same_since)) s"
      stacks="$out/incident-$incidents/stacks.txt"
      command -v gdb >/dev/null && timeout 120 gdb -p "$READER_PID" -batch -ex "thread apply all bt" >"$stacks" 2>&1
      # The main thread waiting for events: the input went nowhere that shows (a modal window
      # whose buttons the clicks missed); anything else is a hang.
      if grep -A3 "^Thread 1 " "$stacks" 2>/dev/null | grep -q "poll"; then
        idle=$((idle + 1))
        echo "the main thread waits for events: the reader is idle, not hung" >>"$out/incident-$incidents/what.txt"
      else
        hangs=$((hangs + 1))
      fi
      kill -9 "$READER_PID" 2>/dev/null
      wait "$READER_PID" 2>/dev/null
      echo "$((SECONDS - start)) run$run ended after the hang" >>"$out/runs.log"
      launch
      frame="" same_since=$SECONDS
    fi
  fi
done
kill "$READER_PID" 2>/dev/null && wait "$READER_PID" 2>/dev/null
reports=$(cat "$out"/sanitizer.* 2>/dev/null | grep -cE "ERROR: AddressSanitizer|runtime error:")
{
  echo "seed $seed, $seconds s, $actions actions, $run runs of the reader"
  echo "crashes $crashes, other abnormal exits $exits, hangs $hangs, sanitiser reports $reports"
  echo "frozen screens with the reader idle (not counted as hangs) $idle"
} | tee "$out/summary.txt"
