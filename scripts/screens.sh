#!/usr/bin/env bash
# Saves pictures of the pages as PNG files: every page in light and dark at
# the three layout widths (500: mobile, 700: laptop, 1000: desktop).
#
#   scripts/screens.sh [OUT_DIR] [PAGE...]      (default: build/screens, home, every kit page and the dashboard states)
#
# The app's own pages (home, login, a page label) come from the app
# (build/bin/Dravik); the kit's pieces, the shell's overlays, the dashboard
# over demonstration cells and the sign-in page over a scripted panel from
# the view gallery (build/bin/view-gallery). Runs them offscreen with the
# software renderer and reduced motion, so pictures are the same from run to
# run. LANG_NAME=zh_CN shows the Chinese texts (the CJK fonts come with
# scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screens}
shift || true
pages=("$@")
default_pages=(home gallery gallery-states)
# The shell's overlays: the toast column and the update dialogs.
default_pages+=(toasts updates)
# The kit's navigator pages: page scaffold, settings rows, a dialog, a sheet
# (a bottom sheet at 500, a side sheet at 700 and 1000).
default_pages+=(scaffold settings dialog sheet)
# The dashboard over demonstration cells: signed out, signed in, connected,
# and the feature sheet; the subscription card (loading, failed, normal,
# expiring soon, expired, without plan), the campus and proxy selector cards.
default_pages+=(dashboard-signed-out dashboard-signed-in dashboard-connected dashboard-features dashboard-cards)
# The sign-in page over a scripted panel: plain, with the banner and the
# retry chip, the banner's detail dialog, the captcha row, the Turnstile
# dialog and the toolbar's two menus.
default_pages+=(login-plain login-banner login-detail login-captcha login-turnstile login-language-menu login-theme-menu)
# The password reset page over the sign-in page and the change password page
# (a side sheet at 700 and 1000, a pushed page at 500).
default_pages+=(login-reset-password login-change-password)
[ ${#pages[@]} -eq 0 ] && pages=("${default_pages[@]}")
app=${APP:-build/bin/Dravik}
gallery=${GALLERY:-build/bin/view-gallery}
[ -x "$app" ] || { echo "No app at $app: build first (scripts/build.sh)" >&2; exit 1; }
[ -x "$gallery" ] || { echo "No view gallery at $gallery: build first (scripts/build.sh)" >&2; exit 1; }
mkdir -p "$out"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}
# The captcha dialog's web view: no sandbox (root, containers), no GPU.
export QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:---no-sandbox --disable-gpu}
lang_args=()
[ -n "${LANG_NAME:-}" ] && lang_args=(--lang="$LANG_NAME")
for page in "${pages[@]}"; do
  case $page in
    gallery*|toasts|updates|scaffold|settings|dialog|sheet|dashboard-*|login-*) program=$gallery ;;
    *) program=$app ;;
  esac
  for theme in light dark; do
    for width in 500 700 1000; do
      file="$out/${page}-${theme}-${width}${LANG_NAME:+-$LANG_NAME}.png"
      "$program" --page="$page" --theme="$theme" --width="$width" --reduced-motion "${lang_args[@]}" \
        --screenshot="$file" 2> >(grep -v "^qt.qpa" >&2)
      echo "$file"
    done
  done
done

# ---- the real app ----
# Pictures of the app a user starts, against the service played by
# tools/panel-sim (signed out, signed in, connected, error states): see
# scripts/app-screens.sh. APP_SCREENS=0 leaves them out.
if [ "${APP_SCREENS:-1}" != 0 ] && [ $# -eq 0 ]; then
  scripts/app-screens.sh "$out"
fi
# ---- end of the real app ----
