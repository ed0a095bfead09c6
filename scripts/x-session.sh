# Sourced by the scripts that drive the real reader under Xvfb: a private X display with a window
# manager, a scratch installation copied from a disc's CAB folder, the reader started and watched.
#
#   x_start [--no-wm] [N]     starts Xvfb on display N, or on a free one, (exported as DISPLAY) and
#                             openbox on it; the programs started after it draw there (Qt's xcb
#                             platform, whatever platform the caller's shell chose)
#   x_stop                    stops what x_start started
#   reader_install CAB DIR    copies the disc's CAB folder into DIR (fresh)
#   reader_start BIN DIR LOG  starts BIN in DIR (no splash), its output into LOG; sets READER_PID. The
#                             user's config folder is DIR.config beside it (or $READER_CONFIG), never
#                             the user's own
#   reader_wait_exit SECONDS  waits for the reader to end; sets READER_STATUS (empty: still running)
#   pixel X Y                 "R,G,B" of a point of the screen
#   app_x / app_y             the application window's top left corner (1024 x 768, centred)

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
  cp -a "$1/." "$2/"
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
