#!/usr/bin/env bash
# Shoots both editors through the host, as a DAW would show them, into
# docs/screenshots/ (or $SHOT_DIR): the main editor at its default size and at
# a larger one, the send editor at its size. Needs the build (scripts/build.sh)
# and Xvfb; the README shows these files.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
shots="${SHOT_DIR:-$root/docs/screenshots}"
host="$build/host/tessaril-host"
bundle() { find "$build/$1" -maxdepth 5 -type d -name "$2.vst3" | head -n 1; }
corvallo="$(bundle plugin "Tessaril Corvallo")"
pellis="$(bundle send "Tessaril Pellis")"
[[ -x "$host" && -n "$corvallo" && -n "$pellis" ]] || { echo "build first (scripts/build.sh)" >&2; exit 1; }
mkdir -p "$shots"
display=()
if [[ -z "${DISPLAY:-}" ]]; then
    display=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi
# The editors' own settings of this run only (the user's stay untouched).
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# A user who has seen the tour: the help overlays stay closed.
mkdir -p "$scratch/config/Morvane Audio"
cat > "$scratch/config/Morvane Audio/Tessaril Corvallo.globalsettings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="Overlays" val="0"/>
</PROPERTIES>
XML
shoot() {
    local name="$1" plugin="$2"
    shift 2
    XDG_CONFIG_HOME="$scratch/config" "${display[@]}" "$host" editor "$plugin" --seconds 2 --screenshot "$shots/$name.png" "$@" > /dev/null
    echo "wrote $shots/$name.png"
}
shoot corvallo "$corvallo"
shoot corvallo-large "$corvallo" --size 1600x1100
shoot pellis "$pellis"
