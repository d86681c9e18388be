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
#   settings-*   signed in, a settings page opened over the home page as its
#                row opens it (--open): settings-config, settings-config-auth,
#                settings-ports, settings-ports-error, settings-network,
#                settings-dns, settings-on-demand, settings-on-demand-selected,
#                settings-location-denied, settings-location-guide
#   notices      signed in: the dashboard with the day's notice pop-up over it
#   notice-bar   signed in, the pop-up read today: the dashboard with the notice bar
#   notice-center, notice-center-open (a card with a table, an image and a
#                failing image), notice-center-loading, notice-center-empty,
#                notice-center-failed: the notice centre opened over the
#                dashboard as its bell opens it, the panel answering,
#                holding, answering no notices or failing
#   tickets, tickets-refreshing, tickets-empty, tickets-failed, tickets-create,
#   tickets-create-invalid: the ticket list opened by its name as the account
#                page opens it (--open=page:tickets), the panel answering,
#                holding a refresh, answering no tickets or failing; the
#                create dialog, also after "Create" on empty fields
#   ticket-open, ticket-closed: a card tapped: an open ticket's conversation
#                with its reply bar, a closed one's without
#   checkin, checkin-running, checkin-done, checkin-failed: the dashboard's
#                daily check-in pop-up (the remote configuration asks for it),
#                untouched, checking in, checked in, refused
#   banners, banners-failed, banners-loading: the "more" page with the
#                remote configuration's banners, the first one's picture
#                shown, failing or still loading
# and the sign-in pages, reached from the sign-in page as a user reaches them
# (scripted clicks and keys, see src/app/ui_steps.h):
#   register-loading      the registration page while the panel's configuration loads
#   register-suffix-menu  allowed e-mail suffixes, the suffix menu open
#   register-captcha      second dialect: image captcha, the e-mail code counting
#   register-turnstile    second dialect: inline Turnstile, a refused registration
#   register-done         a registration in the primary dialect, signed in on home
#   reset-captcha         second dialect: the password reset page with its image captcha
#   store-*      signed in, the store page ("plans") driven by taps as a
#                user would (DRAVIK_SCREENSHOT_STEPS), some answers replaced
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
# PAGES="..." (default: home) takes each state's pictures of these --page
# values instead, e.g. PAGES="logs logs-paused logs-detail tools-about
# tools-developer tools-resources tools-resources-menu" (files
# app-<state>-<page>-<theme>-<width>.png; the logs page is switched on).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screens}
shift || true
states=("$@")
[ ${#states[@]} -eq 0 ] && states=(signed-out signed-out-service-down signed-in connected core-down service-down
  notices notice-bar notice-center-open settings-config settings-network settings-dns settings-on-demand
  register-loading register-suffix-menu register-captcha register-turnstile register-done reset-captcha)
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
# The captcha checks' web views: no sandbox (root, containers), no GPU.
export QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}
. scripts/demo-service.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/dravik-screens.XXXXXX")
trap 'demo_service_stop; rm -rf "$work"' EXIT
lang_args=()
[ -n "${LANG_NAME:-}" ] && lang_args=(--lang="$LANG_NAME")

# Marks the notice pop-up of the demonstration user read today.
mark_notice_read() {
  python3 - "$DRAVIK_SUPPORT_DIR/shared_preferences.json" "notice_popup_last_read_date_$DEMO_EMAIL" <<'PY'
import datetime, json, os, sys
path, key = sys.argv[1], sys.argv[2]
prefs = json.load(open(path)) if os.path.exists(path) else {}
prefs[key] = datetime.date.today().isoformat()
json.dump(prefs, open(path, "w"))
PY
}

# PAGES="home logs-paused …" shoots each state once per page (--page=…);
# a state that sets page_args (the notice states) uses those instead.
pages=(${PAGES:-home})
page_args=()

