#!/usr/bin/env bash
# Builds the viewer page into dist/web: libkvr's reading half compiled to WebAssembly with
# emscripten (through CMake, from libkvr's own sources, in build/web), then assembled with the
# page's files and the ZIP library from npm, and installed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/build_trees.sh
ensure_packages "${KVR_WEB_BUILD_PACKAGES[@]}"
ensure_npm_packages

install_tree web
