#!/usr/bin/env bash
# Runs the whole suite (the ctest of build/, as `make test` does) several times in a row while
# every processor of the machine is kept busy, and stops at the first pass that fails. The
# tests must not depend on how fast the machine is; this is how to see that they do not.
#
#   loaded-test.sh [PASSES]     PASSES defaults to 5
#
# LOAD_PER_CPU busy processes per processor (default 4) run at normal priority for the whole
# run and are ended when it ends. The build is brought up to date first with JOBS jobs
# (default 4).
set -euo pipefail

cd "$(dirname "$0")/.."
passes="${1:-5}"
jobs="${JOBS:-4}"
busy_count=$(( $(nproc) * ${LOAD_PER_CPU:-4} ))

cmake --build build --parallel "$jobs"

busy=()
stop_load() {
    [ ${#busy[@]} -gt 0 ] && kill "${busy[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap stop_load EXIT

for ((i = 0; i < busy_count; ++i)); do
    ( while :; do :; done ) &
    busy+=($!)
done

echo "loaded-test: $busy_count busy processes on $(nproc) processors"
sleep 5

for ((pass = 1; pass <= passes; ++pass)); do
    start=$(date +%s)
    load=$(cut -d' ' -f1 /proc/loadavg)

    if ! (cd build && ctest --output-on-failure); then
        echo "loaded-test: pass $pass of $passes FAILED (load $load at its start)"
        exit 1
    fi

    echo "loaded-test: pass $pass of $passes passed in $(( $(date +%s) - start )) s (load $load at its start, $(cut -d' ' -f1 /proc/loadavg) at its end)"
done

echo "loaded-test: $passes passes in a row passed"
