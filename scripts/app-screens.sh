#!/usr/bin/env bash
# Pictures of the real app (the composition root a user starts, not a
# gallery) against the service played by tools/panel-sim, as PNG files:
#
#   scripts/app-screens.sh [OUT_DIR] [STATE...]
#
# States (default: all):
#   signed-out   a fresh start, the remote configuration from panel-sim
#   signed-out-service-down
#                a fresh start with panel-sim stopped: the sign-in page's
#                banner
#   signed-in    a session panel-sim issued, stored by the app's own sign-in
#                (build/bin/panel-sign-in) before the start
#   connected    signed in, the proxy started at launch (the "autoRun"
#                setting) through the stand-in core
#   core-down    signed in, the stand-in core never connects
#   service-down signed in, panel-sim stopped before the start
# Each in light and dark at 500, 650, 700 and 1000 wide, offscreen with the
# software renderer and reduced motion. WIDTHS="..." and THEMES="..." narrow it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screens}
shift || true
states=("$@")
[ ${#states[@]} -eq 0 ] && states=(signed-out signed-out-service-down signed-in connected core-down service-down)
widths=(${WIDTHS:-500 650 700 1000})
themes=(${THEMES:-light dark})
app=${APP:-build/bin/Dravik}
signin=${SIGN_IN:-build/bin/panel-sign-in}
[ -x "$app" ] || { echo "No app at $app: build first (scripts/build.sh)" >&2; exit 1; }
mkdir -p "$out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}
export DRAVIK_HOST_TOOLS_DIR=${DRAVIK_HOST_TOOLS_DIR:-$PWD/build/host-standins}
. scripts/demo-service.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/dravik-screens.XXXXXX")
trap 'demo_service_stop; rm -rf "$work"' EXIT
lang_args=()
[ -n "${LANG_NAME:-}" ] && lang_args=(--lang="$LANG_NAME")

# A data folder of its own for one state.
use_run_dir() {
  local dir=$1
  rm -rf "$dir"
  for sub in support cache tmp downloads; do mkdir -p "$dir/$sub"; done
  export DRAVIK_SUPPORT_DIR=$dir/support DRAVIK_CACHE_DIR=$dir/cache DRAVIK_TEMP_DIR=$dir/tmp
  export DRAVIK_DOWNLOADS_DIR=$dir/downloads DRAVIK_HOST_STATE=$dir/host-state.json XDG_CONFIG_HOME=$dir/xdg
}

# Changes stored settings the way the settings pages would (one key of the
# stored record).
set_setting() {
  python3 - "$DRAVIK_SUPPORT_DIR/shared_preferences.json" "$1" "$2" <<'PY'
import json, os, sys
path, key, value = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
prefs = json.load(open(path)) if os.path.exists(path) else {}
prefs.setdefault("version", 1)
config = json.loads(prefs.get("config", "{}"))
node = config
parts = key.split(".")
for part in parts[:-1]:
    node = node.setdefault(part, {})
node[parts[-1]] = value
prefs["config"] = json.dumps(config)
json.dump(prefs, open(path, "w"))
PY
}

shoot() {
  local state=$1 delay=$2
  for theme in "${themes[@]}"; do
    for width in "${widths[@]}"; do
      local file="$out/app-${state}-${theme}-${width}${LANG_NAME:+-$LANG_NAME}.png"
      DRAVIK_SCREENSHOT_DELAY_MS=$delay "$app" --theme="$theme" --width="$width" --reduced-motion "${lang_args[@]}" \
        --screenshot="$file" > "$work/$state.log" 2>&1 || { echo "app failed for $file (log: $work/$state.log)" >&2; cat "$work/$state.log" >&2; }
      echo "$file"
    done
  done
}

demo_service_start "$work/service"
for state in "${states[@]}"; do
  use_run_dir "$work/run-$state"
  unset DRAVIK_STANDIN_CONFIG
  delay=2500
  case $state in
    signed-out) ;;
    signed-out-service-down) demo_service_stop ;;
    signed-in|connected|core-down|service-down)
      "$signin" "$DEMO_EMAIL" "$DEMO_PASSWORD" > "$work/sign-in.log" 2>&1 || { cat "$work/sign-in.log" >&2; exit 1; }
      set_setting appSettingProps.autoCheckUpdate false
      # A first start fetches the subscription and imports its profile.
      DRAVIK_SCREENSHOT_DELAY_MS=8000 "$app" --reduced-motion --screenshot="$work/warm-up.png" > "$work/warm-up.log" 2>&1 || true
      delay=4000
      case $state in
        connected) set_setting appSettingProps.autoRun true ;;
        core-down) echo '{"connect": false}' > "$work/standin.json"; export DRAVIK_STANDIN_CONFIG=$work/standin.json ;;
        service-down) demo_service_stop ;;
      esac
      ;;
    *) echo "unknown state: $state" >&2; exit 2 ;;
  esac
  shoot "$state" "$delay"
  case $state in *service-down) demo_service_start "$work/service" ;; esac
done
