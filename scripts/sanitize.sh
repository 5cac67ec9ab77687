#!/usr/bin/env bash
# Builds every test (and the bundles and host the end-to-end tests drive) with
# the address and undefined-behaviour sanitizers into build-sanitize/ (or
# $BUILD_DIR) and runs them through CTest. No benchmarks, no developer tools.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-sanitize}"
source "$root/scripts/jobs.sh"
read -r jobs heavy_jobs < <(build_jobs 1200 2700)
echo "compilers at once: $jobs, of them heavy units: $heavy_jobs"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARIL_SANITIZE=address -DTESSARIL_BUILD_BENCH=OFF -DTESSARIL_HEAVY_COMPILE_JOBS="$heavy_jobs"
mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\(tessaril_[a-z0-9_]*_tests\): phony$/\1/p')
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

# No leak check at exit: the GL driver is unloaded before it and its allocations
# show up unnamed. Tests ask for a check themselves (__lsan_do_recoverable_leak_check)
# while the driver is still there; scripts/lsan.supp lists the libraries' own leaks.
export ASAN_OPTIONS="detect_leaks=1:leak_check_at_exit=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
cd "$build"
# A test process takes under 2 GB here (an editor on its display), most far
# less: more of them at once than compilers.
test_jobs="$(parallel_jobs 1200)"
# The shader-variant sweep compiles thousands of programs in the driver and
# holds the display meanwhile; the plain run covers it.
skip=(-E 'ShaderVariants\.EveryFeatureCombination')
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 3840x2160x24" ctest --output-on-failure --timeout 900 -j "$test_jobs" "${skip[@]}"
fi
exec ctest --output-on-failure --timeout 900 -j "$test_jobs" "${skip[@]}"
