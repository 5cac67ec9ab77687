#!/usr/bin/env bash
# Tries the built bundles in Ardour 7 headless, as a user's exports would run
# them: a track of noise into Corvallo ("room"), and a track of noise into
# Pellis with its fader down and Corvallo on another track, its first source
# bound to that send ("send"). Each session is exported EXPORTS times (default
# 5); every export must finish, give the same samples as the first, hold
# finite samples only and not be silent. Runs in a folder of its own (home,
# settings, sessions); needs `apt-get install ardour`; the tests do not need it.
# Known: now and then an export of the send session differs from the others,
# because the send's first block after the range start is heard or not as the
# threads ran (the README's "a send may fall silent for a block" where the
# transport starts).
#   scripts/ardour-check.sh [EXPORTS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
exports="${1:-5}"
bundle() { find "$build/$1" -maxdepth 5 -type d -name "$2.vst3" | head -n 1; }
corvallo="$(bundle plugin "Tessaril Corvallo")"
pellis="$(bundle send "Tessaril Pellis")"
[[ -n "$corvallo" && -n "$pellis" ]] || { echo "build first (scripts/build.sh)" >&2; exit 1; }
lib=/usr/lib/ardour7
[[ -x "$lib/utils/ardour7-export" && -x "$lib/luasession" ]] || { echo "Ardour 7 is not installed (apt-get install ardour)" >&2; exit 1; }

scratch="$(mktemp -d)"
[[ -n "${KEEP:-}" ]] && echo "keeping $scratch" || trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache"
export TESSARIL_PROGRAM_FOLDER="$scratch/program"
mkdir -p "$HOME/.vst3" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CACHE_HOME"
cp -r "$corvallo" "$pellis" "$HOME/.vst3/"
cp "$root/scripts/ardour/position-noise.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
common="$TESSARIL_PROGRAM_FOLDER/Common Files/Morvane Audio"
bash "$root/scripts/install-factory-files.sh" "$root/resources/speaker-setups" "$common/Common/Speaker Setups"
bash "$root/scripts/install-factory-files.sh" "$root/resources/reverb-presets/Factory Presets" \
    "$common/Tessaril/Presets/Factory Presets"
export LD_LIBRARY_PATH="$lib" ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
    ARDOUR_DLL_PATH="$lib" VAMP_PATH="$lib/vamp"
# Ardour 7.3's AVX-512 sample routines write past their buffers (README):
# on such a processor Ardour is kept to its AVX and FMA ones.
if grep -qw avx512f /proc/cpuinfo && [[ -z "${ARDOUR_FPU_FLAGS:-}" ]]; then
    export ARDOUR_FPU_FLAGS=95
fi

# Ardour trusts a scan only of a bundle older than the second it ran in.
sleep 1.1
for b in "$HOME"/.vst3/*.vst3; do
    "$lib/ardour-vst3-scanner" -q -f "$b" > /dev/null 2>&1 || { echo "Ardour's scanner refused $b" >&2; exit 1; }
done

failed=0
for kind in room send; do
    dir="$scratch/$kind"
    if ! SESSION_DIR="$dir" SESSION_NAME="$kind" timeout 120 "$lib/luasession" "$root/scripts/ardour/make-session.lua" \
        > "$scratch/$kind-make.log" 2>&1 || ! grep -q "made $kind" "$scratch/$kind-make.log"; then
        echo "$kind: the session could not be made"; cat "$scratch/$kind-make.log"; failed=1; continue
    fi
    python3 "$root/scripts/ardour/plugin-state.py" "$dir/$kind.ardour" range 4
    if [[ "$kind" == send ]] && ! python3 "$root/scripts/ardour/plugin-state.py" "$dir/$kind.ardour" bind-send; then
        echo "send: the send could not be bound"; failed=1; continue
    fi
    first=""
    for i in $(seq 1 "$exports"); do
        out="$scratch/$kind-$i.wav"
        if ! timeout 300 "$lib/utils/ardour7-export" -b float -o "$out" "$dir" "$kind" > "$scratch/$kind-$i.log" 2>&1 \
            || [[ ! -s "$out" ]]; then
            echo "$kind: export $i failed"; tail -5 "$scratch/$kind-$i.log"; failed=1; continue
        fi
        verdict="$(python3 - "$out" <<'PY'
import array, hashlib, math, struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(b"data")
size = struct.unpack("<I", data[at + 4:at + 8])[0]
samples = array.array("f")
samples.frombytes(data[at + 8:at + 8 + size - size % 4])
bad = sum(1 for v in samples if not math.isfinite(v) or abs(v) > 10.0)
rms = math.sqrt(sum(v * v for v in samples) / max(1, len(samples)))
# The samples only: the file's header carries the time it was written.
digest = hashlib.md5(data[at + 8:at + 8 + size]).hexdigest()[:12]
print(digest, "bad" if bad else ("silent" if rms < 1e-4 else "ok"), "%d samples, rms %.4f, %d out of range" % (len(samples), rms, bad))
PY
)"
        sum="${verdict%% *}"
        verdict="${verdict#* }"
        first="${first:-$sum}"
        same=$([[ "$sum" == "$first" ]] && echo same || echo DIFFERENT)
        echo "$kind export $i: $verdict, $same"
        [[ "$verdict" == ok* && "$same" == same ]] || failed=1
    done
done
[[ "$failed" == 0 ]] && echo "Ardour: all exports good" || { echo "Ardour: some exports failed" >&2; exit 1; }
