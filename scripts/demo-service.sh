# Sourced by scripts/run-app.sh and scripts/app-screens.sh: a local stand-in
# of the service (tools/panel-sim) with a demonstration account whose
# subscription profile points at the stand-in core's mixed port, and a copy
# of the shipped settings file whose remote-configuration sources and IP
# lookups point at it (every other outside address at a closed local port).
#
#   demo_service_start DIR     starts panel-sim, writes DIR/settings.json and
#                              exports DRAVIK_SECRETS_FILE; sets DEMO_PID,
#                              DEMO_BASE, DEMO_EMAIL, DEMO_PASSWORD
#   demo_service_stop          stops it
#
# DRAVIK_DEMO_DIALECT=ppanel answers in the second panel dialect (default:
# the primary one, "v2board"). DRAVIK_DEMO_FIXTURE='{"key": ...}' replaces
# those keys of panel-sim's fixture (e.g. "commConfig", "siteConfig").
# DRAVIK_DEMO_PROFILE=large gives the subscription 80 nodes in 13 groups.
# DRAVIK_DEMO_CHAT names the customer-service chat (the configuration's "crisp").
# those keys of panel-sim's fixture (e.g. "commConfig", "siteConfig");
# DRAVIK_DEMO_OSS='{"key": ...}' adds keys to the remote configuration.

DEMO_EMAIL=${DRAVIK_DEMO_EMAIL:-demo@dravik.test}
DEMO_PASSWORD=${DRAVIK_DEMO_PASSWORD:-demo1234}

