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
import json, re, sys, time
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
    "oss": {"main": {"form": "aes", "config": {"hosts": [base], "type": dialect, "SubscribeUa": "Dravik"}}},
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
import os
fixture.update(json.loads(os.environ.get("DRAVIK_DEMO_FIXTURE") or "{}"))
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
