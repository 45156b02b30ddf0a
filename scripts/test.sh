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
# fuzz FUZZER: a bounded run in a corpus of its own (seeded from fuzz/corpus);
# what it found, if anything, is shown.
fuzz() {
  local name corpus seeds=()
  name=$(basename "$1")
  corpus=$(mktemp -d)
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  if "$1" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" "${seeds[@]}" 2>"$corpus.log"; then
    echo "== fuzz: $name for ${fuzz_seconds}s: nothing found"
    rm -rf "$corpus" "$corpus.log"
    return 0
  fi
  echo "== fuzz: $name for ${fuzz_seconds}s: FAILED"
  tail -50 "$corpus.log"
  return 1
}
# The targets run side by side, one per core; every run takes the same time,
# so the oldest is the one to wait for.
shopt -s nullglob
fuzz_failed=0
running=()
for fuzzer in "$out"/fuzz/bin/fuzz_*; do
  fuzz "$fuzzer" &
  running+=("$!")
  if [ "${#running[@]}" -ge "$(nproc)" ]; then
    wait "${running[0]}" || fuzz_failed=1
    running=("${running[@]:1}")
  fi
done
for pid in "${running[@]}"; do wait "$pid" || fuzz_failed=1; done
[ "$fuzz_failed" = 0 ] || exit 1
echo "tests: $passed passed, $failed failed"
