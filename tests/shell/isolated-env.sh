#!/usr/bin/env bash
# Runs lv_tests_shell_isolated.exe in a Wine environment of its own: its own Xvfb (one
# screen, or two with Xinerama), its own prefix and wineserver, so that its full-screen
# windows, the screensaver-running flag, the registry and display-mode changes never
# meet other tests.
#   isolated-env.sh BUILD_DIR plain|desktop|dual GTEST_FILTER [NAME]
# NAME (default: the kind) names the environment's folder, so that runs of one kind can
# go on side by side.
set -uo pipefail
build=$(cd "$1" && pwd)
kind=$2
filter=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tools/testenv.sh"

envbase="$build/tests/shell-env-${4:-$kind}"
mkdir -p "$envbase/testenv"
LV_ENV_DIR="$envbase/testenv"
case "$kind" in
  dual) screens=(-screen 0 1280x1024x24 -screen 1 1024x768x24 +xinerama) ;;
  *) screens=(-screen 0 1280x1024x24) ;;
esac
unset DISPLAY
lv_start_xvfb "${screens[@]}" || exit 1
lv_env_start "$envbase" use-display || exit 1

# Display settings are read when Wine's desktop starts: set them, then restart the
# wineserver (ours) so that they apply.
reg() { wine reg "$@" </dev/null >/dev/null 2>&1; }
case "$kind" in
  desktop)
    reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f ;;
  dual)
    reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /d N /f ;;
  *) ;;
esac
wineserver -k >/dev/null 2>&1 || true
for i in $(seq 1 50); do kill -0 "$LV_STARTED_WINESERVER" 2>/dev/null || break; sleep 0.1; done
setsid wineserver -f -p </dev/null >/dev/null 2>&1 &
LV_STARTED_WINESERVER=$!
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

export LV_SHELL_ENV="$kind"
status=0
wine "$build/tests/lv_tests_shell_isolated.exe" --gtest_filter="$filter" || status=$?
lv_env_stop
exit $status
