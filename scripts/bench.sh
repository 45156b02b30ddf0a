#!/usr/bin/env bash
# bench.sh: builds the release configuration and runs the benchmarks of what
# a user waits for (DLS round trip, SMF round trip, XMF build, wave
# operations), each warm and in a new process per run, then prints one
# table, and then a second of the program's window (scripts/bench_gui.py).
# The DLS round trip and the XMF build run in new processes through the
# program's own file functions, beside libinstpatch and `cat` doing the same,
# with the peak memory of ours and, beside the ratio of wall times, the ratio
# of processor times, which a busy machine disturbs less. Then the media
# player playing a twenty-second song through the recording device in a
# process of its own, on the machine as it is and under a load of eight busy
# loops per core: its playing time over the song's length, each. BUILD_DIR
# sets the build folder (default build/release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${BUILD_DIR:-$root/build/release}
programs=(bench_dls_io bench_midi bench_xmf bench_wav)

if [ "${MELVANE_BENCH_NO_BUILD:-0}" != 1 ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMELVANE_BENCH=ON >/dev/null
  cmake --build "$dir" -j "${MELVANE_JOBS:-$(nproc)}" --target "${programs[@]}" bench_mediaplayer
fi

results=$(mktemp -d)
busy=()
# The busy loops end by themselves after five minutes should this script die.
stop_load() {
  if [ ${#busy[@]} -gt 0 ]; then kill "${busy[@]}" 2>/dev/null || true; fi
  wait "${busy[@]}" 2>/dev/null || true
  busy=()
}
trap 'stop_load; rm -rf "$results"' EXIT
for program in "${programs[@]}"; do
  echo "== $program" >&2
  "$dir/bin/$program" --benchmark_format=console --benchmark_out_format=json \
    --benchmark_out="$results/$program.json" >&2
done

python3 - "$results" "${programs[@]}" <<'PY'
import json, sys

folder, programs = sys.argv[1], sys.argv[2:]
rows = [("benchmark", "ms", "MB/s", "peak MB", "peak/file", "vs", "ratio", "cpu ratio")]
for program in programs:
    with open(f"{folder}/{program}.json") as f:
        for b in json.load(f)["benchmarks"]:
            if b.get("error_occurred"):
                rows.append((f"{program}:{b['name']}", "failed", "", "", "", "", "", ""))
                continue
            other = next((k[:-3] for k in b if k.endswith("_ms") and k != "ours_ms"), "")
            name = b["name"] + (f" [{b['label']}]" if b.get("label") else "")
            rows.append((
                f"{program}:{name}",
                f"{b['real_time']:.1f}",
                f"{b['bytes_per_second'] / 1e6:.0f}" if "bytes_per_second" in b else "",
                f"{b['peak_MB']:.1f}" if "peak_MB" in b else "",
                f"{b['peak_x_file']:.2f}" if "peak_x_file" in b else "",
                f"{other} {b[other + '_ms']:.1f} ms" if other else "",
                f"{b['ratio']:.2f}" if "ratio" in b else "",
                f"{b['cpu_ratio']:.2f}" if "cpu_ratio" in b else "",
            ))
widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
for r in rows:
    print("  ".join(c.ljust(w) if i == 0 else c.rjust(w) for i, (c, w) in enumerate(zip(r, widths))))
PY

# The player's playing time over the song's length, idle and under load.
play_song() {
  echo "== bench_mediaplayer, $1" >&2
  "$dir/bin/bench_mediaplayer" --benchmark_filter=BM_SongPlayingTime \
    --benchmark_out_format=json --benchmark_out="$results/player-$1.json" >&2
}
play_song idle
for _ in $(seq $((8 * $(nproc)))); do
  timeout 300 sh -c 'while :; do :; done' &
  busy+=($!)
done
play_song loaded
stop_load
python3 - "$results" <<'PY'
import json, sys

def figures(condition):
    with open(f"{sys.argv[1]}/player-{condition}.json") as f:
        b = json.load(f)["benchmarks"][0]
    return "failed" if b.get("error_occurred") else f"{b['ratio']:.3f} ({b['song_s']:.1f} s song)"

print(f"media player, playing time / song length (goal at most 1.02): "
      f"idle {figures('idle')}, 8 busy loops per core {figures('loaded')}")
PY

# What a user waits for at the window: opening large collections and
# starting, beside swami and polyphone when they are installed.
if [ "${MELVANE_BENCH_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$dir" -j "${MELVANE_JOBS:-$(nproc)}" --target Melvane make_bench_collection toolkit_floor
fi
# BEFORE_DIR (a build or installed folder of an earlier version) runs beside
# it in the same rounds.
RUNS="${RUNS:-3}" python3 "$root/scripts/bench_gui.py" "$dir" ${BEFORE_DIR:+"$BEFORE_DIR"}
