#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan into
# build-fuzz/ (or $BUILD_DIR) and runs them side by side, each for $FUZZ_SECONDS
# (default 60), starting from tests/fuzz/seeds/<target>/. Prints one line per
# target with its number of executions; fails when any target finds something.
# Crash and hang inputs land in build-fuzz/findings/<target>/ (keep them as seeds
# once fixed). Targets may be named on the command line; --build-only builds them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

"$root/scripts/install-deps.sh"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=enum -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
flags+=" -fsanitize-ignorelist=$root/scripts/fuzz-ubsan-ignore.txt"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DTESSARIL_BUILD_FUZZERS=ON -DTESSARIL_BUILD_TESTS=ON -DTESSARIL_BUILD_BENCH=OFF
build_only=0
if [[ "${1:-}" == "--build-only" ]]; then
    build_only=1
    shift
fi
if [[ $# -gt 0 ]]; then
    targets=("$@")
else
    targets=(fuzz_state_block fuzz_link_payload fuzz_layout_file fuzz_reverb_preset fuzz_link_server fuzz_link_client fuzz_segment_intake)
fi
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target "${targets[@]}"
[[ $build_only -eq 1 ]] && exit 0

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for target in "${targets[@]}"; do
    findings="$build/findings/$target"
    corpus="$build/corpus/$target"
    rm -rf "$findings"
    mkdir -p "$findings" "$corpus"
    seeds="$root/tests/fuzz/seeds/$target"
    # A fixed seed explores the same inputs on every run, so CI is repeatable; FUZZ_SEED=0 picks one at random.
    "$build/tests/fuzz/$target" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) \
        > "$build/$target.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    rc=0
    wait "${pids[$i]}" || rc=$?
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$' | tail -n 1)"
    found="$(find "$build/findings/$target" -type f | wc -l)"
    if [[ $rc -eq 0 && $found -eq 0 ]]; then
        echo "fuzz $target: ${runs:-0} executions in ${seconds}s, no finding"
    else
        echo "fuzz $target: FINDING after ${runs:-?} executions (exit $rc); inputs in $build/findings/$target"
        tail -n 60 "$build/$target.log"
        status=1
    fi
done
exit $status