shoot() {
  local state=$1 delay=$2
  for page in "${pages[@]}"; do
    local name=$state
    [ "$page" = home ] || name=$state-$page
    local page_flags=(--page="$page")
    [ ${#page_args[@]} -gt 0 ] && page_flags=("${page_args[@]}")
    for theme in "${themes[@]}"; do
      for width in "${widths[@]}"; do
        local file="$out/app-${name}-${theme}-${width}${LANG_NAME:+-$LANG_NAME}.png"
        # The hold starts hold_after seconds after the app.
        hold_pid=
        if [ -n "$hold" ]; then
          if [ "$hold_after" = 0 ]; then hold_path "$hold"; else { sleep "$hold_after"; hold_path "$hold"; } & hold_pid=$!; fi
        fi
        # "@SHOT@" in the steps: a name of this picture's own (a new account each time).
        DRAVIK_SCREENSHOT_STEPS=${steps//@SHOT@/$theme$width} DRAVIK_SCREENSHOT_DELAY_MS=$delay "$app" --theme="$theme" --width="$width" --reduced-motion \
          "${lang_args[@]}" ${OPEN:+--open=$OPEN} "${page_flags[@]}" \
          --screenshot="$file" > "$work/$state.log" 2>&1 || { echo "app failed for $file (log: $work/$state.log)" >&2; cat "$work/$state.log" >&2; }
        if [ -n "$hold_pid" ]; then wait "$hold_pid" || true; fi
        if [ -n "$hold" ]; then clear_overrides; fi
        echo "$file"
      done
    done
  done
}

# Makes panel-sim hold its answer to path (a request that never ends).
# hold_skip: that many requests get their usual answer first.
hold_path() { sim_switch /_sim/override "{\"path\": \"$1\", \"mode\": \"hold\", \"after\": ${hold_skip:-0}}"; }

clear_overrides() { sim_switch /_sim/clear; }

# A captcha picture as the second dialect hands it out (a data URI).
captcha_picture() {
  python3 - <<'PY'
import base64, random, struct, zlib
w, h = 104, 44
random.seed(7)
rows = []
for y in range(h):
    row = bytearray([0])
    for x in range(w):
        stripe = (x // 13 + y // 11) % 2
        noise = random.randint(0, 40)
        row += bytes([200 - 90 * stripe + noise, 210 - 60 * stripe, 230 - 30 * stripe + noise // 2])
    rows.append(bytes(row))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
print("data:image/png;base64," + base64.b64encode(png).decode())
PY
}

# The service a state needs: the dialect and fixture keys of its own.
service_for() {
  demo_service_stop
  DRAVIK_DEMO_DIALECT=$1 DRAVIK_DEMO_FIXTURE=$2 demo_service_start "$work/service-$3"
}

# The answer of one panel path replaced until the next store state.
sim_override() { sim_switch /_sim/override "$1"; }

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

current_dialect=v2board
demo_service_start "$work/service"
for state in "${states[@]}"; do
  page_args=()
  steps=
  hold=
  hold_after=0
  unset OPEN
  if [[ $state == store-* ]]; then
    dialect=v2board
    [[ $state == *-ppanel ]] && dialect=ppanel
    if [ "$dialect" != "$current_dialect" ]; then
      demo_service_stop
      DRAVIK_DEMO_DIALECT=$dialect demo_service_start "$work/service-$dialect"
      current_dialect=$dialect
    fi
    sim_switch /_sim/clear
    store_run_dir "$dialect" "$work/run-$state"
    unset DRAVIK_STANDIN_CONFIG
    page_args=(--page=plans)
    delay=4000
    api=/api/v1
    case $state in
      store-plans|store-plans-ppanel) ;;
      store-plans-onetime) steps="tap:filterTab2" ;;
      store-plans-empty) sim_override '{"path": "/api/v1/user/plan/fetch", "body": {"data": []}}' ;;
      store-plans-failed) sim_override '{"path": "/api/v1/user/plan/fetch", "status": 500, "body": {"message": "Server error"}}' ;;
      store-orders|store-orders-ppanel) steps="tap:ordersAction" ;;
      store-orders-empty) sim_override '{"path": "/api/v1/user/order/fetch", "body": {"data": []}}'; steps="tap:ordersAction" ;;
      store-orders-failed) sim_override '{"path": "/api/v1/user/order/fetch", "status": 500, "body": {"message": "Server error"}}'; steps="tap:ordersAction" ;;
      store-detail|store-detail-ppanel) steps="tap:buyButton@0" ;;
      store-payment) steps="tap:ordersAction;wait:1500;tap:payButton;wait:1500;tap:method_1" ;;
      store-payment-ppanel) steps="tap:ordersAction;wait:1500;tap:payButton;wait:1500;tap:method_2" ;;
      store-payment-loading) sim_override '{"path": "/api/v1/user/order/getPaymentMethod", "mode": "hold"}'; steps="tap:ordersAction;wait:1500;tap:payButton" ;;
      store-payment-failed) sim_override '{"path": "/api/v1/user/order/detail", "status": 400, "body": {"message": "订单不存在"}}'; steps="tap:ordersAction;wait:1500;tap:payButton" ;;
      store-cancel-confirm) steps="tap:ordersAction;wait:1500;tap:payButton;wait:1500;tap:paymentBack" ;;
      *) echo "unknown state: $state" >&2; exit 2 ;;
    esac
    shoot "$state" "$delay"
    continue
  fi
  use_run_dir "$work/run-$state"
  unset DRAVIK_STANDIN_CONFIG DRAVIK_LOCATION_PERMISSION OPEN
  delay=2500
  steps=
  hold=
  hold_after=0
  hold_skip=0
  page_args=()
  case $state in
    register-loading)
      service_for v2board '{}' "$state"
      # The service holds its configuration answer from the start: no host
      # is usable yet, and the page waits for one.
      hold=/api/v1/guest/comm/config
      hold_after=0
      steps="wait:1500;click:registerLink"
      delay=1500
      ;;
    register-suffix-menu)
      service_for v2board '{"commConfig": {"is_email_verify": 1, "is_invite_force": 1,
        "email_whitelist_suffix": ["@dravik.test", "@mail.dravik.test", "@corp.example.org"]}}' "$state"
      steps="wait:3000;click:registerLink;type:registerEmailFieldInput=alice;click:suffixSlot"
      delay=1200
      ;;
    register-captcha)
      service_for ppanel '{"siteConfig": {"verify": {"enable_register_verify": true}, "auth": {"email": {"enable_verify": true}}},
        "captcha": {"id": "cap-demo", "image": "'"$(captcha_picture)"'"}}' "$state"
      steps="wait:3000;click:registerLink;type:registerEmailFieldInput=alice@dravik.test;type:registerPasswordFieldInput=password1;click:emailCodeSendButton"
      delay=2300
      ;;
    register-turnstile)
      service_for ppanel '{"siteConfig": {"verify": {"enable_register_verify": true, "turnstile_site_key": "0x4AAAAAAA_demo-key"}}}' "$state"
      steps="wait:3000;click:registerLink;type:registerEmailFieldInput=$DEMO_EMAIL;type:registerPasswordFieldInput=password1;wait:2500;click:registerButton"
      delay=2000
      ;;
    register-done)
      service_for v2board '{}' "$state"
      steps="wait:3000;click:registerLink;type:registerEmailFieldInput=newbie-@SHOT@@dravik.test;type:registerPasswordFieldInput=password1;click:registerButton"
      delay=4000
      ;;
    reset-captcha)
      service_for ppanel '{"siteConfig": {"verify": {"enable_reset_password_verify": true}},
        "captcha": {"id": "cap-demo", "image": "'"$(captcha_picture)"'"}}' "$state"
      steps="wait:3000;click:forgotLink"
      delay=2000
      ;;
  esac
  case $state in
    signed-out) ;;
    signed-out-service-down) demo_service_stop ;;
    signed-in|connected|core-down|service-down|settings-*|notices|notice-bar|notice-center*)
      "$signin" "$DEMO_EMAIL" "$DEMO_PASSWORD" > "$work/sign-in.log" 2>&1 || { cat "$work/sign-in.log" >&2; exit 1; }
      set_setting appSettingProps.autoCheckUpdate false
      # The day's notice pop-up would cover every other picture.
      [ "$state" = notices ] || mark_notice_read
      case " ${pages[*]} " in *" logs"*) set_setting appSettingProps.openLogs true ;; esac
      # A first start fetches the subscription and imports its profile.
      DRAVIK_SCREENSHOT_DELAY_MS=8000 "$app" --reduced-motion --screenshot="$work/warm-up.png" > "$work/warm-up.log" 2>&1 || true
      delay=4000
      case $state in
        connected) set_setting appSettingProps.autoRun true ;;
        core-down) echo '{"connect": false}' > "$work/standin.json"; export DRAVIK_STANDIN_CONFIG=$work/standin.json ;;
        service-down) demo_service_stop ;;
        settings-config) OPEN=config ;;
        settings-config-auth)
          set_setting networkProps.authentication '{"enable": true, "username": "k3VqP9xa", "password": ""}'
          OPEN=config ;;
        settings-ports) OPEN=config:ports ;;
        settings-ports-error) set_setting patchClashConfig.socks-port 7892; OPEN=config:ports-submit ;;
        settings-network)
          set_setting networkProps.enableProxyGuard true
          set_setting patchClashConfig.interface-name-mode '"custom"'
          set_setting patchClashConfig.interface-name '"en0"'
          OPEN=network ;;
        settings-dns) OPEN=dns ;;
        settings-on-demand) OPEN=on-demand ;;
        settings-on-demand-selected)
          set_setting excludeSSIDs '["Home", "Office Wi-Fi 5G", "Café guest network with a long name"]'
          OPEN=on-demand:select ;;
        settings-location-denied) export DRAVIK_LOCATION_PERMISSION=1; OPEN=on-demand:authorize ;;
        settings-location-guide) export DRAVIK_LOCATION_PERMISSION=2; OPEN=on-demand:authorize ;;
        notice-bar) mark_notice_read ;;
        notice-center*)
          mark_notice_read
          case $state in
            notice-center-loading) sim_switch /_sim/override '{"path": "/api/v1/user/notice/fetch", "mode": "hold"}' ;;
            notice-center-empty) sim_switch /_sim/override '{"path": "/api/v1/user/notice/fetch", "body": {"data": [], "total": 0}}' ;;
            notice-center-failed) sim_switch /_sim/override '{"path": "/api/v1/user/notice/fetch", "status": 500, "body": {"message": "Notice service unavailable"}}' ;;
          esac
          page_args=(--page="$( [ "$state" = notice-center-open ] && echo notice-center-open || echo notice-center )")
          ;;
      esac
      ;;
    tickets*|ticket-*|checkin*|banners*)
      case $state in
        checkin*) DRAVIK_DEMO_CHECKIN=1 service_for v2board '{}' "$state" ;;
        banners) DRAVIK_DEMO_BANNERS=image service_for v2board '{}' "$state" ;;
        banners-failed) DRAVIK_DEMO_BANNERS=failed service_for v2board '{}' "$state" ;;
        banners-loading) DRAVIK_DEMO_BANNERS=loading service_for v2board '{}' "$state" ;;
        *) service_for v2board '{}' "$state" ;;
      esac
      "$signin" "$DEMO_EMAIL" "$DEMO_PASSWORD" > "$work/sign-in.log" 2>&1 || { cat "$work/sign-in.log" >&2; exit 1; }
      set_setting appSettingProps.autoCheckUpdate false
      mark_notice_read
      DRAVIK_SCREENSHOT_DELAY_MS=8000 "$app" --reduced-motion --screenshot="$work/warm-up.png" > "$work/warm-up.log" 2>&1 || true
      delay=4000
      tickets=/api/v1/user/ticket/fetch
      case $state in
        tickets) OPEN=page:tickets ;;
        tickets-refreshing)
          # The first load answers, the refresh is held.
          OPEN=page:tickets; hold=$tickets; hold_skip=1
          steps="tap:refreshButton" ;;
        tickets-empty) OPEN=page:tickets; sim_switch /_sim/override '{"path": "'$tickets'", "body": {"data": []}}' ;;
        tickets-failed)
          OPEN=page:tickets
          sim_switch /_sim/override '{"path": "'$tickets'", "status": 500, "body": {"message": "Ticket service unavailable"}}' ;;
        tickets-create) OPEN=page:tickets; steps="tap:createTicketButton" ;;
        tickets-create-invalid) OPEN=page:tickets; steps="tap:createTicketButton;wait:500;tap:createSubmitButton" ;;
        ticket-open) OPEN=page:tickets; steps="tap:ticketCard0" ;;
        ticket-closed) OPEN=page:tickets; steps="tap:ticketCard2" ;;
        checkin) ;;
        checkin-running) sim_switch /_sim/override '{"path": "/api/v1/user/checkin", "mode": "hold"}'; steps="tap:checkinButton" ;;
        checkin-done)
          sim_switch /_sim/override '{"path": "/api/v1/user/checkin", "body": {"message": "Checked in: 100 MB of traffic added", "data": true}}'
          steps="tap:checkinButton" ;;
        checkin-failed)
          sim_switch /_sim/override '{"path": "/api/v1/user/checkin", "status": 400, "body": {"message": "Check-in is closed today"}}'
          steps="tap:checkinButton" ;;
        banners*)
          page_args=(--page=more)
          [ "$state" = banners-loading ] && sim_switch /_sim/override '{"path": "/assets/slow-banner.png", "mode": "hold"}'
          ;;
      esac
      ;;
    register-*|reset-captcha) ;;
    *) echo "unknown state: $state" >&2; exit 2 ;;
  esac
  shoot "$state" "$delay"
  case $state in *service-down) demo_service_start "$work/service" ;; esac
  case $state in notice-center-*|tickets*|ticket-*) sim_switch /_sim/clear ;; esac
  # The states after these use the usual service.
  case $state in tickets*|ticket-*|checkin*|banners*) demo_service_stop; demo_service_start "$work/service" ;; esac
done
