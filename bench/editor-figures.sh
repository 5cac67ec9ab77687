#!/usr/bin/env bash
# Both editors' figures for two builds side by side, in one run on one X
# display of its own (large enough for the largest editor): what an open
# editor costs its process at rest, with a knob turned once a second and with
# its window hidden by the host (process CPU, frames), and how long it takes
# from the host asking for the editor to its first frame against a trivial
# JUCE OpenGL window. Usage:
#   bench/editor-figures.sh BEFORE_BUILD_DIR AFTER_BUILD_DIR
# TESSARIL_IDLE_SECONDS (default 10) sets each scene's length; the software GL
# driver's thread count is LP_NUM_THREADS (default 2, as in the tests).
set -euo pipefail
if [[ $# -ne 2 ]]; then
    echo "usage: $0 BEFORE_BUILD_DIR AFTER_BUILD_DIR" >&2
    exit 2
fi
before="$(cd "$1" && pwd)"
after="$(cd "$2" && pwd)"
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
scratch="$(mktemp -d)"
trap 'kill "$server" 2>/dev/null; rm -rf "$scratch"' EXIT

mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
read -r -t 30 number < "$scratch/display"
export DISPLAY=":$number"

main=bench/plugin/editor/shell/tessaril_plugin_editor_bench
send=bench/send/tessaril_send_editor_bench

# run NAME BUILD BINARY FILTER: one process, its JSON under $scratch/NAME.json
run() {
    "$2/$3" --benchmark_filter="$4" --benchmark_format=json --benchmark_out="$scratch/$1.json" \
        --benchmark_out_format=json >/dev/null 2>"$scratch/$1.log" || true
}

for side in before after; do
    build="${!side}"
    run "$side-main-idle" "$build" "$main" 'editorIdle'
    run "$side-send-idle" "$build" "$send" 'sendEditorIdle'
done
# Openings alternate between the builds round by round, so that a change in
# the machine's load meets both; each figure is the median of the rounds.
for round in 1 2 3; do
    for side in before after; do
        build="${!side}"
        # A first opening only counts as the first window of its process.
        run "$side-main-first-$round" "$build" "$main" 'editorOpenAgainstTrivial/first:0/tour:0'
        run "$side-main-first-tour-$round" "$build" "$main" 'editorOpenAgainstTrivial/first:0/tour:1'
        run "$side-trivial-first-$round" "$build" "$main" 'editorOpenAgainstTrivial/first:1/tour:0'
        run "$side-send-first-$round" "$build" "$send" 'sendEditorOpenAgainstTrivial/first:0'
        run "$side-objects-first-$round" "$build" "$main" 'editorOpen256Objects/first:0'
        run "$side-main-warm-$round" "$build" "$main" 'editorOpenAgainstTrivial/warm'
        run "$side-send-warm-$round" "$build" "$send" 'sendEditorOpenAgainstTrivial/warm'
        run "$side-objects-warm-$round" "$build" "$main" 'editorOpen256Objects/warm'
    done
done

python3 - "$scratch" "$LP_NUM_THREADS" <<'EOF'
import json, os, statistics, sys
scratch, threads = sys.argv[1], sys.argv[2]

def benchmarks(name):
    path = os.path.join(scratch, name + ".json")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [b for b in json.load(f).get("benchmarks", []) if not b.get("error_occurred")]

def counter(name, key):
    values = [b[key] for b in benchmarks(name) if key in b]
    return values[0] if values else None

def fmt(value, digits=1):
    return "-" if value is None else f"{value:.{digits}f}"

print(f"Software GL threads (LP_NUM_THREADS): {threads}\n")
print("## At rest: process CPU (% of one core) and frames drawn\n")
print("| editor | scene | size | before cpu % | after cpu % | before frames | after frames |")
print("|---|---|---|---:|---:|---:|---:|")
scenes = {0: "closed", 1: "idle", 2: "knob once a second", 3: "hidden, knob turned"}
for editor, prefix in (("Corvallo", "main"), ("Pellis", "send")):
    rows = {}
    for side in ("before", "after"):
        for b in benchmarks(f"{side}-{prefix}-idle"):
            name = b["name"]
            scene = int(name.split("scene:")[1].split("/")[0])
            largest = "largest:1" in name
            rows.setdefault((scene, largest), {})[side] = b
    for (scene, largest), sides in sorted(rows.items()):
        size = "3800 x 2055" if largest else ("1115 x 807" if prefix == "main" else "500 x 300")
        cells = [fmt(sides.get(s, {}).get("cpu%")) for s in ("before", "after")]
        frames = [fmt(sides.get(s, {}).get("frames"), 0) for s in ("before", "after")]
        print(f"| {editor} | {scenes[scene]} | {size} | {cells[0]} | {cells[1]} | {frames[0]} | {frames[1]} |")

print("\n## Opening: host asks for the editor to its first frame (ms), against a trivial JUCE OpenGL window\n")
print("| editor | opening | before ms | before ratio | after ms | after ratio |")
print("|---|---|---:|---:|---:|---:|")
def median(names, key):
    values = [counter(n, key) for n in names]
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None
trivial = {s: median([f"{s}-trivial-first-{r}" for r in (1, 2, 3)], "trivial_ms") for s in ("before", "after")}
rows = [
    ("Corvallo", "first in its process, tour closed before", "main-first", "editor_ms"),
    ("Corvallo", "first in its process, first-start tour", "main-first-tour", "editor_ms"),
    ("Pellis", "first in its process", "send-first", "editor_ms"),
    ("Corvallo, 256 objects", "first in its process, tour closed before", "objects-first", "editor_ms"),
]
for editor, what, prefix, key in rows:
    cells = []
    for s in ("before", "after"):
        ms = median([f"{s}-{prefix}-{r}" for r in (1, 2, 3)], key)
        ratio = ms / trivial[s] if ms is not None and trivial[s] else None
        cells += [fmt(ms, 0), fmt(ratio, 2)]
    print(f"| {editor} | {what} (trivial window first in its process: {fmt(trivial['before'], 0)} / {fmt(trivial['after'], 0)} ms) | " + " | ".join(cells) + " |")
for editor, prefix in (("Corvallo", "main"), ("Pellis", "send"), ("Corvallo, 256 objects", "objects")):
    for b_name_part, what in (("tour:0", "later, tour closed"), ("tour:1", "later, tour showing"), ("", "later")):
        cells = []
        found = False
        for s in ("before", "after"):
            match = [b for r in (1, 2, 3) for b in benchmarks(f"{s}-{prefix}-warm-{r}") if b_name_part in b["name"]]
            if prefix in ("send", "objects") and b_name_part:
                match = []
            if prefix == "main" and not b_name_part:
                match = []
            if match:
                found = True
                def mid(key):
                    values = [b[key] for b in match if key in b]
                    return statistics.median(values) if values else None
                ratio_cold = mid("editor_ms") / trivial[s] if trivial[s] else None
                cells += [fmt(mid("editor_ms"), 0), f"{fmt(mid('ratio'), 2)} (warm trivial {fmt(mid('trivial_ms'), 0)} ms); {fmt(ratio_cold, 2)} of the first"]
            else:
                cells += ["-", "-"]
        if found:
            print(f"| {editor} | {what} | " + " | ".join(cells) + " |")
EOF
