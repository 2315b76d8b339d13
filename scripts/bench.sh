#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them: the native Google Benchmark programs
# (extra arguments go to each of them, for instance --benchmark_filter=DC), then the Wine
# benchmark hosts against the real DLLs: Tobek's listings against dist/TOBEK.SPI, Meran's
# GetPicture against dist/MERAN.SPI and dist/x64/MERAN.SPH (KVR_BENCH_WINE=0 leaves them out).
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
install_tree win64
# wine_bench TREE PROGRAM DLL: runs the tree's benchmark host under Wine in the tree's prefix.
wine_bench() {
  local tree=$1 program=$2 dll=$3 scratch=build/$1/bench-scratch
  mkdir -p "$scratch"
  echo "== build/$tree/bench/wine/$program.exe under Wine"
  WINEPREFIX="$PWD/build/$tree/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
    KVR_SCRATCH="Z:$(cd "$scratch" && pwd -P | tr / '\\')" \
    wine "build/$tree/bench/wine/$program.exe" "$dll"
}
wine_bench win32 tobek_wine_bench "$(pwd -P)/dist/TOBEK.SPI"
wine_bench win32 meran_wine_bench "$(pwd -P)/dist/MERAN.SPI"
wine_bench win64 meran_wine_bench "$(pwd -P)/dist/x64/MERAN.SPH"
