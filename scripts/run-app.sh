#!/usr/bin/env bash
# Sets up, builds and starts the app.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export DRAVIK_HOST_TOOLS_DIR=${DRAVIK_HOST_TOOLS_DIR:-$PWD/build/host-standins}
exec build/bin/Dravik "$@"
