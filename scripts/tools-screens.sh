#!/usr/bin/env bash
# Pictures of the tools page and the settings pages it opens, reached in the
# real app as a user reaches them (the side bar's settings button, then the
# rows), signed in against tools/panel-sim:
#
#   scripts/tools-screens.sh [OUT_DIR] [SCENE...]
#
# Each scene in light and dark at 500, 700 and 1000 wide (the side bar needs
# a wide window: narrower pictures are taken after the window shrank).
# WIDTHS="..." and THEMES="..." narrow it; LANG_NAME=zh_CN for Chinese.
set -euo pipefail
cd "$(dirname "$0")/.."
# The demonstration service's daily check-in pops up over the dashboard: off
# here unless a state asks for it.
export DRAVIK_DEMO_CHECKIN=${DRAVIK_DEMO_CHECKIN:-0}
out=${1:-build/screens}
shift || true
scenes=("$@")
all=(tools theme theme-marking palette application advanced added-rules added-rules-selecting rule-dialog connections)
[ ${#scenes[@]} -eq 0 ] && scenes=("${all[@]}")
widths=(${WIDTHS:-500 700 1000})
themes=(${THEMES:-light dark})
app=${APP:-build/bin/Dravik}
signin=${SIGN_IN:-build/bin/panel-sign-in}
[ -x "$app" ] || { echo "No app at $app: build first (scripts/build.sh)" >&2; exit 1; }
mkdir -p "$out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}
export DRAVIK_HOST_TOOLS_DIR=${DRAVIK_HOST_TOOLS_DIR:-$PWD/build/host-standins}
. scripts/demo-service.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/dravik-tools-screens.XXXXXX")
trap 'demo_service_stop; rm -rf "$work"' EXIT
lang_args=()
[ -n "${LANG_NAME:-}" ] && lang_args=(--lang="$LANG_NAME")

use_run_dir "$work/run"

demo_service_start "$work/service"
"$signin" "$DEMO_EMAIL" "$DEMO_PASSWORD" > "$work/sign-in.log" 2>&1 || { cat "$work/sign-in.log" >&2; exit 1; }
set_setting appSettingProps.autoCheckUpdate false
DRAVIK_SCREENSHOT_DELAY_MS=8000 "$app" --reduced-motion --screenshot="$work/warm-up.png" > "$work/warm-up.log" 2>&1 || true

# Three added rules, one of them with a proxy name as target, entered through
# the rule dialog, then the target of the last one changed in the file as
# an earlier version could have stored it.
add_rule() { echo "tap:addButton,tap:contentField,key:$1,tap:confirmButton"; }
open_rules="tap:settingsButton,tap:advancedConfigRow,tap:addedRulesRow"
DRAVIK_SCREENSHOT_DELAY_MS=4000 "$app" --reduced-motion --screenshot="$work/rules.png" \
  --steps="$open_rules,$(add_rule example.com),$(add_rule ads.example.net),$(add_rule tracker.example.org)" \
  > "$work/rules.log" 2>&1 || true
python3 - "$DRAVIK_SUPPORT_DIR/database.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
cols = [r[1] for r in db.execute("PRAGMA table_info(rules)")]
target = next(c for c in cols if c.lower().replace("_", "") == "ruletarget")
content = next(c for c in cols if c.lower() == "content")
db.execute(f"UPDATE rules SET {target} = 'HK 01' WHERE {content} = 'ads.example.net'")
db.execute(f"UPDATE rules SET {target} = 'REJECT' WHERE {content} = 'tracker.example.org'")
db.commit()
PY

steps_of() {
  case $1 in
    tools) echo "tap:settingsButton" ;;
    theme) echo "tap:settingsButton,tap:themeRow" ;;
    theme-marking) echo "tap:settingsButton,tap:themeRow,hold:tile3" ;;
    palette) echo "tap:settingsButton,tap:themeRow,tap:addTile,tap:tone70" ;;
    application) echo "tap:settingsButton,tap:applicationRow" ;;
    advanced) echo "tap:settingsButton,tap:advancedConfigRow" ;;
    added-rules) echo "$open_rules" ;;
    added-rules-selecting) echo "$open_rules,tap:roundCheck" ;;
    rule-dialog) echo "$open_rules,tap:addButton,tap:typeButton,tap:option6" ;;
    connections) echo "tap:settingsButton,tap:more_connections" ;;
    *) echo "unknown scene: $1" >&2; exit 2 ;;
  esac
}

for scene in "${scenes[@]}"; do
  steps=$(steps_of "$scene")
  for theme in "${themes[@]}"; do
    for width in "${widths[@]}"; do
      file="$out/tools-${scene}-${theme}-${width}${LANG_NAME:+-$LANG_NAME}.png"
      extra=""
      [ "$width" -lt 1000 ] && extra=",size:$width"
      DRAVIK_SCREENSHOT_DELAY_MS=4000 "$app" --theme="$theme" --width=1000 --reduced-motion "${lang_args[@]}" \
        --steps="$steps$extra" --screenshot="$file" > "$work/$scene.log" 2>&1 \
        || { echo "app failed for $file" >&2; cat "$work/$scene.log" >&2; }
      echo "$file"
    done
  done
done
