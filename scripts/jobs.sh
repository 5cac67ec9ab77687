# Sourced by the build scripts: parallel_jobs MB_PER_COMPILER prints how many
# compilers may run at once: $JOBS when set, else no more than the cores and no
# more than the memory available now allows (a sanitizer build of the JUCE
# sources takes about 2.4 GB per compiler; a plain one about half). A machine
# shared with other work may have far less free memory than it has cores for.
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
