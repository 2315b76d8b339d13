#!/usr/bin/env bash
# Runs every test:
#   1. the native unit tests, the failure sweep, load and soak, and the kvr tool's end-to-end
#      tests (the tool itself built with the sanitizers too) under ASan + UBSan;
#   2. the load tests, and kvr's parallel jobs (convert, encode, pack) and progress bar, under
#      ThreadSanitizer; kvr under limits on its address space, built without sanitizers;
#   3. the real DLLs, 32-bit and 64-bit, driven by a Windows test host of each width under Wine
#      through their ANSI and wide exports, and the DLLs' export tables;
#   4. the viewer page in Chromium against the native plug-ins' answers, and its grid time;
#   5. each fuzz target over its seed corpus and then for a bounded time (KVR_FUZZ_SECONDS, 20).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${KVR_TEST_PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
started=$(date +%s)
stage() { echo; echo "== $1 ($(( $(date +%s) - started ))s in)"; }

stage "the logic stays off the platform, the kvr tool off the plug-ins' insides"
scripts/check_logic_is_hermetic.sh
scripts/check_tool_uses_only_the_boundary.sh

stage "native tests under ASan + UBSan"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON -DKVR_BENCH=ON
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

stage "load tests and kvr's parallel jobs under ThreadSanitizer"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_TSAN=ON
tsan_targets=(meran_hardening_tests kvr_tool_tests)
[ -f tests/hardening/tobek_load_test.cpp ] && tsan_targets+=(tobek_hardening_tests)
cmake --build build/tsan -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build/tsan --output-on-failure --no-tests=error \
  -R 'Load\.|Convert\.EightJobs|Encode\.EightJobs|^Pack\.|Progress\.'

stage "kvr under limits on its memory, built without sanitizers"
# The sanitizers reserve terabytes of address space, so no limit on it can be set under them.
cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/plain -j "$jobs" --target kvr_tool_tests
ctest --test-dir build/plain --output-on-failure --no-tests=error -R '^Memory\.'

stage "the DLLs under Wine, 32-bit and 64-bit"
# The 64-bit host holds its answers to those the 32-bit host writes, so the 32-bit one runs first.
answers=build/host-answers.txt
rm -f "$answers"
for width in win32:i686 win64:x86_64; do
  cmake -S . -B "build/${width%%:*}" -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-${width#*:}.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DKVR_DIST=ON -DKVR_TESTS=ON -DKVR_HOST_ANSWERS="$PWD/$answers" -DKVR_BENCH=ON
  cmake --build "build/${width%%:*}" -j "$jobs"
done
scripts/check_dll_exports.sh
ctest --test-dir build/win32 --output-on-failure
ctest --test-dir build/win64 --output-on-failure

stage "the viewer page in Chromium"
scripts/test_web.sh

stage "fuzz targets"
scripts/fuzz.sh "${KVR_FUZZ_SECONDS:-20}"

stage "all tests passed"
