#!/usr/bin/env bash
# The real reader with the real HTML engine under Xvfb and openbox, driven as a user: Escape, Alt+F4
# and a double click on the print button while the page's print preview is being made. The reader
# must stay alive with at most one preview, or end cleanly with exit status 0, and print nothing of a
# double free, a sanitiser or a second print job.
#
# usage: print_close_test.sh READER CAB_FOLDER SCRATCH_FOLDER   (exit 77: a tool is missing, skipped)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/x-session.sh
source "$here/../../scripts/x-session.sh"

x_test_begin "$@"
alive() {
  kill -0 "$READER_PID" 2>/dev/null && return 0
  wait "$READER_PID"
  x_fail "the reader ended with status $?"
  return 1
}
previews() { xdotool search --onlyvisible --name "پيش نمايش چاپ" 2>/dev/null | wc -l; }

# Starts the reader on a fresh installation, opens the library and a long chapter (سورة البقرة).
open_chapter() {
  reader_open_library "$reader" "$cab" "$scratch/install" "$log" || { x_fail "the library did not open"; return 1; }
  sleep 2
  at 901 287 && xdotool click 1
  sleep 2
}

print_button() { at 381 80; }

x_start
trap x_stop EXIT
escape_case() {
  open_chapter || return
  print_button && xdotool click 1 key Escape
  for i in $(seq 100); do library_shown || break; sleep 0.2; done
  sleep 1
  alive || return
  library_shown && x_fail "the library window is still open"
  [ "$(previews)" -eq 0 ] || x_fail "a preview opened after Escape"
  xdotool key alt+F4
  reader_wait_exit 20 || x_fail "the reader did not end on Alt+F4"
  [ "${READER_STATUS:-x}" = 0 ] || x_fail "exit status ${READER_STATUS:-none} after Alt+F4"
}

alt_f4_case() {
  open_chapter || return
  print_button && xdotool click 1 key alt+F4
  reader_wait_exit 30 || x_fail "the reader did not end"
  [ "${READER_STATUS:-x}" = 0 ] || x_fail "exit status ${READER_STATUS:-none}"
}

double_click_case() {
  open_chapter || return
  print_button && xdotool click --repeat 2 --delay 80 1
  for i in $(seq 100); do [ "$(previews)" -ge 1 ] && break; sleep 0.2; done
  sleep 2
  [ "$(previews)" -eq 1 ] || x_fail "$(previews) previews open"
  alive || return
  xdotool key Escape
  sleep 1
  [ "$(previews)" -eq 0 ] || x_fail "the preview did not close"
  library_shown || x_fail "the library window went with the preview"
  xdotool key alt+F4
  reader_wait_exit 20 || x_fail "the reader did not end on Alt+F4"
  [ "${READER_STATUS:-x}" = 0 ] || x_fail "exit status ${READER_STATUS:-none} after Alt+F4"
}

echo "1. Escape while the preview is being made"
escape_case
kill "$READER_PID" 2>/dev/null
echo "2. Alt+F4 while the preview is being made"
alt_f4_case
kill "$READER_PID" 2>/dev/null
echo "3. A double click on the print button"
double_click_case

kill "$READER_PID" 2>/dev/null
if grep -E "double free|corruption|AddressSanitizer|runtime error:|Already printing|Cannot destroy paint device" "$log"; then
  x_fail "the reader's output shows a fault"
fi
[ "$failed" -eq 0 ]
