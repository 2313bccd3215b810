#!/usr/bin/env bash
# Runs the built saver on its embedded scene under Wine.
#   tools/run-saver.sh BUILD_DIR          the test window ("/t")
#   tools/run-saver.sh BUILD_DIR /s       full screen ("/s")
#   tools/run-saver.sh BUILD_DIR /c       the settings dialog ("/c")
# With DISPLAY set it runs on that display until the saver ends (close the test window; in full
# screen a key or the mouse ends it). Without a display it starts its own Xvfb, saves a
# screenshot of the saver's window (the test window, the dialog, or the whole screen in full
# screen) every 3 seconds for 30 seconds into a folder it names, then stops the saver and that Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [/s|/t|/c]" >&2; exit 2; }
build=$(cd "$1" && pwd); shift
mode=/t
case "${1:-/t}" in
  /t|-t|t) mode=/t ;;
  /s|-s|s) mode=/s ;;
  /c|-c|c) mode=/c ;;
  *) echo "usage: $0 BUILD_DIR [/s|/t|/c]" >&2; exit 2 ;;
esac
saver="$build/Lumenvale.scr"
[ -f "$saver" ] || { echo "run-saver: $saver is missing; build first" >&2; exit 1; }

source "$root/tools/testenv.sh"

if [ -n "${DISPLAY:-}" ]; then
  lv_env_start "$build" use-display
  echo "run-saver: Lumenvale $mode on $DISPLAY"
  status=0
  wine "$saver" "$mode" || status=$?
  lv_env_stop
  exit $status
fi

# The X window of the saver's own top-level window (its title is the saver's name); empty when
# there is none yet.
saver_window() {
  xwininfo -display "$DISPLAY" -root -tree 2>/dev/null |
    awk '/ "Lumenvale": / { split($0, a, ")  "); split(a[2], g, "[x+]"); if (g[1] > 50 && g[2] > 50) { print $1; exit } }'
}

lv_env_start "$build"
shots="${LV_SCREENSHOTS:-$build/screenshots/$(date +%Y%m%d-%H%M%S)}"
mkdir -p "$shots"
echo "run-saver: Lumenvale $mode in Xvfb $DISPLAY; screenshots go to $shots"
wine "$saver" "$mode" </dev/null >"$shots/saver.log" 2>&1 &
saver_pid=$!
for i in $(seq 1 10); do
  sleep 3
  if ! kill -0 "$saver_pid" 2>/dev/null; then
    echo "run-saver: the saver ended early (see $shots/saver.log)" >&2
    break
  fi
  shot=$(printf '%s/shot-%02d.png' "$shots" "$i")
  window=root
  [ "$mode" = /s ] || window=$(saver_window)
  import -display "$DISPLAY" -window "${window:-root}" "$shot" && echo "  $shot"
done
kill "$saver_pid" 2>/dev/null || true
wait "$saver_pid" 2>/dev/null || true
lv_env_stop
echo "run-saver: done; screenshots in $shots"
