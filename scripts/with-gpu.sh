#!/usr/bin/env bash
# Runs a command on a private X server drawn by Mesa's OpenGL, so Qt Quick
# uses its OpenGL renderer and shader effects (blur) are drawn as on a
# machine with a GPU. Exits 77 (skipped) when no X server program is there.
#   scripts/with-gpu.sh COMMAND [ARGS...]
set -euo pipefail
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb not found: skipped" >&2; exit 77; }
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r -t 20 display <"$fifo" || { echo "Xvfb did not start" >&2; exit 77; }
export DISPLAY=":$display"
export QT_QPA_PLATFORM=xcb
unset QT_QUICK_BACKEND
export QSG_RENDER_LOOP=basic
"$@"
