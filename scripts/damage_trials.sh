#!/usr/bin/env bash
# damage_trials.sh SEED COUNT [BUILD_DIR]: runs COUNT damaged collections of
# SEED through the document in one shard per core, prints every fault and
# the summary of all shards by kind of damage and by rule. Exits 1 when a
# mutant broke a rule. BUILD_DIR defaults to build/release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seed=${1:?usage: damage_trials.sh SEED COUNT [BUILD_DIR]}
count=${2:?usage: damage_trials.sh SEED COUNT [BUILD_DIR]}
build=${3:-$root/build/release}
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
  /^SUMMARY/ { run += $6; broken += $9 }
  /^KIND/ { kindRun[$2] += $3; kindBroken[$2] += $4 }
  /^RULE/ { rule[$2] += $3 }
  END {
    printf "seed %s: %d mutants run, %d broken\n", "'"$seed"'", run, broken
    for (k in kindRun) printf "  kind %-12s %5d run %5d broken\n", k, kindRun[k], kindBroken[k]
    for (r in rule) printf "  rule %-12s %5d faults\n", r, rule[r]
  }'
! grep -qv '^0$' "$out"/*.status
