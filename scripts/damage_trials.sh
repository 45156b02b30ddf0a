#!/usr/bin/env bash
# damage_trials.sh SEED COUNT [BUILD_DIR [OPTION...]]: runs COUNT damaged
# collections of SEED through the document in one shard per core, prints
# every fault and undecided line and the summary of all shards by kind of
# damage and by rule. OPTIONs go to dls_damage_trials (--kinds new, say).
# damage_trials.sh sweep KIND SOURCE STEP [BUILD_DIR [OPTION...]]: sweeps
# one damage that moves bytes (Lose64, ZeroIn512, Sector...) over every
# STEP-th place of the source SOURCE (Samples, SpessasynthBank64...) the
# same way; --wave W among the OPTIONs sweeps the headers of the pool's
# W-th wave instead, at step STEP.
# Exits 1 when a mutant broke a rule; undecided lines break none.
# BUILD_DIR defaults to build/release; MELVANE_JOBS sets the number of
# shards (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: damage_trials.sh SEED COUNT [BUILD_DIR [OPTION...]]
       damage_trials.sh sweep KIND SOURCE STEP [BUILD_DIR [OPTION...]]"
if [ "${1:-}" = sweep ]; then
  kind=${2:?$usage}
  source=${3:?$usage}
  step=${4:?$usage}
  shift 4
  run=(--sweep "$kind" --source "$source" --step "$step")
  what="sweep $kind of $source at step $step"
else
  seed=${1:?$usage}
  count=${2:?$usage}
  shift 2
  run=(--seed "$seed" --count "$count")
  what="seed $seed"
fi
build=$(cd "${1:-$root/build/release}" && pwd)
shift || true
if [ $# -gt 0 ]; then what="$what ($*)"; fi
shards=${MELVANE_JOBS:-$(nproc)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((shard = 0; shard < shards; ++shard)); do
  (
    status=0
    cd "$build/tests/damage"
    "$build/bin/dls_damage_trials" "${run[@]}" --shard "$shard/$shards" "$@" \
      >"$out/$shard.txt" 2>&1 || status=$?
    echo "$status" >"$out/$shard.status"
  ) &
done
wait
cat "$out"/*.txt | grep -a -v -e '^SUMMARY' -e '^KIND' -e '^RULE' -e '^SWEEP' || true
cat "$out"/*.txt | awk -v what="$what" '
  /^SUMMARY/ { run += $6; broken += $9; undecided += $11 }
  /^KIND/ { kindRun[$2] += $3; kindBroken[$2] += $4; kindUndecided[$2] += $5 }
  /^RULE/ { rule[$2] += $3 }
  END {
    printf "%s: %d mutants run, %d broken, %d undecided\n", what, run, broken, undecided
    for (k in kindRun) {
      printf "  kind %-12s %5d run %5d broken %5d undecided\n", k, kindRun[k], kindBroken[k], kindUndecided[k]
    }
    for (r in rule) printf "  rule %-12s %5d lines\n", r, rule[r]
  }'
! grep -qv '^0$' "$out"/*.status
