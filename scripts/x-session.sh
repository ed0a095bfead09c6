# Sourced by the scripts that drive the real reader under Xvfb: a private X display with a window
# manager, a scratch installation copied from a disc's CAB folder, the reader started and watched.
#
#   x_test_begin READER CAB SCRATCH
#                             for a test script: exits 77 (skipped) when a tool is missing, sets
#                             reader, cab, scratch (made) and log (emptied); x_fail MESSAGE counts a
#                             failure in `failed` and keeps a screenshot beside it
#   x_start [--no-wm] [N]     starts Xvfb on display N, or on a free one, (exported as DISPLAY) and
#                             openbox on it; the programs started after it draw there (Qt's xcb
#                             platform, whatever platform the caller's shell chose)
#   x_stop                    stops what x_start started
#   reader_install CAB DIR    copies the disc's CAB folder into DIR (fresh), without the Qt runtime
#                             CAB/qt: the development build's reader runs on the system's Qt
#   reader_start BIN DIR LOG  starts BIN in DIR (no splash), its output into LOG; sets READER_PID. The
#                             user's config folder is DIR.config beside it (or $READER_CONFIG), never
#                             the user's own
#   reader_wait_exit SECONDS  waits for the reader to end; sets READER_STATUS (empty: still running)
#   pixel X Y                 "R,G,B" of a point of the screen
#   app_x / app_y             the application window's top left corner (1024 x 768, centred)
#   at X Y                    moves the pointer to a point of the application window
#   library_shown             true while the library window shows
#   reader_open_library BIN CAB DIR LOG
#                             installs CAB into DIR, starts BIN there and opens the library from the
#                             menu (one more start when the movie takes no click); false when it did not
#                             open
#   descendants PID           the processes below PID, recursively
#   still_running PIDS...     those of the processes that still run

SCREEN_W=1280
SCREEN_H=1024
app_x=$(((SCREEN_W - 1024) / 2))
app_y=$(((SCREEN_H - 768) / 2))

x_start() {
  local wm=yes fd_file i
  if [ "${1:-}" = "--no-wm" ]; then wm=""; shift; fi
  if [ -n "${1:-}" ]; then
    Xvfb ":$1" -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$1"
    for i in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  else
    fd_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${SCREEN_W}x${SCREEN_H}x24" -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    for i in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$fd_file")"
    rm -f "$fd_file"
  fi
  # A shell that runs the offscreen window tests often exports their platform: on this display the
  # reader would draw nowhere.
  export QT_QPA_PLATFORM=xcb
  WM_PID=""
  if [ -n "$wm" ]; then
    openbox >/dev/null 2>&1 &
    WM_PID=$!
    sleep 0.5
  fi
}

x_stop() {
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null || true
}

reader_install() {
  rm -rf "$2"
  mkdir -p "$2"
  find "$1" -mindepth 1 -maxdepth 1 ! -name qt -exec cp -a {} "$2/" \;
}

reader_start() {
  # Without a session bus, D-Bus would fork a launcher from the reader's threads (which a sanitised
  # build does not survive); the reader needs none.
  local config="${READER_CONFIG:-$2.config}"
  mkdir -p "$config"
  (cd "$2" && exec env TAVORIN_NO_SPLASH=1 XDG_CONFIG_HOME="$(cd "$config" && pwd)" \
    DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent}" "$1") \
    >>"$3" 2>&1 &
  READER_PID=$!
}

reader_wait_exit() {
  local i
  READER_STATUS=""
  for i in $(seq $(($1 * 10))); do
    if ! kill -0 "$READER_PID" 2>/dev/null; then
      wait "$READER_PID"
      READER_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

at() { xdotool mousemove $((app_x + $1)) $((app_y + $2)); }

# The library's tree is white where the menu has a button, and its title bar is dark where the menu's
# page is still white while its movie loads.
library_shown() {
  [ "$(pixel $((app_x + 780)) $((app_y + 700)))" = "255,255,255" ] &&
    [ "$(pixel $((app_x + 300)) $((app_y + 8)))" != "255,255,255" ]
}

reader_open_library() {
  local start i j
  # The menu's library button, once the movie is ready; a click is given time to open the window
  # (a second window would open on a second click). The movie's buttons take a click after the
  # pointer has moved over them. A movie that takes no click for a minute (a loaded machine) gets
  # one more start of the reader.
  for start in 1 2; do
    reader_install "$2" "$3"
    reader_start "$1" "$3" "$4"
    for i in $(seq 6); do
      at 860 690 && sleep 0.1 && at 878 697 && sleep 0.1 && xdotool click 1
      for j in $(seq 50); do library_shown && sleep 0.5 && library_shown && return 0; sleep 0.2; done
    done
    echo "the menu took no click; starting the reader again"
    kill "$READER_PID" 2>/dev/null
    wait "$READER_PID" 2>/dev/null
  done
  library_shown
}

descendants() {
  local c
  for c in $(ps -o pid= --ppid "$1"); do
    echo "$c"
    descendants "$c"
  done
}

still_running() {
  local p
  for p in "$@"; do
    [ -d "/proc/$p" ] && ! grep -q '^State:.*Z' "/proc/$p/status" 2>/dev/null && echo "$p"
  done
  return 0
}

x_test_begin() {
  local tool
  reader=$1 cab=$2 scratch=$3
  for tool in Xvfb openbox xdotool import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  mkdir -p "$scratch"
  log="$scratch/reader.log"
  : >"$log"
  failed=0
}

x_fail() {
  failed=$((failed + 1))
  echo "FAIL: $* (screen: $scratch/fail-$failed.png)"
  import -window root "$scratch/fail-$failed.png" 2>/dev/null
}
