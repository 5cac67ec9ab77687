#!/usr/bin/env bash
# Builds, with ThreadSanitizer into build-tsan/ (or $BUILD_DIR), the tests where
# the message thread and the audio threads meet (state, automation and snapshot
# changes during processing, the processors, the link and send plug-in, the
# engine's concurrent readers, the editors against a running audio thread) and
# runs them through CTest, then the link tests many times in a row
# (TSAN_LINK_REPEAT, 10 by default). Races reported inside
# JUCE or system libraries are listed in scripts/tsan.supp.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-tsan}"
source "$root/scripts/jobs.sh"
read -r jobs heavy_jobs < <(build_jobs 1200 2700)
echo "compilers at once: $jobs, of them heavy units: $heavy_jobs"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARIL_SANITIZE=thread \
    -DTESSARIL_BUILD_BENCH=OFF -DTESSARIL_HEAVY_COMPILE_JOBS="$heavy_jobs"
# The test executables marked THREADS in their CMakeLists (CTest label "threads").
cmake --build "$build" --parallel "$jobs" --target tessaril_thread_tests

# halt_on_error: the first race fails its test, so CTest lists it.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp"

cd "$build"
# An editor under this sanitizer takes up to 5 GB: no more tests at once than that allows.
test_jobs="$(parallel_jobs 2400)"
# The editor's fifty open-close rounds and the tour's screenshots at five window
# sizes take over ten minutes each here and meet no audio thread; the reliability
# tests open and close the editor under this sanitizer with audio running.
# The end-to-end tests (label e2e) wait on wall-clock warm-ups and drawn menus,
# which this build's slowdown outlasts; CI runs their stress tests under it on
# their own (.ci/run).
ctest_args=(--output-on-failure --timeout 900 -j "$test_jobs" -L threads -LE e2e
            -E '_NOT_BUILT$|^PlatformKernels\.|^MainEditor\.OpensRendersAndCloses50Times|^MainEditorOnDisplay\.TheTourFrames')
display=()
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run >/dev/null; then
    display=(xvfb-run -a -s "-screen 0 3840x2160x24")
fi
status=0
"${display[@]}" ctest "${ctest_args[@]}" || status=$?

# Races between the link's threads show on some runs only: the transport, server
# and client tests again, many times in a row in one process.
repeat="${TSAN_LINK_REPEAT:-10}"
if [[ $repeat -gt 0 ]]; then
    echo "link tests under ThreadSanitizer, $repeat times in a row"
    if ./tests/link/tessaril_link_tests --gtest_repeat="$repeat" --gtest_brief=1 \
        --gtest_filter='LocalTransport.*:LinkServer.*:LinkClient.*:LinkConnection*:ManagerFixture.*' \
        > link-repeat.log 2>&1; then
        echo "link tests: $repeat rounds, no race"
    else
        echo "link tests: FAILED in the repeated rounds (log in $build/link-repeat.log)"
        grep -E 'WARNING: ThreadSanitizer|SUMMARY|Failure|FAILED' link-repeat.log | head -n 40 || true
        status=1
    fi
fi
exit $status
