#!/usr/bin/env bash
# Pictures of the real app (the composition root a user starts, not a
# gallery) against the service played by tools/panel-sim, as PNG files:
#
#   scripts/app-screens.sh [OUT_DIR] [STATE...]
#
# States (default: all):
#   signed-out   a fresh start, the remote configuration from panel-sim
#   signed-in    a session panel-sim issued, stored by the app's own sign-in
#                (build/bin/panel-sign-in) before the start
#   connected    signed in, the proxy started at launch (the "autoRun"
#                setting) through the stand-in core
#   core-down    signed in, the stand-in core never connects
#   service-down signed in, panel-sim stopped before the start
#   store-*      signed in, the store page ("plans") driven by taps as a
#                user would (DRAVIK_SCREENSHOT_TAPS), some answers replaced
#                through panel-sim's /_sim/override:
#                store-plans, store-plans-onetime (stock states),
#                store-plans-empty, store-plans-failed, store-orders,
#                store-orders-empty, store-orders-failed, store-detail,
#                store-payment (a fee method chosen), store-payment-loading,
#                store-payment-failed, store-cancel-confirm; with the suffix
#                "-ppanel" against the second dialect (store-detail-ppanel,
#                store-plans-ppanel, store-orders-ppanel, store-payment-ppanel)
#                (not in the default list: STATES="store" runs them all)
# Each in light and dark at 500, 650, 700 and 1000 wide, offscreen with the
# software renderer and reduced motion. WIDTHS="..." and THEMES="..." narrow it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screens}
shift || true
states=("$@")
[ ${#states[@]} -eq 0 ] && states=(signed-out signed-in connected core-down service-down)
store_states=(store-plans store-plans-onetime store-plans-empty store-plans-failed store-orders store-orders-empty
  store-orders-failed store-detail store-payment store-payment-loading store-payment-failed store-cancel-confirm
  store-plans-ppanel store-detail-ppanel store-orders-ppanel store-payment-ppanel)
[ "${states[*]}" = store ] && states=("${store_states[@]}")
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
      DRAVIK_SCREENSHOT_DELAY_MS=$delay "$app" --theme="$theme" --width="$width" --reduced-motion "${lang_args[@]}" "${page_args[@]}" \
        --screenshot="$file" > "$work/$state.log" 2>&1 || { echo "app failed for $file (log: $work/$state.log)" >&2; cat "$work/$state.log" >&2; }
      echo "$file"
    done
  done
}

# The answer of one panel path replaced until the next store state.
sim_override() {
  curl -s -X POST "$DEMO_BASE/_sim/override" -H 'Content-Type: application/json' -d "$1" > /dev/null
}

# A signed-in data folder made once per dialect and copied for each store state.
store_run_dir() {
  local dialect=$1 dir=$2 base="$work/store-base-$1"
  if [ ! -d "$base" ]; then
    use_run_dir "$base"
    "$signin" "$DEMO_EMAIL" "$DEMO_PASSWORD" > "$work/sign-in.log" 2>&1 || { cat "$work/sign-in.log" >&2; exit 1; }
    set_setting appSettingProps.autoCheckUpdate false
    DRAVIK_SCREENSHOT_DELAY_MS=8000 "$app" --reduced-motion --screenshot="$work/warm-up.png" > "$work/warm-up.log" 2>&1 || true
  fi
  rm -rf "$dir"
  cp -a "$base" "$dir"
  use_run_dir_keep "$dir"
}
use_run_dir_keep() {
  local dir=$1
  export DRAVIK_SUPPORT_DIR=$dir/support DRAVIK_CACHE_DIR=$dir/cache DRAVIK_TEMP_DIR=$dir/tmp
  export DRAVIK_DOWNLOADS_DIR=$dir/downloads DRAVIK_HOST_STATE=$dir/host-state.json XDG_CONFIG_HOME=$dir/xdg
}

current_dialect=v2board
demo_service_start "$work/service"
for state in "${states[@]}"; do
  page_args=()
  unset DRAVIK_SCREENSHOT_TAPS
  if [[ $state == store-* ]]; then
    dialect=v2board
    [[ $state == *-ppanel ]] && dialect=ppanel
    if [ "$dialect" != "$current_dialect" ]; then
      demo_service_stop
      DRAVIK_DEMO_DIALECT=$dialect demo_service_start "$work/service-$dialect"
      current_dialect=$dialect
    fi
    curl -s -X POST "$DEMO_BASE/_sim/clear" > /dev/null
    store_run_dir "$dialect" "$work/run-$state"
    unset DRAVIK_STANDIN_CONFIG
    page_args=(--page=plans)
    delay=4000
    api=/api/v1
    case $state in
      store-plans|store-plans-ppanel) ;;
      store-plans-onetime) export DRAVIK_SCREENSHOT_TAPS="filterTab2" ;;
      store-plans-empty) sim_override '{"path": "/api/v1/user/plan/fetch", "body": {"data": []}}' ;;
      store-plans-failed) sim_override '{"path": "/api/v1/user/plan/fetch", "status": 500, "body": {"message": "Server error"}}' ;;
      store-orders|store-orders-ppanel) export DRAVIK_SCREENSHOT_TAPS="ordersAction" ;;
      store-orders-empty) sim_override '{"path": "/api/v1/user/order/fetch", "body": {"data": []}}'; export DRAVIK_SCREENSHOT_TAPS="ordersAction" ;;
      store-orders-failed) sim_override '{"path": "/api/v1/user/order/fetch", "status": 500, "body": {"message": "Server error"}}'; export DRAVIK_SCREENSHOT_TAPS="ordersAction" ;;
      store-detail|store-detail-ppanel) export DRAVIK_SCREENSHOT_TAPS="buyButton@0" ;;
      store-payment) export DRAVIK_SCREENSHOT_TAPS="ordersAction;payButton;method_1" ;;
      store-payment-ppanel) export DRAVIK_SCREENSHOT_TAPS="ordersAction;payButton;method_2" ;;
      store-payment-loading) sim_override '{"path": "/api/v1/user/order/getPaymentMethod", "mode": "hold"}'; export DRAVIK_SCREENSHOT_TAPS="ordersAction;payButton" ;;
      store-payment-failed) sim_override '{"path": "/api/v1/user/order/detail", "status": 400, "body": {"message": "订单不存在"}}'; export DRAVIK_SCREENSHOT_TAPS="ordersAction;payButton" ;;
      store-cancel-confirm) export DRAVIK_SCREENSHOT_TAPS="ordersAction;payButton;paymentBack" ;;
      *) echo "unknown state: $state" >&2; exit 2 ;;
    esac
    shoot "$state" "$delay"
    continue
  fi
  use_run_dir "$work/run-$state"
  unset DRAVIK_STANDIN_CONFIG
  delay=2500
  case $state in
    signed-out) ;;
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
  if [ "$state" = service-down ]; then demo_service_start "$work/service"; fi
done
