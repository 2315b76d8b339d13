#!/usr/bin/env bash
# Builds the viewer page into dist/web: each plug-in's exports and the portable platform layer
# compiled to WebAssembly with emscripten (through CMake, from the plug-ins' own targets), then
# assembled with the page's files and the ZIP library from npm.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${KVR_WEB_BUILD_PACKAGES[@]}"
ensure_npm_packages

# emscripten's JavaScript optimiser finds Debian's acorn only here.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
jobs=$(nproc 2>/dev/null || echo 2)
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DKVR_DIST=ON -DKVR_TESTS=OFF
cmake --build build/web -j "$jobs"
