#!/usr/bin/env bash
# Runs every test: the native unit tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the real DLLs in a Win32 test host under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${KVR_TEST_PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)

echo "== the logic stays off the platform"
scripts/check_logic_is_hermetic.sh

echo "== native tests under ASan + UBSan"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON -DKVR_BENCH=ON
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== the DLLs under Wine"
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKVR_DIST=ON -DKVR_TESTS=ON
cmake --build build/win32 -j "$jobs"
scripts/check_dll_exports.sh
ctest --test-dir build/win32 --output-on-failure

echo "All tests passed."
