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
#   scripts-*    signed in, the override scripts page opened from the
#                dashboard's feature sheet and driven by taps: scripts-empty,
#                scripts-applied (two scripts saved in the editor, the first
#                applied, the second selected), scripts-editor (the editor with
#                its find bar and the menu's import submenu open),
#                scripts-editor-fold (the new script's block folded)
#   landing-*    signed in, the chain proxy page opened from the feature sheet:
#                landing-empty, landing-active (two stored entries, one in use),
#                landing-edit (the edit page of the active entry)
#   notices      signed in: the dashboard with the day's notice pop-up over it
#   notice-bar   signed in, the pop-up read today: the dashboard with the notice bar
#   connections, connections-detail
#                connected, the connections page with the core carrying
#                traffic: a few connections the stand-in core reports and one
#                live tunnel through its proxy port to panel-sim (an answer
#                held open); -detail taps the first one and shows its detail
#   proxies, resources, resources-menu, logs, logs-detail
#                connected: the proxies page in the dashboard's node sheet;
#                the resources page (and its row menu) and the logs page (and
#                the first line's detail) from the tools page's "More" and
#                the rail.
#                DRAVIK_DEMO_PROFILE=large gives them 80 nodes in 13 groups
#   notice-center, notice-center-open (a card with a table, an image and a
#                failing image), notice-center-loading, notice-center-empty,
#                notice-center-failed: the notice centre opened over the
#                dashboard as its bell opens it, the panel answering,
#                holding, answering no notices or failing
#   knowledge, knowledge-loading, knowledge-empty, knowledge-failed,
#   knowledge-article (an article with headings, a table, an info box, a
#                button link and a loaded, a loading and a failing image),
#   knowledge-article-md (Markdown): the knowledge centre opened by name
#                (--open=page:knowledge, as the account centre opens it), an
#                article tapped open in its side sheet
#   chat-crisp, chat-chatwoot, chat-salesmartly
#                signed in, the customer-service chat the remote configuration
#                names (panel-sim's chat stand-ins), opened as the account
#                page's entry opens it (--open=page:customer_service);
#                chat-<kind>-loading (the chat page held) and chat-<kind>-failed
#                (an unreachable chat address, after the first failure)
#   chat-signin-crisp, chat-signin-chatwoot, chat-signin-salesmartly
#                signed out: the sign-in page's customer-service button tapped
#                (not in the default list: STATES="chat" runs every chat state)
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
#                store-plans-ppanel, store-orders-ppanel, store-payment-ppanel);
#                the checkout after Pay: store-checkout-qr, -countdown (the
#                status note and the 10 s countdown), -checking, -cancel (the
#                cancel confirmation), -confirmation (confirmation mode after
#                leaving the in-app payment page), store-change-plan,
#                store-web-loading, store-web-failed, store-web-leaving (the
#                in-app payment page: the system browser cannot be opened
#                here), store-confirm-countdown, -checking, -cancel (the
#                dialog in confirmation mode after "Payment completed" on
#                leaving it), store-checkout-ppanel; from a plan's Buy:
#                store-coupon, store-coupon-refused, store-buy (refused: an
#                unpaid order), store-buy-ppanel (Buy now -> the payment page)
#                (not in the default list: STATES="store" runs them all)
#   invite-*, traffic-*  signed in, the invite page or the traffic detail
#                page opened as the account page opens them (--open=page:...),
#                driven by taps: invite-codes, invite-none, invite-commissions,
#                invite-failed, invite-qr, invite-withdraw-sending,
#                invite-transfer-sending, invite-codes-ppanel, traffic-list,
#                traffic-empty, traffic-failed
#                (not in the default list: STATES="invite" runs them all)
#   account-*, more-*  signed in, the account page ("profile") and the more
#                page ("more") as a user reaches them, the remote
#                configuration switching on the gift card, the help entries,
#                the banners and a more-links source served by panel-sim:
#                account, account-loading, account-failed, account-masked,
#                account-logout, account-buy, account-renew, account-giftcard,
#                account-orders-refreshing, account-topup, account-topup-fee,
#                account-topup-nomethods, account-topup-failed, account-help
#                (the help card with its badges; the mobile layout at 500),
#                account-password (the password change: a side sheet, a
#                page at 500), more, more-empty, more-failed, more-loading;
#                the navigation's entry is tapped on the dashboard first
#                ("@NAV@" in steps: the tab bar at 600 wide and less, else
#                the navigation rail)
#                (not in the default list: STATES="account" runs them all)
#   purchase-*, card-*  signed in, the purchases started from the dashboard's
#                subscription card and the account page, the subscription
#                answered by panel-sim as each state needs: card-one (renew),
#                card-buy (no plan), card-two (renew, reset), card-three (renew,
#                reset, next period), card-renew-loading, card-next-period (its
#                confirmation), card-next-period-running; purchase-reset-confirm,
#                purchase-reset-loading, purchase-reset-refused (an unpaid
#                order: the Orders action), purchase-reset-account (from the
#                account page's reset button); purchase-renew-blocked (the
#                expired user's hidden plan: the banner, Buy now refused);
#                purchase-coupon-ppanel (second dialect: a coupon and the summary)
#                (not in the default list: STATES="purchase" runs them all)
# Each in light and dark at 500, 650, 700 and 1000 wide, offscreen with the
# software renderer and reduced motion. WIDTHS="..." and THEMES="..." narrow it.
# KEEP_LOGS=1 keeps each picture's app log beside it.
# PAGES="..." (default: home) takes each state's pictures of these --page
# values instead, e.g. PAGES="logs logs-paused logs-detail tools-about
# tools-developer tools-resources tools-resources-menu" (files
# app-<state>-<page>-<theme>-<width>.png; the logs page is switched on).
set -euo pipefail
cd "$(dirname "$0")/.."
# The demonstration service's daily check-in pops up over the dashboard: off
# here unless a state asks for it.
export DRAVIK_DEMO_CHECKIN=${DRAVIK_DEMO_CHECKIN:-0}
out=${1:-build/screens}
shift || true
states=("$@")
[ ${#states[@]} -eq 0 ] && states=(signed-out signed-out-service-down signed-in connected core-down service-down
  notices notice-bar notice-center-open settings-config settings-network settings-dns settings-on-demand
  register-loading register-suffix-menu register-captcha register-turnstile register-done reset-captcha)
store_states=(store-plans store-plans-onetime store-plans-empty store-plans-failed store-orders store-orders-empty
  store-orders-failed store-detail store-payment store-payment-loading store-payment-failed store-cancel-confirm
  store-plans-ppanel store-detail-ppanel store-orders-ppanel store-payment-ppanel
  store-checkout-qr store-checkout-countdown store-checkout-checking store-checkout-cancel store-checkout-confirmation
  store-confirm-countdown store-confirm-checking store-confirm-cancel
  store-change-plan store-web-loading store-web-failed store-web-leaving store-checkout-ppanel store-coupon store-coupon-refused
  store-buy store-buy-ppanel)
[ "${states[*]}" = store ] && states=("${store_states[@]}")
chat_states=(chat-crisp chat-chatwoot chat-salesmartly chat-crisp-loading chat-chatwoot-loading chat-salesmartly-loading
  chat-crisp-failed chat-chatwoot-failed chat-salesmartly-failed chat-signin-crisp chat-signin-chatwoot chat-signin-salesmartly)
[ "${states[*]}" = chat ] && states=("${chat_states[@]}")
invite_states=(invite-codes invite-none invite-commissions invite-failed invite-qr invite-withdraw-sending
  invite-transfer-sending invite-codes-ppanel traffic-list traffic-empty traffic-failed)
[ "${states[*]}" = invite ] && states=("${invite_states[@]}")
account_states=(account account-loading account-failed account-masked account-logout account-buy account-renew
  account-giftcard account-orders-refreshing account-topup account-topup-fee account-topup-nomethods account-topup-failed
  account-help account-password more more-empty more-failed more-loading)
[ "${states[*]}" = account ] && states=("${account_states[@]}")
purchase_states=(card-one card-buy card-two card-three card-renew-loading card-next-period card-next-period-running
  purchase-reset-confirm purchase-reset-loading purchase-reset-refused purchase-reset-account purchase-renew-blocked
  purchase-coupon-ppanel)
[ "${states[*]}" = purchase ] && states=("${purchase_states[@]}")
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

# States whose taps change the stored data start every picture from the same
# data: the run folder is kept once and put back before each picture.
snapshot=
snapshot_run_dir() { snapshot="$work/snapshot"; rm -rf "$snapshot"; cp -a "$DRAVIK_SUPPORT_DIR" "$snapshot"; }
restore_run_dir() {
  [ -n "$snapshot" ] || return 0
  rm -rf "$DRAVIK_SUPPORT_DIR"
  cp -a "$snapshot" "$DRAVIK_SUPPORT_DIR"
}

# One top-level preference (a JSON text value) in the run's store.
set_pref() {
  python3 - "$DRAVIK_SUPPORT_DIR/shared_preferences.json" "$1" "$2" <<'PY'
import json, os, sys
path, key, value = sys.argv[1], sys.argv[2], sys.argv[3]
prefs = json.load(open(path)) if os.path.exists(path) else {}
prefs[key] = value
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
        restore_run_dir
        # The hold starts hold_after seconds after the app.
        hold_pid=
        if [ -n "$hold" ]; then
          if [ "$hold_after" = 0 ]; then hold_path "$hold"; else { sleep "$hold_after"; hold_path "$hold"; } & hold_pid=$!; fi
        fi
        # A state whose way in exists only in the wide layout (resize_after)
        # starts 1000 wide and narrows the window after its steps.
        local run_width=$width shot_steps=$steps
        shot_steps=${shot_steps//@NAV@/$([ "$width" -le 600 ] && echo tab || echo rail)}
        if [ -n "$resize_after" ] && [ "$width" -lt 1000 ]; then
          run_width=1000
          shot_steps="$steps;size:$width"
        fi
        # "@SHOT@" in the steps: a name of this picture's own (a new account each time).
        DRAVIK_SCREENSHOT_STEPS=${shot_steps//@SHOT@/$theme$width} DRAVIK_SCREENSHOT_DELAY_MS=$delay "$app" --theme="$theme" --width="$run_width" --reduced-motion \
          "${lang_args[@]}" ${OPEN:+--open=$OPEN} "${page_flags[@]}" \
          --screenshot="$file" > "$work/$state.log" 2>&1 || { echo "app failed for $file (log: $work/$state.log)" >&2; cat "$work/$state.log" >&2; }
        [ -n "${KEEP_LOGS:-}" ] && cp "$work/$state.log" "${file%.png}.log"
        if [ -n "$hold_pid" ]; then wait "$hold_pid" || true; fi
        if [ -n "$hold" ]; then clear_overrides; fi
        echo "$file"
      done
    done
  done
}

# Connections the stand-in core reports beside its live tunnels.
standin_connections() {
  python3 - <<'PY'
import datetime, json
now = datetime.datetime.now(datetime.timezone.utc)
def at(seconds):
    return (now - datetime.timedelta(seconds=seconds)).strftime("%Y-%m-%dT%H:%M:%S.000Z")
rows = [
    ("www.wikipedia.org", "443", "Safari", ["Proxy", "Tokyo 02"], "DomainSuffix", "wikipedia.org", 18_400, 2_310_000, 95),
    ("api.github.com", "443", "git-remote-https", ["Proxy", "Singapore 01"], "DomainKeyword", "github", 5_200, 88_000, 40),
    ("updates.dravik.test", "443", "Dravik", ["DIRECT"], "Match", "", 1_100, 640_000, 12),
    ("time.apple.com", "123", "timed", ["DIRECT"], "GeoIP", "CN", 96, 96, 4),
    ("video.example.net", "443", "Google Chrome Helper", ["Streaming", "Hong Kong 03"], "RuleSet", "streaming", 64_000, 48_500_000, 310),
]
out = []
for n, (host, port, process, chains, rule, payload, up, down, age) in enumerate(rows, 1):
    out.append({"id": f"conn-{n}", "upload": up, "download": down, "start": at(age),
                "metadata": {"network": "udp" if port == "123" else "tcp", "type": "HTTPS" if port == "443" else "Socks5",
                             "sourceIP": "127.0.0.1", "sourcePort": str(51200 + n), "destinationIP": "",
                             "destinationPort": port, "host": host, "process": process,
                             "processPath": f"/Applications/{process}.app/Contents/MacOS/{process}"},
                "chains": chains, "rule": rule, "rulePayload": payload})
print(json.dumps({"connections": out}))
PY
}

# Opens one tunnel through the core's proxy port (MIXED_PORT) once it listens.
live_tunnel() {
  for _ in $(seq 1 60); do
    curl -s -o /dev/null --max-time 40 -x "http://127.0.0.1:$MIXED_PORT" "$DEMO_BASE/_held/stream" && return 0
    sleep 0.5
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
  resize_after=
  snapshot=
  hold=
  hold_after=0
  hold_skip=0
  unset OPEN
  if [[ $state == invite-* || $state == traffic-* ]]; then
    dialect=v2board
    [[ $state == *-ppanel ]] && dialect=ppanel
    if [ "$dialect" != "$current_dialect" ]; then
      demo_service_stop
      DRAVIK_DEMO_DIALECT=$dialect demo_service_start "$work/service-$dialect"
      current_dialect=$dialect
    fi
    sim_switch /_sim/clear
    store_run_dir "$dialect" "$work/run-$state"
    mark_notice_read
    unset DRAVIK_STANDIN_CONFIG
    OPEN=page:invite_code
    delay=4000
    case $state in
      invite-codes|invite-codes-ppanel) ;;
      invite-none) sim_override '{"path": "/api/v1/user/invite/fetch", "body": {"data": {"codes": [], "stat": [0, 0, 0, 0]}}}' ;;
      invite-commissions) steps="tap:commissionsTab;wait:1500" ;;
      invite-failed) sim_override '{"path": "/api/v1/user/invite/fetch", "status": 500, "body": {"message": "Server error"}}' ;;
      invite-qr) steps="tap:qrButton;wait:800" ;;
      invite-withdraw-sending) sim_override '{"path": "/api/v1/user/ticket/withdraw", "mode": "hold"}'
        steps="tap:withdrawButton;wait:1500;type:accountField=me@pay.example;tap:withdrawConfirm;wait:800" ;;
      invite-transfer-sending) sim_override '{"path": "/api/v1/user/transfer", "mode": "hold"}'
        steps="tap:transferButton;wait:1000;type:amountField=12.34;tap:transferConfirm;wait:800" ;;
      traffic-list) OPEN=page:traffic_detail ;;
      traffic-empty) OPEN=page:traffic_detail; sim_override '{"path": "/api/v1/user/stat/getTrafficLog", "body": {"data": []}}' ;;
      traffic-failed) OPEN=page:traffic_detail; sim_override '{"path": "/api/v1/user/stat/getTrafficLog", "status": 500, "body": {"message": "Server error"}}' ;;
      *) echo "unknown state: $state" >&2; exit 2 ;;
    esac
    shoot "$state" "$delay"
    continue
  fi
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
    [ "$dialect" = ppanel ] && api=/v1/public
    pay_with="tap:ordersAction;wait:1500;tap:payButton;wait:1500"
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
      # The first waiting order paid by QR (method 1) or link (method 2).
      store-checkout-qr|store-checkout-ppanel) steps="$pay_with;tap:method_$([ $dialect = ppanel ] && echo 2 || echo 1);tap:payButton"; delay=3000 ;;
      store-checkout-countdown) steps="$pay_with;tap:method_1;tap:payButton;wait:2000;tap:iHavePaidButton"; delay=2500 ;;
      store-checkout-checking) steps="$pay_with;tap:method_1;tap:payButton;wait:2000;tap:iHavePaidButton"; hold=$api/user/order/check; delay=2500 ;;
      store-checkout-cancel) steps="$pay_with;tap:method_1;tap:payButton;wait:2000;tap:thinkAgainButton"; delay=2500 ;;
      store-checkout-confirmation) steps="$pay_with;tap:method_2;tap:payButton;wait:3000;tap:webBack;wait:800;tap:giveUpButton"; delay=2500 ;;
      store-change-plan) sim_override '{"path": "/api/v1/user/order/detail", "body": {"data": {"trade_no": "2026121710250001", "plan_id": 1,
        "period": "month_price", "type": 3, "status": 0, "total_amount": 990, "surplus_amount": 300}}}'
        steps="$pay_with;tap:method_2;tap:payButton"; delay=2000 ;;
      store-web-loading) hold=/pay/2026121710250001; steps="$pay_with;tap:method_2;tap:payButton"; delay=3000 ;;
      store-web-failed) sim_override '{"path": "/pay/2026121710250001", "mode": "close"}'; steps="$pay_with;tap:method_2;tap:payButton"; delay=5000 ;;
      # From a plan's Buy: the detail with a coupon, then Buy now opens the payment page.
      store-coupon) steps="tap:buyButton@0;wait:2500;type:couponInput=SPRING;tap:couponCheckButton"; delay=2500 ;;
      store-coupon-refused) steps="tap:buyButton@0;wait:2500;type:couponInput=NOPE;tap:couponCheckButton"; delay=2500 ;;
      # The demonstration user has an unpaid order: the primary dialect refuses
      # (with the Orders action); the second creates the order only when paying.
      store-buy) steps="tap:buyButton@0;wait:2500;tap:buyNowButton"; delay=1500 ;;
      store-buy-ppanel) steps="tap:buyButton@0;wait:3000;tap:buyNowButton;wait:2500;tap:method_2"; delay=2000 ;;
      store-web-leaving) steps="$pay_with;tap:method_2;tap:payButton;wait:3000;tap:webBack"; delay=1500 ;;
      # Confirmation mode as a user reaches it: "Payment completed" in the
      # leave dialog, the panel still waiting (status 0); then "I have paid"
      # (the status note and the countdown), held (checking) or "Think again".
      store-confirm-countdown) steps="$pay_with;tap:method_2;tap:payButton;wait:3000;tap:webBack;wait:800;tap:paidButton;wait:2000;tap:iHavePaidButton"; delay=2500 ;;
      store-confirm-checking) hold=$api/user/order/check; hold_skip=1
        steps="$pay_with;tap:method_2;tap:payButton;wait:3000;tap:webBack;wait:800;tap:paidButton;wait:2000;tap:iHavePaidButton"; delay=2500 ;;
      store-confirm-cancel) steps="$pay_with;tap:method_2;tap:payButton;wait:3000;tap:webBack;wait:800;tap:paidButton;wait:2000;tap:thinkAgainButton"; delay=2500 ;;
      *) echo "unknown state: $state" >&2; exit 2 ;;
    esac
    shoot "$state" "$delay"
    continue
  fi
  if [[ $state == purchase-* || $state == card-* ]]; then
    # The subscription card's and the reset purchase's service: the primary
    # dialect with the demonstration fixture, a hidden plan for the renewal
    # gate, the second dialect with a coupon.
    dialect=v2board
    fixture='{}'
    case $state in
      *-ppanel) dialect=ppanel; fixture='{"v1Coupons": [{"code": "SPRING", "type": 1, "discount": 15}]}' ;;
      purchase-renew-blocked) fixture='{"plans": [{"id": 1, "group_id": 1, "name": "Demo plan", "show": false, "renew": true,
        "sell": true, "month_price": 990, "year_price": 7900, "reset_price": 500, "transfer_enable": 100}]}' ;;
    esac
    key=purchase-$dialect-$(printf %s "$fixture" | md5sum | cut -c1-8)
    if [ "$current_dialect" != "$key" ]; then
      demo_service_stop
      DRAVIK_DEMO_DIALECT=$dialect DRAVIK_DEMO_FIXTURE=$fixture demo_service_start "$work/service-$key"
      current_dialect=$key
    fi
    sim_switch /_sim/clear
    unset DRAVIK_STANDIN_CONFIG
    page_args=(--page=home)
    delay=5000
    # The subscription: days to the expiry, bytes used of 100 GB, next period allowed (0/1), plan id.
    subscription() {
      sim_override "{\"path\": \"/api/v1/user/getSubscribe\", \"body\": {\"data\": {\"plan_id\": ${4:-1}, \"plan\": {\"id\": ${4:-1}, \"name\": \"Demo plan\"},
        \"expired_at\": $(( $(date +%s) + $1 * 86400 + 3600 )), \"u\": 0, \"d\": $2, \"transfer_enable\": 107374182400,
        \"allow_new_period\": $3, \"reset_day\": 12, \"email\": \"$DEMO_EMAIL\", \"token\": \"demo-subscription\",
        \"subscribe_url\": \"$DEMO_BASE/sub/demo\"}}}"
    }
    low=102005473280 # 95 % used
    case $state in
      card-one) subscription 3 10737418240 0 ;;
      card-buy) subscription 30 0 0 0 ;;
      card-two) subscription 3 $low 0 ;;
      card-three) subscription 3 $low 1 ;;
      card-renew-loading) subscription 3 $low 0; sim_override '{"path": "/api/v1/user/plan/fetch", "mode": "hold"}'; steps="wait:1500;tap:renewOrBuyButton"; delay=1500 ;;
      card-next-period) subscription 30 $low 1; steps="wait:1500;tap:advanceNextPeriodButton"; delay=1200 ;;
      card-next-period-running) subscription 30 $low 1; sim_override '{"path": "/api/v1/user/newPeriod", "mode": "hold"}'
        steps="wait:1500;tap:advanceNextPeriodButton;wait:800;tap:messageAction1"; delay=1200 ;;
      purchase-reset-confirm) subscription 30 $low 0; steps="wait:1500;tap:resetTrafficButton"; delay=1200 ;;
      purchase-reset-loading) subscription 30 $low 0; sim_override '{"path": "/api/v1/user/plan/fetch", "mode": "hold"}'
        steps="wait:1500;tap:resetTrafficButton;wait:800;tap:messageAction1"; delay=1200 ;;
      purchase-reset-refused) subscription 30 $low 0; steps="wait:1500;tap:resetTrafficButton;wait:800;tap:messageAction1"; delay=2500 ;;
      purchase-reset-account) subscription 30 $low 0; page_args=(--page=profile); steps="wait:1500;tap:accountResetTraffic"; delay=1200 ;;
      purchase-renew-blocked) subscription -3 $low 0; steps="wait:1500;tap:renewOrBuyButton;wait:2500;tap:buyNowButton"; delay=1000 ;;
      purchase-coupon-ppanel) page_args=(--page=plans)
        steps="tap:buyButton@0;wait:3000;type:couponInput=SPRING;tap:couponCheckButton"; delay=3000 ;;
      *) echo "unknown state: $state" >&2; exit 2 ;;
    esac
    # A signed-in folder of its own, made after the answers are set: its
    # warm-up already keeps this state's subscription.
    store_run_dir "$key-$state" "$work/run-$state"
    mark_notice_read
    shoot "$state" "$delay"
    continue
  fi
  if [[ $state == account* || $state == more* ]]; then
    # The account centre's service: the remote configuration switches on the
    # help entries, the gift card, the banners and the more-links source.
    if [ "$current_dialect" != account ]; then
      demo_service_stop
      more_links='{"groups": [{"name": "Apps", "list": [
        {"text": "Status page", "icon": "", "link": "https://status.example.com", "needConnected": true},
        {"text": "Help centre", "icon": "{base}/assets/notice-banner.png", "link": "https://help.example.com", "needConnected": true},
        {"text": "Broken icon", "icon": "{base}/assets/missing.png", "link": "https://example.com/x", "needConnected": true},
        {"text": "Hidden link", "icon": "", "link": "https://example.com/h", "needConnected": false}]},
        {"name": "Community", "list": [{"text": "Forum with a rather long caption", "icon": "", "link": "https://forum.example.com", "needConnected": true}]}]}'
      DRAVIK_DEMO_OSS='{"exchange": 1, "TrafficDetails": 1, "OnlineTicket": 1, "host_source": "https://www.example.com",
        "Customer": "https://t.me/example", "More": "{base}/more/links.json",
        "Carousel": [{"Carouselimages": "{base}/assets/notice-banner.png", "Carouseladdress": "https://www.example.com"}]}' \
        demo_service_start "$work/service-account"
      current_dialect=account
    fi
    sim_switch /_sim/clear
    sim_override "{\"path\": \"/more/links.json\", \"body\": ${more_links//\{base\}/$DEMO_BASE}}"
    store_run_dir account "$work/run-$state"
    mark_notice_read
    unset DRAVIK_STANDIN_CONFIG
    # From the dashboard, through the navigation's entry.
    page_args=()
    steps=
    hold=
    hold_after=0
    hold_skip=0
    delay=4000
    case $state in
      account|more) ;;
      account-loading) sim_override '{"path": "/api/v1/user/info", "mode": "hold"}'; steps="tap:accountRefresh" ;;
      account-failed) sim_override '{"path": "/api/v1/user/info", "status": 500, "body": {"message": "Service unavailable"}}'
        sim_override '{"path": "/api/v1/user/getSubscribe", "status": 500, "body": {"message": "Service unavailable"}}' ;;
      account-masked) steps="tap:accountEmailEye" ;;
      account-logout) steps="show:accountLogout;wait:500;tap:accountLogout" ;;
      account-buy) sim_override '{"path": "/api/v1/user/getSubscribe", "body": {"data": {"plan_id": 0, "u": 0, "d": 0, "transfer_enable": 0, "email": "demo@dravik.test", "subscribe_url": "'"$DEMO_BASE"'/sub/none"}}}'
        steps="tap:accountRefresh" ;;
      account-renew) sim_override "{\"path\": \"/api/v1/user/getSubscribe\", \"body\": {\"data\": {\"plan_id\": 1, \"plan\": {\"id\": 1, \"name\": \"Demo plan\"}, \"expired_at\": $(( $(date +%s) + 3 * 86400 )), \"u\": 190000000000, \"d\": 20000000000, \"transfer_enable\": 214748364800, \"device_limit\": 0, \"alive_ip\": 2, \"reset_day\": 12, \"subscribe_url\": \"$DEMO_BASE/sub/none\"}}}"
        steps="tap:accountRefresh" ;;
      account-giftcard) steps="show:giftCardHeader;wait:300;tap:giftCardHeader;wait:300;show:giftCardRedeem" ;;
      account-orders-refreshing)
        # The list loads, then the panel holds its answer to the sheet's refresh.
        hold=/api/v1/user/order/fetch
        hold_after=12
        steps="tap:entry_orders;wait:4000;tap:sheetRefresh"
        delay=7000 ;;
      account-topup) steps="tap:accountTopUp" ;;
      account-topup-fee) steps="tap:accountTopUp;wait:1500;type:topUpAmount=10;tap:topUpMethod_1" ;;
      account-topup-nomethods) sim_override '{"path": "/api/v1/user/order/getPaymentMethod", "body": {"data": []}}'; steps="tap:accountTopUp" ;;
      account-topup-failed) sim_override '{"path": "/api/v1/user/order/getPaymentMethod", "status": 500, "body": {"message": "Payment service unavailable"}}'; steps="tap:accountTopUp" ;;
      more-empty) sim_override '{"path": "/more/links.json", "body": {"groups": []}}' ;;
      more-failed) sim_override '{"path": "/more/links.json", "status": 500, "body": {"message": "down"}}' ;;
      more-loading) sim_override '{"path": "/more/links.json", "mode": "hold"}' ;;
      account-help) steps="show:entry_change_password" ;;
      account-password) steps="show:entry_change_password;tap:entry_change_password" ;;
      *) echo "unknown state: $state" >&2; exit 2 ;;
    esac
    nav="tap:@NAV@_profile;wait:2500"
    [[ $state == more* ]] && nav="tap:@NAV@_more;wait:2500"
    steps="$nav${steps:+;$steps}"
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
  if [[ $state == chat-* ]]; then
    # The service names the chat; an unreachable address for the failed states.
    case $state in
      *crisp*) chat_value=demo-site ;;
      *chatwoot-failed) chat_value='chatwoot://http://127.0.0.1:65531/demo-token' ;;
      *chatwoot*) chat_value='chatwoot://${base}/demo-token' ;;
      *salesmartly-failed) chat_value='salesmartly://http://127.0.0.1:65531/chat/salesmartly/' ;;
      *salesmartly*) chat_value='salesmartly://${base}/chat/salesmartly/' ;;
    esac
    demo_service_stop
    DRAVIK_DEMO_CHAT=$chat_value demo_service_start "$work/service-$state"
    if [ "$state" = chat-crisp-failed ]; then
      python3 - "$DRAVIK_SECRETS_FILE" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
