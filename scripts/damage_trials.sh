#!/usr/bin/env bash
# damage_trials.sh SEED COUNT [BUILD_DIR]: runs COUNT damaged collections of
# SEED through the document in one shard per core, prints every fault and
# undecided line and the summary of all shards by kind of damage and by
# rule. Exits 1 when a mutant broke a rule; undecided lines break none.
# BUILD_DIR defaults to build/release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seed=${1:?usage: damage_trials.sh SEED COUNT [BUILD_DIR]}
count=${2:?usage: damage_trials.sh SEED COUNT [BUILD_DIR]}
build=$(cd "${3:-$root/build/release}" && pwd)
shards=$(nproc)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((shard = 0; shard < shards; ++shard)); do
  (
    status=0
    cd "$build/tests/damage"
    "$build/bin/dls_damage_trials" --seed "$seed" --count "$count" --shard "$shard/$shards" \
      >"$out/$shard.txt" 2>&1 || status=$?
    echo "$status" >"$out/$shard.status"
  ) &
done
wait
cat "$out"/*.txt | grep -v -e '^SUMMARY' -e '^KIND' -e '^RULE' || true
cat "$out"/*.txt | awk '
  /^SUMMARY/ { run += $6; broken += $9; undecided += $11 }
  /^KIND/ { kindRun[$2] += $3; kindBroken[$2] += $4; kindUndecided[$2] += $5 }
  /^RULE/ { rule[$2] += $3 }
  END {
    printf "seed %s: %d mutants run, %d broken, %d undecided\n", "'"$seed"'", run, broken, undecided
    for (k in kindRun) {
      printf "  kind %-12s %5d run %5d broken %5d undecided\n", k, kindRun[k], kindBroken[k], kindUndecided[k]
    }
    for (r in rule) printf "  rule %-12s %5d lines\n", r, rule[r]
  }'
! grep -qv '^0$' "$out"/*.status
