#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them; extra arguments go to each benchmark
# program (for instance --benchmark_filter=DC).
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
