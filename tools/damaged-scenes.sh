#!/usr/bin/env bash
# Damaged scenes at the process level: COUNT copies of the built saver (default 200), each
# with a damaged scene document, run in "/s" for 3 s in a Wine environment of their own
# (own Xvfb, prefix and wineserver, as full-screen savers must not meet other tests).
#   tools/damaged-scenes.sh [BUILD_DIR] [COUNT]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
count=${2:-200}
source "$root/tools/testenv.sh"

envbase="$build/tests/shell-env-damaged"
mkdir -p "$envbase/testenv"
LV_ENV_DIR="$envbase/testenv"
unset DISPLAY
lv_start_xvfb -screen 0 1280x1024x24 || exit 1
lv_env_start "$envbase" use-display || exit 1
status=0
wine "$build/tests/lv_damaged_scenes.exe" --count "$count" || status=$?
lv_env_stop
exit $status