settings["crispChatBase"] = "http://127.0.0.1:65531"
json.dump(settings, open(sys.argv[1], "w"), indent=1)
PY
    fi
  fi
  case $state in
    signed-out) ;;
    signed-out-service-down) demo_service_stop ;;
    chat-signin-*)
      steps="wait:2500;tap:customerServiceButton"
      delay=4000
      ;;
    signed-in|connected|connections*|proxies|resources*|logs*|core-down|service-down|settings-*|notices|notice-bar|notice-center*|knowledge*|chat-*|scripts-*|landing-*)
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
        connections*)
          set_setting appSettingProps.autoRun true
          standin_connections > "$work/standin.json"
          export DRAVIK_STANDIN_CONFIG=$work/standin.json
          MIXED_PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
          set_setting patchClashConfig.mixed-port "$MIXED_PORT"
          # A request through the core's proxy port whose answer never comes:
          # its tunnel stays open while the pictures are taken.
          hold_path /_held/stream
          live_tunnel &
          tunnel_pid=$!
          # Reached as a user reaches it: the tools page's "More".
          steps="wait:2500;tap:settingsButton;wait:1000;tap:more_connections"
          [ "$state" = connections-detail ] && steps="$steps;wait:2000;tap:connection_conn-1"
          # The tools page is the wide layout's rail button.
          resize_after=1
          delay=3000
          ;;
        # The proxies page in the dashboard's node sheet, the resources and
        # logs pages from the tools page's "More" (the wide layout's rail),
        # the proxy started at launch.
        proxies)
          set_setting appSettingProps.autoRun true
          steps="wait:2500;tap:proxySelectorCard;wait:1500"
          delay=2500 ;;
        resources|resources-menu)
          set_setting appSettingProps.autoRun true
          steps="wait:2500;tap:settingsButton;wait:1000;tap:more_resources"
          [ "$state" = resources-menu ] && steps="$steps;wait:1500;tap:moreButton"
          resize_after=1
          delay=2500 ;;
        logs|logs-detail)
          set_setting appSettingProps.autoRun true
          set_setting appSettingProps.openLogs true
          # With the logs switched on they are the wide layout's rail entry.
          steps="wait:2500;tap:rail_logs"
          [ "$state" = logs-detail ] && steps="$steps;wait:2500;tap:logPayload@0"
          resize_after=1
          delay=3000 ;;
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
        scripts-*)
          open_scripts="wait:2500;tap:featureButton;wait:1000;tap:featureCard_overrideScriptsButton;wait:1500"
          new_script() { echo "tap:addButton;wait:1200;type:titleField=$1;tap:saveButton;wait:1200"; }
          case $state in
            scripts-empty) steps=$open_scripts ;;
            scripts-applied)
              steps="$open_scripts;$(new_script "Rename groups");$(new_script "Drop ads rules");tap:applyButton@0;wait:1200;tap:cardTop@1;wait:800" ;;
            scripts-editor)
              steps="$open_scripts;tap:addButton;wait:1200;tap:editorMenuButton;wait:600;tap:popupRow_search;wait:600;type:findInput=config;wait:400;tap:editorMenuButton;wait:600;tap:popupRow_externalFetch;wait:800" ;;
            # A new script's block folded by its mark.
            scripts-editor-fold) steps="$open_scripts;tap:addButton;wait:1200;tap:foldMark_0;wait:600" ;;
          esac
          snapshot_run_dir
          delay=1500 ;;
        landing-*)
          open_landing="wait:2500;tap:featureButton;wait:1000;tap:featureCard_landingProxyButton;wait:1500"
          case $state in
            landing-empty) steps=$open_landing ;;
            landing-active|landing-edit)
              # A value in the earlier plain form: the page still reads it
              # (and the store seals it).
              set_pref landing_proxy '{"activeId":"1","items":[{"id":"1","label":"Tokyo landing","ip":"203.0.113.7","port":1080,"username":"alice","password":"s3cret","protocol":"socks5"},{"id":"2","label":"","ip":"proxy.example.com","port":"8080","username":"","password":"","protocol":"http"}]}'
              steps=$open_landing
              [ "$state" = landing-edit ] && steps="$steps;tap:entryMenuButton@0;wait:800;tap:popupRow_edit;wait:1200" ;;
          esac
          snapshot_run_dir
          delay=1500 ;;
        notice-bar) mark_notice_read ;;
        knowledge*)
          OPEN=page:knowledge
          case $state in
            knowledge-loading) sim_switch /_sim/override '{"path": "/api/v1/user/knowledge/fetch", "mode": "hold"}' ;;
            knowledge-empty) sim_switch /_sim/override '{"path": "/api/v1/user/knowledge/fetch", "body": {"data": []}}' ;;
            knowledge-failed) sim_switch /_sim/override '{"path": "/api/v1/user/knowledge/fetch", "status": 500, "body": {"message": "Knowledge service unavailable"}}' ;;
            knowledge-article) steps="wait:2500;tap:knowledgeArticle@0" ;;
            knowledge-article-md) steps="wait:2500;tap:knowledgeArticle@1" ;;
          esac
          ;;
        chat-*)
          mark_notice_read
          OPEN=page:customer_service
          case $state in
            *-loading)
              case $state in
                *crisp*) hold=/chat/crisp/chat/embed/ ;;
                *chatwoot*) hold=/widget ;;
                *salesmartly*) hold=/chat/salesmartly/ ;;
              esac
              hold_after=0 ;;
            # After the three retries (2, 4, 6 s): the last panel.
            *-failed) delay=16000 ;;
            *) delay=6000 ;;
          esac
          ;;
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
      # A check-in stores today's date: every picture starts before it.
      case $state in checkin*) snapshot_run_dir ;; esac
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
  if [ -n "${tunnel_pid:-}" ]; then kill "$tunnel_pid" 2>/dev/null || true; wait "$tunnel_pid" 2>/dev/null || true; tunnel_pid=; clear_overrides; fi
  case $state in *service-down) demo_service_start "$work/service" ;; esac
  case $state in notice-center-*|knowledge-*|tickets*|ticket-*) sim_switch /_sim/clear ;; esac
  # The states after these use the usual service.
  case $state in chat-*|tickets*|ticket-*|checkin*|banners*) demo_service_stop; demo_service_start "$work/service" ;; esac
done