demo_service_start() {
  local dir=$1
  mkdir -p "$dir"
  local sim=${PANEL_SIM:-build/bin/panel-sim}
  [ -x "$sim" ] || { echo "No panel-sim at $sim: build first (scripts/build.sh)" >&2; return 1; }
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  DEMO_BASE="http://127.0.0.1:$port"
  python3 - "$dir" "$DEMO_BASE" "$DEMO_EMAIL" "$DEMO_PASSWORD" "${DRAVIK_DEMO_DIALECT:-v2board}" <<'PY'
import json, os, re, sys, time
out, base, email, password, dialect = sys.argv[1:6]
# The stand-in core's mixed port (the settings' default) carries the nodes.
mixed = 7892
profile = (
    "proxies:\n"
    + "".join(f"  - {{name: \"Demo {i:02d}\", type: http, server: 127.0.0.1, port: {mixed}}}\n" for i in range(1, 4))
    + "proxy-groups:\n"
    "  - {name: Proxy, type: select, proxies: [\"Demo 01\", \"Demo 02\", \"Demo 03\", DIRECT]}\n"
    "  - {name: Auto, type: url-test, proxies: [\"Demo 01\", \"Demo 02\", \"Demo 03\"], url: \"http://127.0.0.1:9/generate_204\", interval: 300}\n"
    "rules:\n  - MATCH,Proxy\n")
if os.environ.get("DRAVIK_DEMO_PROFILE") == "large":
    # 80 nodes in 13 groups, names as providers write them (long city
    # names, flags, CJK), as a user with a real subscription sees them.
    places = [("🇭🇰 Hong Kong", 10), ("🇯🇵 Tokyo", 8), ("🇯🇵 Osaka", 4), ("🇸🇬 Singapore", 8), ("🇺🇸 Los Angeles", 8),
              ("🇺🇸 San Jose", 4), ("🇬🇧 London", 6), ("🇩🇪 Frankfurt am Main", 6), ("🇹🇼 台北", 6), ("🇰🇷 Seoul", 6),
              ("🇳🇱 Amsterdam", 6), ("🇦🇺 Sydney", 4), ("🇨🇦 Toronto", 4)]
    nodes = [f"{place} {i:02d}" for place, n in places for i in range(1, n + 1)]
    assert len(nodes) == 80
    quoted = lambda names: ", ".join(json.dumps(n, ensure_ascii=False) for n in names)
    regions = [("Hong Kong", nodes[:10]), ("Japan", nodes[10:22]), ("Singapore", nodes[22:30]),
               ("United States", nodes[30:42]), ("Europe", nodes[42:60]), ("Asia Pacific", nodes[60:80])]
    services = ["Streaming", "Telegram", "YouTube", "Apple Services", "Games"]
    groups = ["Proxy", "Auto"] + [name for name, _ in regions] + services
    profile = ("proxies:\n"
               + "".join(f"  - {{name: {json.dumps(n, ensure_ascii=False)}, type: http, server: 127.0.0.1, port: {mixed}}}\n" for n in nodes)
               + "proxy-groups:\n"
               + f"  - {{name: Proxy, type: select, proxies: [Auto, {quoted(r for r, _ in regions)}, DIRECT]}}\n"
               + f"  - {{name: Auto, type: url-test, proxies: [{quoted(nodes)}], url: \"http://127.0.0.1:9/generate_204\", interval: 300}}\n"
               + "".join(f"  - {{name: {json.dumps(r)}, type: select, proxies: [{quoted(members)}]}}\n" for r, members in regions)
               + "".join(f"  - {{name: {json.dumps(s)}, type: select, proxies: [Proxy, {quoted(r for r, _ in regions)}, DIRECT]}}\n"
                         for s in services)
               + "rules:\n  - MATCH,Proxy\n")
    assert len(groups) == 13
expires = int(time.time()) + 30 * 86400
total = 200 * 1024 ** 3
subscribe = {"plan_id": 1, "token": "demo-subscription", "expired_at": expires, "u": 3 * 1024 ** 3,
             "d": 17 * 1024 ** 3, "transfer_enable": total, "email": email,
             "subscribe_url": f"{base}/sub/demo", "plan": {"id": 1, "name": "Demo plan"}}
fixture = {
    "users": [{"email": email, "password": password, "token": "demo-session",
               "info": {"email": email, "plan_id": 1, "expired_at": expires, "transfer_enable": total, "balance": 0},
               "subscribe": subscribe,
               "subscribeRows": [{"id": 1, "token": "demo-subscription", "traffic": total, "expire_time": expires * 1000,
                                  "upload": 3 * 1024 ** 3, "download": 17 * 1024 ** 3,
                                  "subscribe": {"id": 1, "name": "Demo plan", "unit_price": 990}}]}],
    "siteConfig": {"subscribe": {"subscribe_domain": base, "subscribe_path": "sub/demo"}},
    # Support tickets and the traffic detail page are on (check-in below).
    "oss": {"main": {"form": "aes", "config": {"hosts": [base], "type": dialect, "SubscribeUa": "Dravik",
                                               "OnlineTicket": 1, "TrafficDetails": 1}}},
    "subscriptions": {"demo": {"body": profile, "headers": {
        "subscription-userinfo": f"upload={3 * 1024 ** 3}; download={17 * 1024 ** 3}; total={total}; expire={expires}",
        "content-disposition": "attachment; filename=Demo"}}},
    "ip": {"demo": {"ip": "203.0.113.7", "country_code": "NL"}},
    # Notices: the newest for this client (HTML with a table and an image)
    # feeds the dashboard's pop-up and bar; the notice centre also lists a
    # Markdown one with a cover, a table, an image and a failing image, one
    # for other clients and one without a date.
    "notices": [
        {"id": 1, "title": "Weekend maintenance of the Tokyo and Singapore nodes", "show": 1, "tags": ["Pelnox"],
         "created_at": int(time.time()) - 3600,
         "content": "<h3>Weekend maintenance</h3><p>Nodes in <strong>Tokyo</strong> &amp; Singapore restart on Saturday.&nbsp;"
                    "Expect short drops.</p><table><tr><th>Region</th><th>Window (UTC)</th></tr><tr><td>Tokyo</td><td>02:00-03:00</td></tr>"
                    f"<tr><td>Singapore</td><td>03:00-04:00</td></tr></table><p><img src=\"{base}/assets/notice-banner.png\" alt=\"Map\"></p>"
                    "<p>Details on the <a href=\"https://status.example.com/\">status page</a>.</p>"},
        {"id": 2, "title": "New plans", "show": True, "tags": ["OpenClash", "pinned"], "created_at": int(time.time()) - 5 * 86400,
         "img_url": f"{base}/assets/notice-banner.png",
         "content": "## New plans\n\n| Plan | Traffic | Price |\n|---|---|---|\n| Basic | 100 GB | 9.90 |\n| Pro | 500 GB | 29.90 |\n\n"
                    f"![Plans]({base}/assets/notice-banner.png)\n\n![Old chart]({base}/assets/missing.png)\n\n"
                    "> Prices include tax.\n\n- Faster nodes\n- **More** regions\n"},
        {"id": 3, "title": "For the mobile apps", "show": 1, "tags": ["Android"], "created_at": (int(time.time()) - 9 * 86400) * 1000,
         "content": "Plain text for the other apps: 1 < 2 & 3 > 2."},
        {"id": 4, "title": "Hidden", "show": 0, "tags": ["Pelnox"], "created_at": int(time.time()), "content": "never shown"},
        {"id": 5, "title": None, "show": 1, "tags": None, "content": "A notice without a title or a date."},
    ],
}
# The store: plans in every stock state and both description forms, orders
# in every status, payment methods with and without a handling fee.
now = int(time.time())
# The knowledge base: an HTML guide (headings, a table, an info box, a
# button link, a loaded, a slow and a failing image), a Markdown article and
# plain entries, in both dialects.
guide = ("<div class=\"custom-html-style\"><h2>Install the desktop app</h2>"
         "<p>Download the installer and open it. <strong>Allow</strong> the helper when asked.</p>"
         "<div class=\"info-box\"><p><b>Tip:</b> keep the app running in the tray to stay connected.</p></div>"
         "<h3>Supported systems</h3><table><tr><th>System</th><th>Version</th></tr><tr><td>macOS</td><td>12 or later</td></tr>"
         "<tr><td>Windows</td><td>10 or later</td></tr></table>"
         "<a href=\"https://example.com/download\"><button>Download now</button></a>"
         f"<p><img src=\"{base}/assets/notice-banner.png\" alt=\"The main window\"></p>"
         f"<p><img src=\"{base}/assets/slow-banner.png\" alt=\"Tray menu\"></p>"
         f"<p><img src=\"{base}/assets/missing.png\" alt=\"Settings page\"></p>"
         "<blockquote>Questions? Mail <a href=\"mailto:help@example.com\">help@example.com</a>.</blockquote></div>")
markdown_article = ("## Import your subscription\n\n1. Open **Profiles**\n2. Paste the link\n3. Press `Import`\n\n"
                    "> [!NOTE]\n> The link is on the dashboard of the website.\n\n| Client | Works |\n|---|---|\n| Desktop | yes |\n")
fixture["knowledge"] = {
    "Getting started": [
        {"id": 1, "category": "Getting started", "title": "Install the desktop app", "updated_at": now - 50 * 60, "body": guide},
        {"id": 2, "category": "Getting started", "title": "Import your subscription", "updated_at": now - 5 * 3600,
         "body": markdown_article},
        {"id": 3, "category": "Getting started", "title": "Sign in on a second device", "updated_at": now - 6 * 86400},
    ],
    "Troubleshooting": [
        {"id": 4, "category": "Troubleshooting", "title": "The connection drops every few minutes and reconnects by itself",
         "updated_at": now - 30 * 86400},
        {"id": 5, "category": "Troubleshooting", "title": "Websites load slowly"},
    ],
    "Billing": [],
}
fixture["v1Documents"] = [
    {"id": 1, "title": "Install the desktop app", "tags": ["Getting started"], "show": True, "updated_at": now - 50 * 60, "content": guide},
    {"id": 2, "title": "Import your subscription", "tags": ["Getting started"], "show": True, "updated_at": now - 5 * 3600,
     "content": markdown_article},
    {"id": 4, "title": "The connection drops every few minutes", "tags": ["Troubleshooting"], "show": True, "updated_at": now - 30 * 86400,
     "content": "Restart the app.\nCheck the network.\nPick another node.\nWrite to support."},
]
features = [{"feature": "200 GB traffic every month"}, {"feature": "Up to 3 devices at once"},
            {"feature": "Streaming and gaming lines"}, {"feature": "Dedicated IP address", "support": False}]
fixture["plans"] = [
    {"id": 1, "group_id": 1, "name": "Demo plan", "show": True, "renew": True, "transfer_enable": 200, "month_price": 990,
     "quarter_price": 2700, "half_year_price": 5100, "year_price": 9900, "two_year_price": 18000, "three_year_price": 25000,
     "onetime_price": 30000, "reset_price": 500, "capacity_limit": None, "content": json.dumps(features)},
    {"id": 2, "group_id": 1, "name": "Starter", "show": True, "renew": True, "transfer_enable": 50, "month_price": 500,
     "year_price": 5000, "capacity_limit": 3,
     "content": "<p>Light everyday use with <strong>50 GB</strong> a month.</p><ul><li>2 devices</li><li>Standard lines</li></ul>"
                "<p><a href=\"https://help.dravik.test/starter\">Plan details</a></p>"},
    {"id": 3, "group_id": 1, "name": "Lifetime pass", "show": True, "renew": False, "transfer_enable": 500, "onetime_price": 19900,
     "capacity_limit": 0, "content": json.dumps({"description": "Pay once and keep it", "features": [{"feature": "500 GB in total"},
                                                  {"feature": "No renewals needed"}]})},
]
plan_one = {"id": 1, "name": "Demo plan"}
fixture["orders"] = [
    {"trade_no": "2026121710250001", "plan_id": 1, "period": "month_price", "type": 1, "status": 0, "total_amount": 990,
     "created_at": now - 600, "updated_at": now - 600, "plan": plan_one},
    {"trade_no": "2026112009140002", "plan_id": 1, "period": "year_price", "type": 1, "status": 3, "total_amount": 7900,
     "discount_amount": 2000, "created_at": now - 27 * 86400, "paid_at": now - 27 * 86400 + 120, "updated_at": now - 27 * 86400, "plan": plan_one},
    {"trade_no": "2026111508300003", "plan_id": 2, "period": "month_price", "type": 1, "status": 2, "total_amount": 500,
     "created_at": now - 32 * 86400, "updated_at": now - 32 * 86400, "plan": {"id": 2, "name": "Starter"}},
    {"trade_no": "2026101012000004", "plan_id": 0, "period": "deposit", "type": 9, "status": 1, "total_amount": 10000,
     "created_at": now - 60 * 86400, "paid_at": now - 60 * 86400 + 60, "updated_at": now - 60 * 86400},
    {"trade_no": "2026090111110005", "plan_id": 1, "period": "reset_price", "type": 4, "status": 4, "total_amount": 500,
     "created_at": now - 90 * 86400, "paid_at": now - 90 * 86400 + 30, "updated_at": now - 90 * 86400, "plan": plan_one},
]
fixture["paymentMethods"] = [
    {"id": 1, "name": "Alipay", "payment": "AlipayF2F", "kind": "qr", "handling_fee_percent": "2.5", "handling_fee_fixed": 100},
    {"id": 2, "name": "Card", "payment": "Stripe", "kind": "link"},
]
fixture["coupons"] = [{"code": "SPRING", "name": "Spring sale", "type": 2, "value": 15, "limit_plan_ids": None}]
fixture["subscribes"] = [
    {"id": 1, "name": "Demo plan", "unit_price": 990, "unit_time": "Month", "show": True, "sell": True, "sort": 1, "traffic": total,
     "description": json.dumps(features), "discount": [{"quantity": 3, "discount": 95}, {"quantity": 12, "discount": 80}],
     "replacement": 500},
    {"id": 2, "name": "Weekly pass", "unit_price": 300, "unit_time": "Day", "show": True, "sell": True, "sort": 2,
     "discount": [{"quantity": 7, "discount": 90}]},
]
# In table order (oldest first): the server lists them newest first.
fixture["v1Orders"] = [
    {"order_no": "O2000", "status": 5, "type": 3, "amount": 500, "created_at": (now - 5 * 86400) * 1000,
     "paid_at": (now - 5 * 86400 + 60) * 1000, "updated_at": (now - 5 * 86400) * 1000},
    {"order_no": "O2001", "status": 1, "type": 1, "price": 2100, "amount": 1937, "discount": 210, "fee_amount": 47, "quantity": 7,
     "subscribe_id": 2, "subscribe": fixture["subscribes"][1], "payment_id": 2,
     "created_at": (now - 600) * 1000, "updated_at": (now - 600) * 1000},
]
# As a real install numbers them: the balance is -1, added methods from 1 up
# (here method 1 was removed).
fixture["v1PaymentMethods"] = [
    {"id": -1, "name": "Balance", "platform": "balance", "fee_mode": 0},
    {"id": 2, "name": "Alipay", "platform": "alipay_f2f", "fee_mode": 1, "fee_percent": 2.5},
]
fixture["v1Coupons"] = [{"code": "SPRING", "type": 1, "discount": 15}]
# The withdrawal asks for the whole commission (123.45): panel-sim's default
# cap (100.00) would refuse every withdrawal of the demonstration account.
fixture["v1WithdrawLimit"] = 100000
# The account centre: a commission balance, invite codes, commission
# records and a week of traffic records (both dialects).
fixture["users"][0]["info"].update({"id": 1, "commission_balance": 12345, "commission": 12345, "refer_code": "DEMO2024",
                                    "created_at": (now - 30 * 86400) * 1000})
fixture["inviteCodes"] = [{"id": 1, "code": "DEMO2024", "created_at": now - 30 * 86400},
                          {"id": 2, "code": "SPRING88", "created_at": now - 3 * 86400}]
fixture["commission"] = [{"id": i, "trade_no": f"2024{i:04d}", "order_amount": 990 * i, "get_amount": 99 * i,
                          "created_at": now - i * 86400} for i in range(1, 7)]
fixture["v1Commission"] = [{"id": i, "order_no": f"O3{i:03d}", "order_amount": 990 * i, "amount": 99 * i,
                            "timestamp": (now - i * 86400) * 1000} for i in range(1, 7)]
fixture["trafficLog"] = [{"u": (i + 1) * 37 * 1024 ** 2, "d": (i + 2) * 613 * 1024 ** 2, "record_at": (now // 86400 - i) * 86400,
                          "server_rate": "1.5" if i % 3 == 0 else "1.0"} for i in range(7)]
# Support tickets: one answered by the service (the new-reply dot), one
# waiting, one closed; the user statistics count one pending order and two
# open tickets.
fixture["tickets"] = [
    {"id": 1, "user_id": 1, "subject": "Tokyo nodes are slow in the evening", "level": 2, "status": 0, "reply_status": 1,
     "created_at": now - 2 * 86400, "updated_at": now - 3600,
     "message": [{"id": 1, "ticket_id": 1, "message": "Since Monday the Tokyo nodes drop to 2 Mbit/s between 20:00 and 23:00.",
                  "created_at": now - 2 * 86400, "is_me": True},
                 {"id": 2, "ticket_id": 1, "message": "Thanks for the report. We moved part of the evening traffic to a new line; "
                  "please try Tokyo 02 and tell us how it goes.", "created_at": now - 3600, "is_me": False}]},
    {"id": 2, "user_id": 1, "subject": "Invoice for the yearly plan", "level": 0, "status": 0, "reply_status": 0,
     "created_at": now - 5 * 86400, "updated_at": now - 5 * 86400,
     "message": [{"id": 3, "ticket_id": 2, "message": "Could you send an invoice with my company name?", "created_at": now - 5 * 86400,
                  "is_me": True}]},
    {"id": 3, "user_id": 1, "subject": "Cannot sign in on a second device", "level": 1, "status": 1, "reply_status": 1,
     "created_at": now - 20 * 86400, "updated_at": now - 19 * 86400,
     "message": [{"id": 4, "ticket_id": 3, "message": "The second laptop says the device limit is reached.", "created_at": now - 20 * 86400,
                  "is_me": True},
                 {"id": 5, "ticket_id": 3, "message": "Your plan allows 3 devices; we cleared the old sessions.", "created_at": now - 19 * 86400,
                  "is_me": False}]},
]
fixture["users"][0]["stat"] = [1, 2, 0]
# Banners of the remote configuration (DRAVIK_DEMO_BANNERS=1): one picture,
# one whose picture fails, one that never answers; the daily check-in
# (on unless DRAVIK_DEMO_CHECKIN=0).
import os
# "failed" or "loading" puts that banner first.
banners = os.environ.get("DRAVIK_DEMO_BANNERS")
if banners:
    carousel = [
        {"Carouselimages": f"{base}/assets/notice-banner.png", "Carouseladdress": "https://example.com/offer"},
        {"Carouselimages": f"{base}/assets/missing.png", "Carouseladdress": ""},
        {"Carouselimages": f"{base}/assets/slow-banner.png", "Carouseladdress": "file:///etc/passwd"},
    ]
    first = {"failed": 1, "loading": 2}.get(banners, 0)
    fixture["oss"]["main"]["config"]["Carousel"] = carousel[first:] + carousel[:first]
if os.environ.get("DRAVIK_DEMO_CHECKIN", "1") != "0":
    fixture["oss"]["main"]["config"]["checkIn"] = 1
import os
fixture.update(json.loads(os.environ.get("DRAVIK_DEMO_FIXTURE") or "{}"))
# DRAVIK_DEMO_CHAT: the remote configuration's customer-service address
# ("crisp"), "${base}" standing for panel-sim's address.
chat = os.environ.get("DRAVIK_DEMO_CHAT")
if chat:
    fixture["oss"]["main"]["config"]["crisp"] = chat.replace("${base}", base)
# DRAVIK_DEMO_OSS='{"key": ...}' adds keys to the served remote configuration
# ("{base}" in a text stands for panel-sim's address).
oss_extra = json.loads((os.environ.get("DRAVIK_DEMO_OSS") or "{}").replace("{base}", base))
fixture["oss"]["main"]["config"].update(oss_extra)
json.dump(fixture, open(f"{out}/panel-fixture.json", "w"), ensure_ascii=False, indent=1)
shipped = json.load(open("resources/secrets.json"))
text = json.dumps(shipped)
text = re.sub(r'https?://[^/" ]+', "http://127.0.0.1:9", text)
text = re.sub(r'"[a-z0-9.-]+\.example"', '"127.0.0.1"', text)
settings = json.loads(text)
settings["remoteConfigSources"] = [f"{base}/oss/main"]
settings["ipLookupServices"] = [f"ipCountryCode {base}/ip/demo"]
# The human checks' client scripts: panel-sim's stand-ins.
settings["recaptchaScriptUrl"] = f"{base}/recaptcha/api.js"
settings["turnstileScriptUrl"] = f"{base}/turnstile/v0/api.js"
# The Crisp chat's hosts: panel-sim's stand-ins.
settings["crispChatBase"] = f"{base}/chat/crisp"
settings["crispClientBase"] = f"{base}/chat/crisp-client"
json.dump(settings, open(f"{out}/settings.json", "w"), indent=1)
PY
  "$sim" --fixture "$dir/panel-fixture.json" --http-port "$port" > "$dir/panel-sim.out" 2> "$dir/panel-sim.log" &
  DEMO_PID=$!
  for _ in $(seq 1 100); do
    grep -q '"http"' "$dir/panel-sim.out" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '"http"' "$dir/panel-sim.out" || { echo "panel-sim did not start (see $dir/panel-sim.log)" >&2; return 1; }
  export DRAVIK_SECRETS_FILE=$PWD/$dir/settings.json
  case $dir in /*) export DRAVIK_SECRETS_FILE=$dir/settings.json ;; esac
}

demo_service_stop() {
  if [ -n "${DEMO_PID:-}" ]; then
    kill "$DEMO_PID" 2>/dev/null || true
    wait "$DEMO_PID" 2>/dev/null || true
    DEMO_PID=
  fi
}

# A signed-in user whose subscription carries 10,000 proxies, signed in and
# imported by the app itself against panel-sim (which stays up, DEMO_PID):
# the run folder is DIR/signed-in, the settings file DRAVIK_SECRETS_FILE.
# Needs BIN (the build's bin folder).
large_signed_in_start() {
  local dir=$1
  PANEL_SIM="$BIN/panel-sim"
  demo_service_start "$dir/service" >/dev/null
  python3 - "$dir/service/panel-fixture.json" <<'PY'
import json, sys
path = sys.argv[1]
fixture = json.load(open(path))
names = [f"Node {i:05d}" for i in range(10000)]
body = ("proxies:\n" + "".join(f"  - {{name: \"{n}\", type: http, server: 127.0.0.1, port: 7892}}\n" for n in names)
        + "proxy-groups:\n  - {name: Proxy, type: select, proxies: [" + ", ".join(f"\"{n}\"" for n in names) + ", DIRECT]}\n"
        + "rules:\n  - MATCH,Proxy\n")
fixture["subscriptions"]["demo"]["body"] = body
json.dump(fixture, open(path, "w"))
PY
  # Again with the large profile, on the same port.
  local port=${DEMO_BASE##*:}
  demo_service_stop
  "$PANEL_SIM" --fixture "$dir/service/panel-fixture.json" --http-port "$port" > "$dir/service/panel-sim.out" 2> "$dir/service/panel-sim.log" &
  DEMO_PID=$!
  for _ in $(seq 1 100); do grep -q '"http"' "$dir/service/panel-sim.out" 2>/dev/null && break; sleep 0.1; done
  use_run_dir "$dir/signed-in"
  export DRAVIK_HOST_TOOLS_DIR=${DRAVIK_HOST_TOOLS_DIR:-$PWD/$BIN/../host-standins}
  "$BIN/panel-sign-in" "$DEMO_EMAIL" "$DEMO_PASSWORD" > "$dir/sign-in.log" 2>&1 || { cat "$dir/sign-in.log" >&2; return 1; }
  set_setting appSettingProps.autoCheckUpdate false
  # The first start fetches the subscription and imports its profile.
  QT_QPA_PLATFORM=offscreen DRAVIK_SCREENSHOT_DELAY_MS=20000 "$BIN/Dravik" --screenshot="$dir/warm-up.png" > "$dir/warm-up.log" 2>&1 || true
}

# ---- helpers of the picture scripts ----

# A fresh data folder for one run of the app (settings, database, caches,
# host stand-ins' state), then use_run_dir_keep.
use_run_dir() {
  local dir=$1
  rm -rf "$dir"
  for sub in support cache tmp downloads; do mkdir -p "$dir/$sub"; done
  use_run_dir_keep "$dir"
}

# Points the app's folders at an existing data folder.
use_run_dir_keep() {
  local dir=$1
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

# POSTs a switch to panel-sim ("/_sim/override" with a JSON body, "/_sim/clear").
sim_switch() {
  local body='{}'
  [ $# -ge 2 ] && body=$2
  python3 - "$DEMO_BASE$1" "$body" <<'PY'
import sys, urllib.request
urllib.request.urlopen(urllib.request.Request(sys.argv[1], data=sys.argv[2].encode(), method="POST",
                                              headers={"Content-Type": "application/json"})).read()
PY
}
