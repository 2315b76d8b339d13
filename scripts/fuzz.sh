#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, replays each one's seed corpus, then fuzzes each for a
# bounded time. Any finding fails the run; the input that broke it is left in build/fuzz/findings.
#   scripts/fuzz.sh [seconds per target, default 20] [target name ...]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/build_trees.sh
ensure_packages "${KVR_TEST_PACKAGES[@]}"
seconds=${1:-20}
shift || true

build_tree fuzz fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in build/fuzz/tests/fuzz/fuzz_*; do targets+=("$(basename "$program" | sed 's/^fuzz_//')"); done
fi

rm -rf build/fuzz/findings
mkdir -p build/fuzz/findings
for target in "${targets[@]}"; do
  program=build/fuzz/tests/fuzz/fuzz_$target
  seeds=(tests/fuzz/corpus/$target)
  # The GdkPixbuf loader is a layer over libkvr's probe, pack and decode: their seeds are its.
  if [ "$target" = pixbuf_loader ]; then seeds=(tests/fuzz/corpus/libkvr_decode tests/fuzz/corpus/libkvr_pack); fi
  work=build/fuzz/work/$target
  log=build/fuzz/$target.log
  mkdir -p "$work"
  echo "== $target: replaying $(find "${seeds[@]}" -type f | wc -l) seeds, then fuzzing for ${seconds}s"
  status=0
  "$program" -runs=0 "${seeds[@]}" >"$log" 2>&1 || status=$?
  if [ $status = 0 ]; then
    "$program" "$work" "${seeds[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build/fuzz/findings/"$target"- -print_final_stats=1 >>"$log" 2>&1 || status=$?
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::peak_rss' "$log" | tail -n 3 || true
  if [ $status != 0 ]; then
    grep -E 'ERROR|SUMMARY|invariant broken|Test unit written' "$log" >&2 || tail -n 30 "$log" >&2
    echo "FAIL: $target (see $log and build/fuzz/findings)" >&2
    exit 1
  fi
done
echo "Fuzzing found nothing."
