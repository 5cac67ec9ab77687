#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UBSan into
# build-fuzz/ (or $BUILD_DIR) and runs each for $FUZZ_SECONDS (default 60).
# Crash inputs land in build-fuzz/findings/<target>/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"

"$root/scripts/install-deps.sh"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer -g"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DTESSARIL_BUILD_FUZZERS=ON -DTESSARIL_BUILD_TESTS=ON -DTESSARIL_BUILD_BENCH=OFF
targets=(fuzz_state_block fuzz_link_payload fuzz_layout_file)
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
    findings="$build/findings/$target"
    corpus="$build/corpus/$target"
    mkdir -p "$findings" "$corpus"
    seeds="$root/tests/fuzz/seeds/$target"
    echo "== $target for ${seconds}s"
    if ! ASAN_OPTIONS=detect_leaks=0 "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -max_len=65536 \
        -artifact_prefix="$findings/" "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ); then
        status=1
    fi
done
exit $status
