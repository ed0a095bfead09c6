#!/usr/bin/env bash
# The real reader under Xvfb and openbox with the notepad, driven from the keyboard and the mouse as a
# user does, with a stand-in office suite on PATH (conversions of documents fail, of notes succeed;
# the suite's own window stays open after the reader). The trap's question after a failed conversion
# takes its answer while the reader rests (no busy loop); Yes goes on with the notes kept; and however
# the reader ends (Alt+F4, or No to the question) none of its helper processes outlives it.
#
# usage: notepad_exit_test.sh READER CAB_FOLDER SCRATCH_FOLDER   (exit 77: a tool is missing, skipped)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/x-session.sh
source "$here/../../scripts/x-session.sh"

rm -rf "$3"
x_test_begin "$@"
mkdir -p "$scratch/bin"
# The reader draws on the display of its own, whatever the caller's shell says.
unset QT_QPA_PLATFORM

cat >"$scratch/bin/soffice" <<'OFFICE'
#!/bin/sh
# Stand-in office suite: "--writer FILE" or "--calc FILE" shows the file (a process that stays);
# a conversion writes its result, except of a document (.doc), which it cannot read.
case "$1" in --writer | --calc) echo $$ >"$(dirname "$0")/shown.pid"; exec sleep 300 ;; esac
out="" to="" last=""
while [ $# -gt 0 ]; do
  case "$1" in --outdir) out=$2; shift ;; --convert-to) to=${2%%:*}; shift ;; esac
  last=$1
  shift
done
case "$last" in *.doc | *.DOC) exit 1 ;; esac
mkdir -p "$out" && echo converted >"$out/notes.$to"
OFFICE
chmod +x "$scratch/bin/soffice"
export PATH="$scratch/bin:$PATH"
head -c 3000 /dev/urandom >"$scratch/DAMAGED.DOC"

# The notepad of the library, centred in the application window, and its buttons.
notepad_x=$(((1024 - 720) / 2)) notepad_y=$(((768 - 560) / 2))
notepad_at() { at $((notepad_x + $1)) $((notepad_y + $2)); }
shown() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
wait_shown() {
  local i
  for i in $(seq 150); do [ -n "$(shown "$1")" ] && return 0; sleep 0.2; done
  return 1
}
wait_gone() {
  local i
  for i in $(seq 50); do [ -z "$(shown "$1")" ] && return 0; sleep 0.2; done
  return 1
}
# Chooses a file in the notepad's dialog (opened by the button at X Y of the notepad).
choose() {
  notepad_at "$1" "$2" && xdotool click 1
  sleep 1.5
  xdotool key ctrl+a && xdotool type --delay 10 "$3" && xdotool key Return
}
question="خطا "
cpu_ticks() { awk '{print $14 + $15}' "/proc/$READER_PID/stat"; }

open_notepad() {
  reader_open_library "$reader" "$cab" "$scratch/install" "$log" || { x_fail "the library did not open"; return 1; }
  sleep 1
  at 273 82 && xdotool click 1
  sleep 1.5
  notepad_at 360 250 && xdotool click 1 && xdotool type "notes"
  choose 632 520 "$scratch/DAMAGED.DOC"
  wait_shown "$question" || { x_fail "no question after the failed conversion"; return 1; }
}

# The reader's helper processes still running a moment after it ended (the office suite's window,
# which the user keeps, aside); each is shown.
leftovers() {
  local helpers=$1 kept p n=0
  kept=$(cat "$scratch/bin/shown.pid" 2>/dev/null)
  sleep 2
  # shellcheck disable=SC2086
  for p in $(still_running $helpers); do
    [ "$p" = "$kept" ] && continue
    ps -o pid=,args= -p "$p" | cut -c1-100 >&2
    n=$((n + 1))
  done
  echo "$n"
}

yes_case() {
  open_notepad || return
  local before after helpers left
  before=$(cpu_ticks)
  sleep 3
  after=$(cpu_ticks)
  echo "CPU while the question waits: $((after - before)) ticks in 3 s (100 a second is one core)"
  [ $((after - before)) -le 90 ] || x_fail "the reader spins while the question waits"
  # Yes is the button after the default No.
  xdotool key Tab space
  wait_gone "$question" || { x_fail "the question took no answer"; return; }
  wait_shown "اخطار" || x_fail "the failed read was not told"
  xdotool key Return
  wait_gone "اخطار" || x_fail "the message took no answer"
  kill -0 "$READER_PID" 2>/dev/null || { x_fail "the reader ended after Yes"; return; }
  # Still there, the notes saved as a document; the suite's window stays open.
  choose 472 520 "$scratch/NOTES.DOC"
  for _ in $(seq 50); do [ -s "$scratch/bin/shown.pid" ] && break; sleep 0.2; done
  [ -s "$scratch/NOTES.DOC" ] || x_fail "the notes were not saved after Yes"
  helpers=$(descendants "$READER_PID")
  xdotool key alt+F4
  reader_wait_exit 30 || { x_fail "the reader did not end on Alt+F4"; return; }
  [ "${READER_STATUS:-x}" = 0 ] || x_fail "exit status ${READER_STATUS:-none} after Alt+F4"
  left=$(leftovers "$helpers")
  [ "$left" -eq 0 ] || x_fail "$left helper processes outlived the reader"
}

no_case() {
  open_notepad || return
  local helpers left
  helpers=$(descendants "$READER_PID")
  xdotool key Return # No, the default: the reader ends at once
  reader_wait_exit 20 || { x_fail "the reader did not end on No"; return; }
  [ "${READER_STATUS:-x}" = 1 ] || x_fail "exit status ${READER_STATUS:-none} after No"
  left=$(leftovers "$helpers")
  [ "$left" -eq 0 ] || x_fail "$left helper processes outlived the reader"
}

x_start
trap 'x_stop; [ -s "$scratch/bin/shown.pid" ] && kill "$(cat "$scratch/bin/shown.pid")" 2>/dev/null' EXIT
echo "1. Yes to the trap's question, then Alt+F4 with the office suite's window open"
yes_case
kill "$READER_PID" 2>/dev/null
echo "2. No to the trap's question"
no_case
kill "$READER_PID" 2>/dev/null
[ "$failed" -eq 0 ]
