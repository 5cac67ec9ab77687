#!/usr/bin/env bash
# The bundle bench: the four saved scenes of tests/host/fixtures/bench through
# one or more Corvallo bundles (tessaril-host bench), with the in-process
# figure of the same scenes beside them, all pinned to one core and taken in
# alternating rounds, so that bundles built from different commits compare in
# one run on a shared machine.
#
#   scripts/bundle-bench.sh [BUNDLE...]
#
# BUNDLE defaults to the one in build/. Environment: BUILD_DIR (build), where
# tessaril-host and the in-process bench are taken from; INPROCESS_BENCHES
# (space-separated processor benchmark executables, that build's by default);
# BENCH_CORE (0); BENCH_ROUNDS (5); BENCH_SECONDS (10, audio seconds a run).
# Prints per scene and bundle the median thread CPU of processBlock per audio
# second (percent of a core) and the worst block seen in any round (percent of
# its 512-sample budget).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
host="$build/host/tessaril-host"
read -r -a inprocess <<< "${INPROCESS_BENCHES:-$build/bench/plugin/processor/tessaril_plugin_processor_bench}"
core="${BENCH_CORE:-0}"
rounds="${BENCH_ROUNDS:-5}"
seconds="${BENCH_SECONDS:-10}"
bundles=("$@")
if [[ ${#bundles[@]} -eq 0 ]]; then
    bundles=("$build/plugin/TessarilCorvallo_artefacts/Release/VST3/Tessaril Corvallo.vst3")
fi

# The states name their speaker layouts by file: a program folder with the
# factory files of its own, and a home of its own.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
common="$work/program/Common Files/Morvane Audio"
mkdir -p "$common/Common/Speaker Setups" "$common/Tessaril/Presets/Factory Presets" "$work/home"
cp "$root"/resources/speaker-setups/*.xml "$common/Common/Speaker Setups/"
cp "$root"/resources/reverb-presets/"Factory Presets"/*.xml "$common/Tessaril/Presets/Factory Presets/"
export TESSARIL_PROGRAM_FOLDER="$work/program" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
# No display (the toolkit would fall back to :0): nothing here draws, and a
# display of another session's may go away mid-run.
export DISPLAY=:64999

scenes=(default:2:2 16-sources-binaural-7.1.4:16:2 16-sources-7.1.4:16:12 16-sources-of-16-objects-9.1.6:16:16)
results="$work/results"
: > "$results"
for ((round = 1; round <= rounds; ++round)); do
    for s in "${!scenes[@]}"; do
        IFS=: read -r name inputs outputs <<< "${scenes[$s]}"
        for b in "${!bundles[@]}"; do
            line="$(taskset -c "$core" "$host" bench "${bundles[$b]}" --state-in "$root/tests/host/fixtures/bench/$name.state" \
                --channels "$inputs:$outputs" --seconds "$seconds")"
            percent="$(sed -n 's/.*(\([0-9.e+-]*\) % of a core).*/\1/p' <<< "$line")"
            worst="$(sed -n 's/.*ms (\([0-9.e+-]*\) % of its budget).*/\1/p' <<< "$line")"
            peak="$(sed -n 's/.*output peak \([0-9.e+-]*\).*/\1/p' <<< "$line")"
            if [[ -z "$percent" || "$peak" == "0" ]]; then
                echo "bundle-bench: no figure (or silent output) from ${bundles[$b]} on $name: $line" >&2
                exit 1
            fi
            echo "$name bundle$b $percent $worst" >> "$results"
        done
        for i in "${!inprocess[@]}"; do
            [[ -x "${inprocess[$i]}" ]] || continue
            percent="$(taskset -c "$core" "${inprocess[$i]}" --benchmark_filter="BM_WholePluginFromState/$s\$" \
                --benchmark_min_time=1 2>/dev/null \
                | sed -n 's/.*core_percent=\([0-9.e+-]*\)[a-z]*.*/\1/p')"
            [[ -n "$percent" ]] && echo "$name in-process$i $percent -" >> "$results"
        done
    done
done

echo "median of $rounds rounds, $seconds audio s each, on core $core: processBlock thread CPU (% of a core), worst block (% of budget)"
for b in "${!bundles[@]}"; do
    echo "bundle$b: ${bundles[$b]}"
done
for i in "${!inprocess[@]}"; do
    echo "in-process$i: ${inprocess[$i]}"
done
python3 - "$results" <<'EOF'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    scene, what, percent, worst = line.split()
    entry = rows.setdefault(scene, {}).setdefault(what, ([], []))
    entry[0].append(float(percent))
    if worst != "-":
        entry[1].append(float(worst))
for scene, columns in rows.items():
    cells = []
    for what, (percents, worsts) in columns.items():
        cell = f"{what} {statistics.median(percents):.2f}"
        if worsts:
            cell += f" (worst {max(worsts):.1f})"
        cells.append(cell)
    print(f"{scene:34s} " + "  ".join(cells))
EOF
