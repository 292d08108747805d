#!/usr/bin/env bash
# Builds the test program twice, with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and with ThreadSanitizer into build-tsan/, and runs the whole suite under each
# (the tests that need a display under xvfb-run). Time limits in the tests are scaled by
# VENDARO_TEST_TIME_SCALE for the slower builds. `sanitize.sh asan` or `sanitize.sh tsan`
# does one of them.
set -euo pipefail

cd "$(dirname "$0")/.."
jobs="${SANITIZE_JOBS:-3}"
./scripts/setup.sh --packages-only

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

build_tests() {
    local dir=$1 flags=$2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
          -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
          -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
    cmake --build "$dir" --target VendaroTests --parallel "$jobs"
}

run_suite() {
    local dir=$1 scale=$2
    export VENDARO_TEST_TIME_SCALE=$scale
    "$dir/tests/VendaroTests" --gtest_filter=-Gui*
    xvfb-run -a "$dir/tests/VendaroTests" --gtest_filter=Gui*
}

asan() {
    build_tests build-asan "-fsanitize=address,undefined -fno-omit-frame-pointer -g"
    # Leaks are not checked: JUCE keeps singletons and fontconfig caches until exit.
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/scripts/ubsan.supp" \
        run_suite build-asan 4
}

tsan() {
    build_tests build-tsan "-fsanitize=thread -g"
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
        run_suite build-tsan 10
}

case "${1:-all}" in
    asan) asan ;;
    tsan) tsan ;;
    all) asan; tsan ;;
    *) echo "usage: $0 [asan | tsan]" >&2; exit 2 ;;
esac
echo "sanitize: the suite passed"
