#!/usr/bin/env bash
# Tests the viewer page in Debian's Chromium, headless, driven by puppeteer-core: builds
# dist/web and checks that its WebAssembly carries no test hooks, writes the fixtures and the
# native libraries' answers for them with the native test build (build/asan), runs the browser
# tests against the page served from 127.0.0.1 and opened from disk, and prints the 1,000-entry
# grid time (a benchmark figure, not a test). The 50,000-entry pack's frames, long tasks and
# memory are in build/web-test/big-pack.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${KVR_TEST_PACKAGES[@]}"
scripts/build_web.sh
scripts/check_shipped.sh web
ensure_npm_packages dev

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON -DKVR_BENCH=ON > /dev/null
cmake --build build/asan -j "$jobs" --target write_web_fixtures
export KVR_WEB_FIXTURES="$PWD/build/web-test/fixtures" KVR_WEB_PAGE="$PWD/dist/web"
rm -rf "$KVR_WEB_FIXTURES"
mkdir -p "$KVR_WEB_FIXTURES"
build/asan/tests/web/write_web_fixtures "$KVR_WEB_FIXTURES"

for test in thumbnail api road viewer files quality big_pack; do
  echo "-- tests/web/$test.test.mjs"
  node "tests/web/$test.test.mjs"
done
echo "-- tests/web/grid_time.mjs"
node tests/web/grid_time.mjs
