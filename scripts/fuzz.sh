#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan into
# build-fuzz/ (or $BUILD_DIR) and runs them side by side, each for $FUZZ_SECONDS
# (default 60), starting from tests/fuzz/seeds/<target>/. Prints one line per
# target with its number of executions; fails when any target finds something.
# Crash and hang inputs land in build-fuzz/findings/<target>/ (keep them as seeds
# once fixed); time-outs and slow inputs count only when they are still too slow
# run again alone (see below). Targets may be named on the command line; --build-only builds them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

"$root/scripts/install-deps.sh"
source "$root/scripts/jobs.sh"
read -r jobs heavy_jobs < <(build_jobs 1200 2700)
echo "compilers at once: $jobs, of them heavy units: $heavy_jobs"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=enum -fno-sanitize-recover=undefined -fno-omit-frame-pointer -gline-tables-only"
# Line tables are all a finding's stack needs; the build type adds no -g of its own.
flags+=" -fsanitize-ignorelist=$root/scripts/fuzz-ubsan-ignore.txt"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DTESSARIL_BUILD_FUZZERS=ON -DTESSARIL_BUILD_TESTS=ON -DTESSARIL_BUILD_BENCH=OFF \
    -DTESSARIL_HEAVY_COMPILE_JOBS="$heavy_jobs"
build_only=0
if [[ "${1:-}" == "--build-only" ]]; then
    build_only=1
    shift
fi
if [[ $# -gt 0 ]]; then
    targets=("$@")
else
    targets=(fuzz_state_block fuzz_state_block_editor fuzz_link_payload fuzz_layout_file fuzz_reverb_preset fuzz_link_server fuzz_link_client fuzz_segment_intake)
fi
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
[[ $build_only -eq 1 ]] && exit 0

# Time-outs follow from what one input of a target may take (its UNIT_SECONDS):
# while fuzzing, side by side and perhaps beside sanitizer builds, with room for
# a loaded machine (FUZZ_LOAD_FACTOR); an input that exceeds it, or is reported
# slow, is run again alone with room only for the sanitizers (FUZZ_ALONE_FACTOR)
# and counts as a finding only if it is still too slow there.
load_factor="${FUZZ_LOAD_FACTOR:-10}"
alone_factor="${FUZZ_ALONE_FACTOR:-2}"
timeout_exit=70
unit_seconds() {
    local file="$build/tests/fuzz/$1.unit-seconds"
    [[ -f "$file" ]] && cat "$file" || echo 1
}

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for target in "${targets[@]}"; do
    findings="$build/findings/$target"
    corpus="$build/corpus/$target"
    rm -rf "$findings"
    mkdir -p "$findings" "$corpus"
    # The editor variant of a target starts from the same seeds.
    seeds="$root/tests/fuzz/seeds/${target%_editor}"
    limit=$(( $(unit_seconds "$target") * load_factor ))
    # A fixed seed explores the same inputs on every run, so CI is repeatable; FUZZ_SEED=0 picks one at random.
    # A target that opens an editor gets a display of its own where there is none.
    display=()
    if [[ "$target" == *_editor && -z "${DISPLAY:-}" ]]; then
        display=(xvfb-run -a -s "-screen 0 1920x1080x24")
    fi
    "${display[@]}" "$build/tests/fuzz/$target" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout="$limit" \
        -timeout_exitcode="$timeout_exit" -report_slow_units="$limit" -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) \
        > "$build/$target.log" 2>&1 &
    pids+=($!)
done

# Runs a time-out or slow input of a target again on its own; true when it is
# still too slow (a real finding: a state that takes seconds would freeze a DAW).
still_too_slow() {
    local target="$1" input="$2" limit
    limit=$(( $(unit_seconds "$target") * alone_factor ))
    local display=()
    if [[ "$target" == *_editor && -z "${DISPLAY:-}" ]]; then
        display=(xvfb-run -a -s "-screen 0 1920x1080x24")
    fi
    ! "${display[@]}" "$build/tests/fuzz/$target" -timeout="$limit" -timeout_exitcode="$timeout_exit" -runs=1 "$input" \
        > "$input.alone.log" 2>&1
}

rcs=()
for i in "${!targets[@]}"; do
    rc=0
    wait "${pids[$i]}" || rc=$?
    rcs+=("$rc")
done

status=0
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    rc="${rcs[$i]}"
    findings="$build/findings/$target"
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$' | tail -n 1)"
    # Slowness seen under load is checked again, one input at a time, now the fuzzers are done.
    dismissed=0
    real=0
    while IFS= read -r -d '' input; do
        case "$(basename "$input")" in
            timeout-*|slow-unit-*)
                if still_too_slow "$target" "$input"; then
                    real=$(( real + 1 ))
                else
                    mkdir -p "$findings/load"
                    mv "$input" "$input.alone.log" "$findings/load/"
                    dismissed=$(( dismissed + 1 ))
                fi
                ;;
            *) real=$(( real + 1 )) ;;
        esac
    done < <(find "$findings" -maxdepth 1 -type f ! -name '*.alone.log' -print0)
    # A time-out ends the run with its own exit code; it stands only if the input was still slow alone.
    if [[ $rc -eq $timeout_exit && $dismissed -gt 0 && $real -eq 0 ]]; then
        rc=0
    fi
    note=""
    [[ $dismissed -gt 0 ]] && note=" ($dismissed slow under load only, in $findings/load)"
    if [[ $rc -eq 0 && $real -eq 0 ]]; then
        echo "fuzz $target: ${runs:-0} executions in ${seconds}s, no finding$note"
    else
        echo "fuzz $target: FINDING after ${runs:-?} executions (exit $rc); inputs in $findings$note"
        tail -n 60 "$build/$target.log"
        status=1
    fi
done
exit $status
