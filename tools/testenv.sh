# Sourced by ./dev: a private Wine environment inside the build tree, with its own
# Xvfb (unless a display is to be used), one persistent wineserver and an ALSA null
# sound device, so that DirectShow graphs run without a sound card.
# lv_env_start BUILD_DIR [use-display]   lv_env_stop

LV_STARTED_XVFB=""
LV_STARTED_WINESERVER=""

# lv_start_xvfb [extra Xvfb arguments...]: screens then options, as Xvfb wants them.
# Xvfb chooses a free display number itself (-displayfd), so runs that start at the
# same moment never share one.
lv_start_xvfb() {
  local args=("$@")
  [ ${#args[@]} -eq 0 ] && args=(-screen 0 1280x1024x24)
  local numfile="$LV_ENV_DIR/xvfb.display" i n
  rm -f "$numfile"
  Xvfb -displayfd 3 "${args[@]}" -nolisten tcp -noreset 3>"$numfile" </dev/null >"$LV_ENV_DIR/xvfb.log" 2>&1 &
  LV_STARTED_XVFB=$!
  for i in $(seq 1 200); do
    n=$(head -n 1 "$numfile" 2>/dev/null)
    if [ -n "$n" ] && [ -e "/tmp/.X11-unix/X${n}" ]; then
      export DISPLAY=":$n"
      return 0
    fi
    kill -0 "$LV_STARTED_XVFB" 2>/dev/null || break
    sleep 0.05
  done
  kill "$LV_STARTED_XVFB" 2>/dev/null || true
  wait "$LV_STARTED_XVFB" 2>/dev/null || true
  LV_STARTED_XVFB=""
  echo "testenv: Xvfb failed, see $LV_ENV_DIR/xvfb.log" >&2
  return 1
}

lv_env_start() {
  local build=$1 use_display=${2:-}
  LV_ENV_DIR="$build/testenv"
  mkdir -p "$LV_ENV_DIR/home"
  export HOME="$LV_ENV_DIR/home"
  printf 'pcm.!default { type null }\nctl.!default { type null }\n' >"$HOME/.asoundrc"
  export WINEPREFIX="$LV_ENV_DIR/wineprefix"
  export WINEARCH=win32
  export WINEDEBUG=-all
  # No Mono or Gecko installers: nothing here needs them.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  if [ -z "$use_display" ] || [ -z "${DISPLAY:-}" ]; then
    lv_start_xvfb || return 1
  fi
  if [ ! -f "$WINEPREFIX/.lumenvale-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i </dev/null >"$LV_ENV_DIR/wineboot.log" 2>&1 || { echo "testenv: wineboot failed, see $LV_ENV_DIR/wineboot.log" >&2; return 1; }
    wineserver -w
    touch "$WINEPREFIX/.lumenvale-ready"
  fi
  # Detached, output closed: otherwise it holds the caller's pipes open.
  setsid wineserver -f -p </dev/null >/dev/null 2>&1 &
  LV_STARTED_WINESERVER=$!
  # Start Wine's own services now, with no pipes of ours: a service started by a test
  # would inherit ctest's pipe and keep it open after the test ends.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  trap lv_env_stop EXIT
}

lv_env_stop() {
  if [ -n "$LV_STARTED_WINESERVER" ]; then
    wineserver -k >/dev/null 2>&1 || true
    local i
    for i in $(seq 1 50); do kill -0 "$LV_STARTED_WINESERVER" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$LV_STARTED_WINESERVER" 2>/dev/null || true
    LV_STARTED_WINESERVER=""
  fi
  if [ -n "$LV_STARTED_XVFB" ]; then
    kill "$LV_STARTED_XVFB" 2>/dev/null || true
    wait "$LV_STARTED_XVFB" 2>/dev/null || true
    LV_STARTED_XVFB=""
  fi
}
