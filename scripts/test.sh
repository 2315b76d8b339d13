#!/usr/bin/env bash
# Runs every test, each stage in its own build tree (scripts/build_trees.sh):
#   1. the native unit tests, the failure sweep, load and soak, libkvr's tests, the kvr tool's
#      end-to-end tests, and the GIMP plug-in inside GIMP (the tool and the plug-in built with
#      the sanitizers too) under ASan + UBSan;
#   2. the load tests, and kvr's parallel jobs (convert, encode, pack) and progress bar, under
#      ThreadSanitizer;
#   3. the shipped native libraries, installed into dist/: no test instrumentation in them,
#      libkvr's exports, and the C example built with pkg-config against the installed files;
#      then the Python package: its wheel installed into a fresh virtual environment, and pytest;
#   4. kvr under limits on its address space, built without sanitizers;
#   5. the desktop integrations in their host programs (GdkPixbuf, Qt 5 and Qt 6, gio, the
#      thumbnailers), and the Debian package built, installed, used (Eye of GNOME under Xvfb
#      among its users) and removed;
#   6. the real DLLs, 32-bit and 64-bit, driven by a Windows test host of each width under Wine
#      through their ANSI and wide exports (and under a Japanese code page), and the DLLs'
#      export tables and code;
#   7. the viewer page: no test instrumentation in its WebAssembly, and in Chromium against the
#      native libraries' answers, and its grid time;
#   8. each fuzz target over its seed corpus and then for a bounded time (KVR_FUZZ_SECONDS, 20).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/build_trees.sh
ensure_packages "${KVR_TEST_PACKAGES[@]}"

started=$(date +%s)
stage() { echo; echo "== $1 ($(( $(date +%s) - started ))s in)"; }

stage "native tests under ASan + UBSan"
build_tree asan
ctest --test-dir build/asan --output-on-failure -j "$KVR_JOBS"

stage "load tests and kvr's parallel jobs under ThreadSanitizer"
tsan_targets=(meran_hardening_tests kvr_tool_tests libkvr_tests)
[ -f tests/hardening/tobek_load_test.cpp ] && tsan_targets+=(tobek_hardening_tests)
build_tree tsan "${tsan_targets[@]}"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build/tsan --output-on-failure --no-tests=error \
  -R 'Load\.|LibkvrThreads\.|Convert\.EightJobs|Encode\.EightJobs|^Pack\.|Progress\.'

stage "the shipped native libraries in dist/"
install_tree native
scripts/check_shipped.sh native

stage "the Python package in a fresh virtual environment"
scripts/test_python.sh

stage "kvr under limits on its memory, built without sanitizers"
# The sanitizers reserve terabytes of address space, so no limit on it can be set under them.
build_tree plain kvr_tool_tests
ctest --test-dir build/plain --output-on-failure --no-tests=error -R '^Memory\.'

stage "the desktop integrations in their host programs, and the Debian package installed"
build_tree deb
ctest --test-dir build/deb --output-on-failure
if [ "$(id -u)" = 0 ]; then
  scripts/test_deb.sh
else
  echo "skipped: the Debian package is installed and removed only by root (scripts/test_deb.sh)"
fi

stage "the DLLs under Wine, 32-bit and 64-bit"
# The 64-bit host holds its answers to those the 32-bit host writes, so the 32-bit one runs first.
rm -f build/host-answers.txt
install_tree win32
install_tree win64
scripts/check_dll_exports.sh
ctest --test-dir build/win32 --output-on-failure
ctest --test-dir build/win64 --output-on-failure

stage "the viewer page in Chromium"
scripts/test_web.sh

stage "fuzz targets"
scripts/fuzz.sh "${KVR_FUZZ_SECONDS:-20}"

stage "all tests passed"
