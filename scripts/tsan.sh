#!/usr/bin/env bash
# Builds, with ThreadSanitizer into build-tsan/ (or $BUILD_DIR), the tests where
# the message thread and the audio threads meet (state, automation and snapshot
# changes during processing, the processors, the link and send plug-in, the
# engine's concurrent readers) and runs them through CTest. Races reported inside
# JUCE or system libraries are listed in scripts/tsan.supp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-tsan}"
jobs="${JOBS:-$(nproc)}"
targets=(tessaril_framework_core_tests tessaril_plugin_model_tests tessaril_plugin_processor_tests
         tessaril_link_tests tessaril_send_tests tessaril_reverb_engine_core_tests tessaril_host_tests)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARIL_SANITIZE=thread \
    -DTESSARIL_BUILD_BENCH=OFF
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

# halt_on_error: the first race fails its test, so CTest lists it.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"

cd "$build"
ctest_args=(--output-on-failure --timeout 900 -j "$jobs" -E '_NOT_BUILT$|^PlatformKernels\.')
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest "${ctest_args[@]}"
fi
exec ctest "${ctest_args[@]}"
