#!/usr/bin/env bash
# Installs every Debian 12 package the build, the app and the tests need.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache lld lld-15 pkg-config git python3
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-httpserver-dev qt6-websockets-dev qt6-webengine-dev qt6-svg-dev
  qcoro-qt6-dev nlohmann-json3-dev libyaml-cpp-dev libssl-dev libqrencode-dev libzxing-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libqt6sql6-sqlite qt6-qpa-plugins libgl-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
  qml6-module-qttest qml6-module-qtwebengine qml6-module-qtwebchannel qt6-webchannel-dev
  qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qt5compat-graphicaleffects qt6-5compat-dev
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji fonts-jetbrains-mono fontconfig
  xvfb libgl1-mesa-dri libegl-mesa0
)
# Node and npm bundle the Material colour library (third_party/material-color);
# a machine that already has them from elsewhere keeps its own.
command -v npm >/dev/null 2>&1 || PACKAGES+=(nodejs npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages, exactly as locked: the colour library and its bundler. The
# build turns them into one script in the app's resources.
npm_dir="$(cd "$(dirname "$0")/.." && pwd)/third_party/material-color"
stamp="$npm_dir/node_modules/.installed-lock.json"
if ! cmp -s "$npm_dir/package-lock.json" "$stamp"; then
  (cd "$npm_dir" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$npm_dir/package-lock.json" "$stamp"
fi
