#!/usr/bin/env bash
# Sets up the machine, checks the formatting of the sources, then builds and
# runs every test: a normal build, an AddressSanitizer/UndefinedBehaviorSanitizer
# build (and its installed program used from start to exit), a ThreadSanitizer
# build, and a bounded libFuzzer run of every fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${MELVANE_BUILD_ROOT:-$root/build}
fuzz_seconds=${MELVANE_FUZZ_SECONDS:-20}

bash "$root/scripts/setup.sh"
bash "$root/scripts/check_format.sh"
python3 "$root/scripts/check_sources.py"

passed=0
failed=0
run_ctest() {
  echo "== tests: $1"
  local log
  log=$(mktemp)
  local status=0
  ctest --test-dir "$1" --output-on-failure -j "$(nproc)" --timeout 300 | tee "$log" || status=$?
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  rm -f "$log"
  if [[ $summary =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  if [ "$status" -ne 0 ]; then
    echo "tests: $passed passed, $failed failed"
    exit "$status"
  fi
}

bash "$root/scripts/build.sh" "$out/release" -DCMAKE_BUILD_TYPE=Release -DMELVANE_WERROR=ON
run_ctest "$out/release"
echo "== benchmarks"
BUILD_DIR="$out/release" bash "$root/scripts/bench.sh"

bash "$root/scripts/build.sh" "$out/asan" -DCMAKE_BUILD_TYPE=Debug -DMELVANE_BENCH=OFF \
  "-DMELVANE_SANITIZE=address;undefined"
ASAN_OPTIONS=detect_leaks=1 run_ctest "$out/asan"
echo "== sanitizers: the installed program opens, saves and quits"
timeout 600 bash "$root/tests/authoring/run_with_display.sh" \
  bash "$root/tests/authoring/e2e/program_under_sanitizers.sh" "$out/asan"

bash "$root/scripts/build.sh" "$out/tsan" -DCMAKE_BUILD_TYPE=Debug -DMELVANE_BENCH=OFF \
  -DMELVANE_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1 run_ctest "$out/tsan"

CC=clang CXX=clang++ bash "$root/scripts/build.sh" "$out/fuzz" -DCMAKE_BUILD_TYPE=Debug \
  -DMELVANE_FUZZ=ON -DMELVANE_TESTS=OFF -DMELVANE_BENCH=OFF
shopt -s nullglob
for fuzzer in "$out"/fuzz/bin/fuzz_*; do
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  echo "== fuzz: $name for ${fuzz_seconds}s"
  "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" "${seeds[@]}" 2>"$corpus.log" || { tail -50 "$corpus.log"; exit 1; }
  rm -rf "$corpus" "$corpus.log"
done
echo "tests: $passed passed, $failed failed"
