#!/usr/bin/env bash
# CPU per frame of the running saver against XScreenSaver's glslideshow, the published
# slideshow hack of Debian's xscreensaver-gl, on the default scene's pictures and Xvfb
# screens of the same size. Each program runs alone on its own Xvfb; the CPU of its whole
# process tree (for the saver: every Wine process and the wineserver) and of its Xvfb is
# summed over a window after a warm-up, and divided by the frames it drew in that window
# (the peer's glXSwapBuffers calls; the saver's presents as Wine's fps trace reports them).
#   bench/cpu-against-glslideshow.sh [BUILD_DIR]     (run as root on Debian; installs the peer)
#   LV_CPU_WARMUP (s, default 8), LV_CPU_WINDOW (s, default 20), LV_CPU_SIZE (default 1280x720)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
warmup=${LV_CPU_WARMUP:-8}
window=${LV_CPU_WINDOW:-20}
size=${LV_CPU_SIZE:-1280x720}
saver="$build/Lumenvale.scr"
[ -f "$saver" ] || { echo "cpu-bench: $saver is missing; build first" >&2; exit 1; }

peer=/usr/libexec/xscreensaver/glslideshow
if [ ! -x "$peer" ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q xscreensaver-gl >/dev/null
fi
command -v gcc >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q gcc libc6-dev >/dev/null

work="$build/cpu-bench"
rm -rf "$work"
mkdir -p "$work/pictures" "$work/peer-home"
gcc -shared -fPIC -O2 -o "$work/swap-counter.so" "$root/bench/swap-counter.c" -ldl
# The default scene's slide pictures.
cp "$root"/resources/scene/*.jpg "$work/pictures/"
printf 'imageDirectory:\t%s\ngrabDesktopImages:\tFalse\nchooseRandomImages:\tTrue\n' "$work/pictures" \
  >"$work/peer-home/.xscreensaver"

ticks_per_second=$(getconf CLK_TCK)

# "pid ticks" of every process whose environment holds LV_BENCH_TAG=$1, and of the pids given.
snapshot() {
  local tag=$1; shift
  local p pid stat rest
  for p in /proc/[0-9]*; do
    pid=${p#/proc/}
    if [[ " $* " == *" $pid "* ]] || { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qx "LV_BENCH_TAG=$tag"; then
      stat=$(cat "$p/stat" 2>/dev/null) || continue
      rest=${stat##*) }
      # Fields after the command name: state is field 3, utime 14 and stime 15.
      awk -v pid="$pid" '{ print pid, $12 + $13 }' <<<"$rest"
    fi
  done
}

# CPU milliseconds between two snapshots (processes new in the second count whole).
cpu_ms() {
  awk -v hz="$ticks_per_second" 'NR == FNR { before[$1] = $2; next } { t += $2 - ($1 in before ? before[$1] : 0) }
    END { printf "%.0f\n", t * 1000 / hz }' "$1" "$2"
}

source "$root/tools/testenv.sh"
export LV_ENV_DIR="$work"

start_screen() { lv_start_xvfb -screen 0 "${size}x24"; }

stop_screen() {
  kill "$LV_STARTED_XVFB" 2>/dev/null || true
  wait "$LV_STARTED_XVFB" 2>/dev/null || true
  LV_STARTED_XVFB=""
}

# ---- the peer
start_screen
(
  export LV_BENCH_TAG=peer HOME="$work/peer-home" LD_PRELOAD="$work/swap-counter.so" LV_SWAP_FILE="$work/peer.swaps"
  export PATH="/usr/libexec/xscreensaver:$PATH"
  exec "$peer" -root </dev/null >"$work/peer.log" 2>&1
) &
peer_pid=$!
sleep "$warmup"
snapshot peer "$LV_STARTED_XVFB" >"$work/peer.0"
frames0=$(cat "$work/peer.swaps" 2>/dev/null || echo 0)
sleep "$window"
snapshot peer "$LV_STARTED_XVFB" >"$work/peer.1"
frames1=$(cat "$work/peer.swaps" 2>/dev/null || echo 0)
kill "$peer_pid" 2>/dev/null || true
wait "$peer_pid" 2>/dev/null || true
stop_screen
peer_ms=$(cpu_ms "$work/peer.0" "$work/peer.1")
peer_frames=$((frames1 - frames0))

# ---- the saver, full screen (no input reaches Xvfb, so nothing ends it early)
start_screen
export LV_BENCH_TAG=saver
lv_env_start "$build" use-display
saver_xvfb=$LV_STARTED_XVFB
WINEDEBUG=fps wine "$saver" /s </dev/null >"$work/saver.log" 2>"$work/saver.fps" &
saver_pid=$!
sleep "$warmup"
snapshot saver "$saver_xvfb" "$LV_STARTED_WINESERVER" >"$work/saver.0"
lines0=$(wc -l <"$work/saver.fps")
sleep "$window"
snapshot saver "$saver_xvfb" "$LV_STARTED_WINESERVER" >"$work/saver.1"
# Wine reports the rate of the presents about every 1.5 s; the mean of the reports made in the
# window times its length. Only the present's own reports count: the swap's repeat them, and
# their running totals include the start.
saver_frames=$(tail -n +"$((lines0 + 1))" "$work/saver.fps" | grep 'wined3d_cs_exec_present' |
  grep -o 'approx [0-9.]*fps' | tr -dc '0-9.\n' |
  awk -v w="$window" '{ s += $1; n++ } END { printf "%.0f\n", n ? s / n * w : 0 }')
kill "$saver_pid" 2>/dev/null || true
lv_env_stop
saver_ms=$(cpu_ms "$work/saver.0" "$work/saver.1")
unset LV_BENCH_TAG

echo "CPU over ${window} s after ${warmup} s, ${size}, program tree and its Xvfb"
printf '%-34s %8s cpu-ms %6s frames %8s cpu-ms/frame\n' "XScreenSaver glslideshow" "$peer_ms" "$peer_frames" \
  "$(awk -v c="$peer_ms" -v f="$peer_frames" 'BEGIN { printf "%.1f", f ? c / f : 0 }')"
printf '%-34s %8s cpu-ms %6s frames %8s cpu-ms/frame\n' "Lumenvale.scr /s" "$saver_ms" "$saver_frames" \
  "$(awk -v c="$saver_ms" -v f="$saver_frames" 'BEGIN { printf "%.1f", f ? c / f : 0 }')"
awk -v a="$saver_ms" -v fa="$saver_frames" -v b="$peer_ms" -v fb="$peer_frames" 'BEGIN {
  if (fa == 0 || fb == 0 || b == 0) { print "cpu-bench: no frames counted"; exit 1 }
  printf "CPU per frame against glslideshow: value %.2f bound 1.0\n", (a / fa) / (b / fb) }'
