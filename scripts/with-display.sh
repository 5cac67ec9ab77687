#!/usr/bin/env bash
# Runs a command on an X display of its own: a fresh Xvfb server (which picks a
# free display number itself), stopped when the command ends. Tests that open
# windows then run side by side without sharing focus, windows or a GL driver.
# Where Xvfb is missing the command runs on $DISPLAY as it is. Listing tests
# needs no display. The screen holds the main editor's largest window.
set -uo pipefail
for argument in "$@"; do
    [[ "$argument" == --gtest_list_tests ]] && exec "$@"
done
command -v Xvfb >/dev/null || exec "$@"

scratch="$(mktemp -d)"
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
server=$!
if ! read -r -t 30 number < "$scratch/display"; then
    echo "with-display: Xvfb did not start" >&2
    cat "$scratch/xvfb.log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$scratch"
    exit 1
fi
# The software GL driver starts a thread per core in every process: a few do
# for one test among many.
export DISPLAY=":$number" LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$scratch"
exit $status
