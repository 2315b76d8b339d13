#!/usr/bin/env bash
# Runs every test:
#   1. the native unit tests, the failure sweep, load and soak under ASan + UBSan;
#   2. the load tests again under ThreadSanitizer;
#   3. the real DLLs driven by a Win32 test host under Wine, and the DLLs' export tables;
#   4. each fuzz target over its seed corpus and then for a bounded time (KVR_FUZZ_SECONDS, 20).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${KVR_TEST_PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
started=$(date +%s)
stage() { echo; echo "== $1 ($(( $(date +%s) - started ))s in)"; }

stage "the logic stays off the platform"
scripts/check_logic_is_hermetic.sh

stage "native tests under ASan + UBSan"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON -DKVR_BENCH=ON
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

stage "load tests under ThreadSanitizer"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_TSAN=ON
tsan_targets=(meran_hardening_tests)
[ -f tests/hardening/tobek_load_test.cpp ] && tsan_targets+=(tobek_hardening_tests)
cmake --build build/tsan -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build/tsan --output-on-failure --no-tests=error -R 'Load\.'

stage "the DLLs under Wine"
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKVR_DIST=ON -DKVR_TESTS=ON -DKVR_BENCH=ON
cmake --build build/win32 -j "$jobs"
scripts/check_dll_exports.sh
ctest --test-dir build/win32 --output-on-failure

stage "fuzz targets"
scripts/fuzz.sh "${KVR_FUZZ_SECONDS:-20}"

stage "all tests passed"
