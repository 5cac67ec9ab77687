#!/usr/bin/env bash
# Builds everything and runs every test through CTest (editor tests under Xvfb).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
BUILD_DIR="$build" "$root/scripts/build.sh"

cd "$build"
jobs="${JOBS:-$(nproc)}"
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 3840x2160x24" ctest --output-on-failure --timeout 600 -j "$jobs"
fi
exec ctest --output-on-failure --timeout 600 -j "$jobs"
