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

reader=$1 cab=$2 scratch=$3
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
mkdir -p "$scratch"
log="$scratch/reader.log"
: >"$log"
failed=0
fail() {
  failed=$((failed + 1))
  echo "FAIL: $* (screen: $scratch/fail-$failed.png)"
  import -window root "$scratch/fail-$failed.png" 2>/dev/null
}
alive() {
  kill -0 "$READER_PID" 2>/dev/null && return 0
  wait "$READER_PID"
  fail "the reader ended with status $?"
  return 1
}
at() { xdotool mousemove $((app_x + $1)) $((app_y + $2)); }
# The library's tree is white where the menu has a button, and its title bar is dark where the menu's
# page is still white while its movie loads.
library_shown() {
  [ "$(pixel $((app_x + 780)) $((app_y + 700)))" = "255,255,255" ] &&
    [ "$(pixel $((app_x + 300)) $((app_y + 8)))" != "255,255,255" ]
}
previews() { xdotool search --onlyvisible --name "پيش نمايش چاپ" 2>/dev/null | wc -l; }

# Starts the reader on a fresh installation, opens the library and a long chapter (سورة البقرة).
open_chapter() {
  local start i j
  # The menu's library button, once the movie is ready; a click is given time to open the window
  # (a second window would open on a second click). The movie's buttons take a click after the
  # pointer has moved over them. A movie that takes no click for a minute (a loaded machine) gets
  # one more start of the reader.
  for start in 1 2; do
    reader_install "$cab" "$scratch/install"
    reader_start "$reader" "$scratch/install" "$log"
    for i in $(seq 6); do
      at 860 690 && sleep 0.1 && at 878 697 && sleep 0.1 && xdotool click 1
      for j in $(seq 50); do library_shown && sleep 0.5 && library_shown && break 3; sleep 0.2; done
    done
    echo "the menu took no click; starting the reader again"
    kill "$READER_PID" 2>/dev/null
    wait "$READER_PID" 2>/dev/null
  done
  library_shown || { fail "the library did not open"; return 1; }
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
  library_shown && fail "the library window is still open"
  [ "$(previews)" -eq 0 ] || fail "a preview opened after Escape"
  xdotool key alt+F4
  reader_wait_exit 20 || fail "the reader did not end on Alt+F4"
  [ "${READER_STATUS:-x}" = 0 ] || fail "exit status ${READER_STATUS:-none} after Alt+F4"
}

alt_f4_case() {
  open_chapter || return
  print_button && xdotool click 1 key alt+F4
  reader_wait_exit 30 || fail "the reader did not end"
  [ "${READER_STATUS:-x}" = 0 ] || fail "exit status ${READER_STATUS:-none}"
}

double_click_case() {
  open_chapter || return
  print_button && xdotool click --repeat 2 --delay 80 1
  for i in $(seq 100); do [ "$(previews)" -ge 1 ] && break; sleep 0.2; done
  sleep 2
  [ "$(previews)" -eq 1 ] || fail "$(previews) previews open"
  alive || return
  xdotool key Escape
  sleep 1
  [ "$(previews)" -eq 0 ] || fail "the preview did not close"
  library_shown || fail "the library window went with the preview"
  xdotool key alt+F4
  reader_wait_exit 20 || fail "the reader did not end on Alt+F4"
  [ "${READER_STATUS:-x}" = 0 ] || fail "exit status ${READER_STATUS:-none} after Alt+F4"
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
  fail "the reader's output shows a fault"
fi
[ "$failed" -eq 0 ]
