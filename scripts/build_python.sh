#!/usr/bin/env bash
# Builds the Python package kvr (integrations/python) into a wheel in dist/python/ that carries
# dist/libkvr.so.1, as `cmake --install` of the native tree put it there. Debian's interpreter,
# setuptools and wheel build it, with no package index: the package is staged in build/python/
# with the library beside its modules, and built there, so that the source folder stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
stage=build/python/package
rm -rf "$stage" dist/python
mkdir -p "$stage" dist/python
cp -r integrations/python/pyproject.toml integrations/python/setup.py integrations/python/src "$stage/"
cp -L dist/libkvr.so.1 "$stage/src/kvr/libkvr.so.1"
/usr/bin/python3 -m pip wheel --no-build-isolation --no-deps --no-index --no-cache-dir \
  --quiet --wheel-dir dist/python "$stage"
echo "dist/python/: $(cd dist/python && ls)"
