#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them: the native Google Benchmark programs
# (extra arguments go to each of them, for instance --benchmark_filter=DC), then the Wine
# benchmark host against the real dist/TOBEK.SPI (KVR_BENCH_WINE=0 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
ensure_packages "${KVR_TEST_PACKAGES[@]}"
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKVR_BENCH=ON -DKVR_TESTS=OFF
cmake --build build/bench -j "$jobs"
for program in build/bench/bench/*_bench; do
  echo "== $program"
  "$program" --benchmark_color=false "$@"
done

[ "${KVR_BENCH_WINE:-1}" = 0 ] && exit 0
cmake -S . -B build/bench-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
      -DCMAKE_BUILD_TYPE=Release -DKVR_DIST=ON -DKVR_TESTS=ON -DKVR_BENCH=ON
cmake --build build/bench-win32 -j "$jobs"
scratch=build/bench-win32/bench-scratch
mkdir -p "$scratch"
echo "== build/bench-win32/bench/wine/tobek_wine_bench.exe under Wine"
WINEPREFIX="$PWD/build/bench-win32/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
  KVR_SCRATCH="Z:$(cd "$scratch" && pwd -P | tr / '\\')" \
  wine build/bench-win32/bench/wine/tobek_wine_bench.exe "$(pwd -P)/dist/TOBEK.SPI"
