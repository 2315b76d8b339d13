#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them: the native Google Benchmark programs
# (extra arguments go to each of them, for instance --benchmark_filter=DC), then the Wine
# benchmark host against the real dist/TOBEK.SPI (KVR_BENCH_WINE=0 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/build_trees.sh
ensure_packages "${KVR_TEST_PACKAGES[@]}"
build_tree bench
for program in build/bench/bench/*_bench; do
  echo "== $program"
  "$program" --benchmark_color=false "$@"
done

[ "${KVR_BENCH_WINE:-1}" = 0 ] && exit 0
install_tree win32
scratch=build/win32/bench-scratch
mkdir -p "$scratch"
echo "== build/win32/bench/wine/tobek_wine_bench.exe under Wine"
WINEPREFIX="$PWD/build/win32/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
  KVR_SCRATCH="Z:$(cd "$scratch" && pwd -P | tr / '\\')" \
  wine build/win32/bench/wine/tobek_wine_bench.exe "$(pwd -P)/dist/TOBEK.SPI"
