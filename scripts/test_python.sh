#!/usr/bin/env bash
# Tests the Python package as a user gets it: builds libkvr and the kvr tool into dist/ (the
# native tree), the wheel (scripts/build_python.sh), installs the wheel into a fresh virtual
# environment of Debian's interpreter (which sees Debian's pytest, Pillow and NumPy) with no
# package index, writes the browser tests' fixtures with the native plug-ins' answers
# (write_web_fixtures, from the native test tree), and runs pytest there, from the package's
# folder, where `import kvr` finds nothing (its modules are in src/) but the installed package.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/build_trees.sh
ensure_packages "${KVR_TEST_PACKAGES[@]}"

install_tree native
build_tree asan write_web_fixtures
scripts/build_python.sh

venv=build/python/venv
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/python" -m pip install --no-index --no-deps --no-cache-dir --quiet dist/python/kvr-*.whl

fixtures=build/python/fixtures
rm -rf "$fixtures" build/python/scratch
mkdir -p "$fixtures"
build/asan/tests/web/write_web_fixtures "$fixtures"

root=$PWD
export KVR_PYTHON_FIXTURES="$root/$fixtures" KVR_DIST="$root/dist" KVR_README="$root/README.md"
# Nothing is written into the source tree: no bytecode, no pytest cache; scratch files go to the
# build tree.
export PYTHONDONTWRITEBYTECODE=1
cd integrations/python
"$root/$venv/bin/python" -m pytest -p no:cacheprovider --basetemp="$root/build/python/scratch" tests
