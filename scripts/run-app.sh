#!/usr/bin/env bash
# Sets up, builds and starts the app.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export DRAVIK_HOST_TOOLS_DIR=${DRAVIK_HOST_TOOLS_DIR:-$PWD/build/host-standins}
# Without a display (a server, a container) the window is drawn offscreen.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: drawing offscreen (QT_QPA_PLATFORM=offscreen)" >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/bin/Dravik "$@"
