#!/usr/bin/env bash
# Saves a screenshot of the viewer page showing a pack: scripts/web_screenshot.sh PACK [OUT.png]
# (web/screenshot.png, the README's, when OUT is not given).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: scripts/web_screenshot.sh PACK [OUT.png]" >&2; exit 2; }
pack=$(realpath "$1")
out=$(realpath -m "${2:-$(dirname "$0")/../web/screenshot.png}")
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${KVR_WEB_BUILD_PACKAGES[@]}" chromium
scripts/build_web.sh > /dev/null
ensure_npm_packages dev
node web/tools/screenshot.mjs "$pack" "$out"
