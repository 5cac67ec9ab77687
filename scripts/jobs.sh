# Sourced by the build scripts: parallel_jobs MB_PER_COMPILER prints how many
# compilers (or tests) may run at once: $JOBS when set, else no more than the
# cores and no more than the memory available now allows (a sanitizer build's
# compiler takes 0.7-2 GB, a plain one about half). A machine shared with other
# work may have far less free memory than it has cores for.
parallel_jobs() {
    local per_job_mb="$1" cores available_mb by_memory
    if [[ -n "${JOBS:-}" ]]; then
        echo "$JOBS"
        return
    fi
    cores="$(nproc)"
    available_mb="$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null || true)"
    if [[ -z "$available_mb" ]]; then
        echo "$cores"
        return
    fi
    by_memory=$(( available_mb / per_job_mb ))
    (( by_memory < 1 )) && by_memory=1
    echo $(( by_memory < cores ? by_memory : cores ))
}

# build_jobs LIGHT_MB HEAVY_MB prints "JOBS HEAVY": how many compilers may run
# at once, and how many of them may be the heavy units of the tessaril_heavy
# pool (CMakeLists.txt). Half the memory available now goes to the heavy ones,
# the rest to light ones beside them: a cap on the heavy units alone lets the
# light ones use the cores that one cap on every compiler would leave idle.
build_jobs() {
    local light_mb="$1" heavy_mb="$2" cores available_mb heavy jobs
    cores="$(nproc)"
    available_mb="$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null || true)"
    if [[ -z "$available_mb" ]]; then
        jobs="${JOBS:-$cores}"
        echo "$jobs $jobs"
        return
    fi
    heavy=$(( available_mb / (2 * heavy_mb) ))
    (( heavy < 1 )) && heavy=1
    (( heavy > cores )) && heavy=$cores
    jobs=$(( heavy + (available_mb - heavy * heavy_mb) / light_mb ))
    (( jobs > cores )) && jobs=$cores
    (( jobs < heavy )) && jobs=$heavy
    if [[ -n "${JOBS:-}" ]]; then
        jobs="$JOBS"
        (( heavy > jobs )) && heavy=$jobs
    fi
    echo "$jobs $heavy"
}
