#!/usr/bin/env bash
# Fresh Debian 12 machine to a rendered demo: installs what is missing, builds
# in Release, installs both bundles into ~/.vst3 and renders a demo through the
# main one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
BUILD_DIR="$build" "$root/scripts/build.sh"

install_bundle() {
    local folder="$1" name="$2"
    local bundle_src
    bundle_src="$(find "$build/$folder" -maxdepth 5 -type d -name "$name.vst3" | head -n 1)"
    [[ -n "$bundle_src" ]] || { echo "built bundle $name not found" >&2; exit 1; }
    rm -rf "$HOME/.vst3/$name.vst3"
    cp -r "$bundle_src" "$HOME/.vst3/"
    echo "Installed $HOME/.vst3/$name.vst3"
}
mkdir -p "$HOME/.vst3"
install_bundle plugin "Tessaril Corvallo"
install_bundle send "Tessaril Pellis"

# Factory speaker layouts, where the plug-in looks for them; files the user
# already has (perhaps edited) are kept, unedited earlier factory versions
# brought up to date.
program="${TESSARIL_PROGRAM_FOLDER:-${XDG_DATA_HOME:-$HOME/.local/share}}"
setups="$program/Common Files/Morvane Audio/Common/Speaker Setups"
"$root/scripts/install-factory-files.sh" "$root/resources/speaker-setups" "$setups"
echo "Speaker layouts in $setups"

# Factory reverb presets, likewise without replacing the user's files.
presets="$program/Common Files/Morvane Audio/Tessaril/Presets/Factory Presets"
"$root/scripts/install-factory-files.sh" "$root/resources/reverb-presets/Factory Presets" "$presets"
echo "Reverb presets in $presets"

mkdir -p "$root/out"
"$build/host/tessaril-host" info "$HOME/.vst3/Tessaril Pellis.vst3"
"$build/host/tessaril-host" info "$HOME/.vst3/Tessaril Corvallo.vst3"
"$build/host/tessaril-host" render "$HOME/.vst3/Tessaril Corvallo.vst3" \
    --noise 3 --rate 48000 --block 512 --channels 2:2 --bypass-at 2 \
    --out "$root/out/demo.wav" --state-out "$root/out/demo.state"
echo "Demo written to $root/out/demo.wav"

# Pictures of both editors as the host shows them (needs Xvfb, installed above).
if command -v xvfb-run >/dev/null || [[ -n "${DISPLAY:-}" ]]; then
    BUILD_DIR="$build" SHOT_DIR="$root/out/screenshots" "$root/scripts/screenshots.sh"
fi
