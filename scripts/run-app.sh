#!/usr/bin/env bash
# Sets up, builds and starts the app.
#
#   scripts/run-app.sh [--real-service] [--signed-in] [APP SWITCHES...]
#
# On Linux the service is played by tools/panel-sim, started beside the app:
# the app's remote-configuration sources point at it through a copy of the
# settings file (DRAVIK_SECRETS_FILE), its data lives in build/demo, and the
# demonstration account to sign in with is printed. --real-service (or
# DRAVIK_REAL_SERVICE=1) runs against the shipped sources and the usual data
# folders instead. --signed-in signs the demonstration account in before the
# window opens (through the app's own sign-in, build/bin/panel-sign-in).
set -euo pipefail
cd "$(dirname "$0")/.."
real=${DRAVIK_REAL_SERVICE:-0}
signed_in=0
args=()
for arg in "$@"; do
  case $arg in
    --real-service) real=1 ;;
    --signed-in) signed_in=1 ;;
    *) args+=("$arg") ;;
  esac
done
scripts/install-deps.sh
scripts/build.sh
export DRAVIK_HOST_TOOLS_DIR=${DRAVIK_HOST_TOOLS_DIR:-$PWD/build/host-standins}
# Without a display (a server, a container) the window is drawn offscreen.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: drawing offscreen (QT_QPA_PLATFORM=offscreen)" >&2
  export QT_QPA_PLATFORM=offscreen
fi
if [ "$real" = 1 ] || [ "$(uname -s)" != Linux ]; then
  exec build/bin/Dravik "${args[@]}"
fi
. scripts/demo-service.sh
demo=${DRAVIK_DEMO_DIR:-build/demo}
# The folders below are named from here on: an absolute one stays as it is.
case $demo in /*) ;; *) demo=$PWD/$demo ;; esac
demo_service_start "$demo"
trap demo_service_stop EXIT
for sub in support cache tmp downloads; do mkdir -p "$demo/$sub"; done
export DRAVIK_SUPPORT_DIR=${DRAVIK_SUPPORT_DIR:-$demo/support}
export DRAVIK_CACHE_DIR=${DRAVIK_CACHE_DIR:-$demo/cache}
export DRAVIK_TEMP_DIR=${DRAVIK_TEMP_DIR:-$demo/tmp}
export DRAVIK_DOWNLOADS_DIR=${DRAVIK_DOWNLOADS_DIR:-$demo/downloads}
export DRAVIK_HOST_STATE=${DRAVIK_HOST_STATE:-$demo/host-state.json}
echo "The service is played by panel-sim at $DEMO_BASE (settings: $DRAVIK_SECRETS_FILE)."
echo "Sign in with: $DEMO_EMAIL / $DEMO_PASSWORD"
if [ "$signed_in" = 1 ]; then
  build/bin/panel-sign-in "$DEMO_EMAIL" "$DEMO_PASSWORD" 2>/dev/null | tail -n 1
fi
set +e
build/bin/Dravik "${args[@]}"
code=$?
exit $code
