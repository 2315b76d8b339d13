#!/usr/bin/env bash
# Builds everything into dist/: the two 32-bit Windows plug-ins (TOBEK.SPI, MERAN.SPI), the two
# 64-bit ones (x64/TOBEK.SPH, x64/MERAN.SPH), the native shared libraries (libtobek.so,
# libmeran.so), libkvr (libkvr.so.1, libkvr.a, kvr.h, kvr.pc), the kvr tool, the Debian package
# of the tool, libkvr and the desktop integrations (deb/kvr_<version>_<architecture>.deb), the
# Python package's wheel (python/, scripts/build_python.sh) and the viewer page (web/), each from
# its own build tree (scripts/build_trees.sh); then runs the demonstration: a pack written by our
# own code (dist/demo/demo-pack.kvr), shown, converted to PNG files and drawn as a contact sheet
# by dist/kvr.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/build_trees.sh
ensure_packages "${KVR_BUILD_PACKAGES[@]}"

install_tree native
scripts/build_deb.sh
scripts/build_python.sh
install_tree win32
install_tree win64
scripts/build_web.sh

echo
echo "Built into dist/:"
ls -l dist/ dist/x64/
echo
scripts/check_dll_exports.sh

echo
echo "== The demonstration: a pack drawn by tools/demo/make_demo_pack, opened by dist/kvr"
rm -rf dist/demo
mkdir -p dist/demo
show() { echo; echo "\$ $*"; "$@"; }
show build/native/tools/demo/make_demo_pack dist/demo/demo-pack.kvr
show dist/kvr info dist/demo/demo-pack.kvr
show dist/kvr list dist/demo/demo-pack.kvr
show dist/kvr convert dist/demo/demo-pack.kvr -o dist/demo
show dist/kvr sheet dist/demo/demo-pack.kvr -o dist/demo/sheet.png
show ls dist/demo dist/demo/demo-pack
