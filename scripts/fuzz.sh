#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ into build-fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (`fuzz.sh build`), or runs each of them at the same time for a
# bounded time (`fuzz.sh run [SECONDS]`, 600 by default), one process each, and reports the
# executions and coverage of each. A run fails when any harness found something; its input
# is left in build-fuzz/findings/HARNESS/ and belongs in tests/hostile/ under its reader's
# prefix once the reader is mended.
set -euo pipefail

cd "$(dirname "$0")/.."
build=build-fuzz
jobs="${FUZZ_JOBS:-3}"

build_harnesses() {
    ./scripts/setup.sh --packages-only clang libclang-rt-14-dev
    local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVENDARO_FUZZ=ON \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
          -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
    cmake --build "$build" --target VendaroFuzzers --parallel "$jobs"
}

# The seeds of a harness: its own files in fuzz/seeds/, and the regression files its reader
# takes.
seed_harness() {
    local name=$1 corpus=$2
    mkdir -p "$corpus"
    cp -n fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null || true
    local prefixes
    case "$name" in
        JsonReaderFuzz|UpdateAnswerFuzz) prefixes="json-" ;;
        ManifestFuzz) prefixes="json- manifest-" ;;
        FavouritesFuzz) prefixes="json- favourites-" ;;
        EngineAnswerFuzz) prefixes="json-" ;;
        SettingsStateXmlFuzz) prefixes="xml- state-" ;;
        AudioOpeningFuzz) prefixes="wav-" ;;
        AiffOpeningFuzz) prefixes="aiff-" ;;
        FlacOpeningFuzz) prefixes="flac-" ;;
        OggOpeningFuzz) prefixes="ogg-" ;;
        Mp3OpeningFuzz) prefixes="mp3-" ;;
        *) prefixes="" ;;
    esac
    for prefix in $prefixes; do
        cp -n tests/hostile/"$prefix"* "$corpus"/ 2>/dev/null || true
    done
    # The export harnesses take a sound of any format after one byte that names it.
    case "$name" in
        SamplerWavExportFuzz|KitExportFuzz)
            local byte=0
            for prefix in wav- aiff- flac- ogg- mp3-; do
                for file in tests/hostile/"$prefix"*; do
                    [ -f "$file" ] || continue
                    local seed="$corpus/$(basename "$file").bin"
                    [ -e "$seed" ] || { printf "\\$(printf %03o "$byte")" >"$seed"; cat "$file" >>"$seed"; }
                done
                byte=$((byte + 1))
            done ;;
    esac
}

run_harnesses() {
    local seconds=${1:-600}
    local harnesses=()
    for source in fuzz/*Fuzz.cpp; do harnesses+=("$(basename "$source" .cpp)"); done
    mkdir -p "$build/logs"

    local pids=()
    for name in "${harnesses[@]}"; do
        local corpus="$build/corpus/$name" findings="$build/findings/$name/"
        seed_harness "$name" "$corpus"
        mkdir -p "$findings"
        ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=0" UBSAN_OPTIONS="print_stacktrace=1" \
            "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536 \
            -print_final_stats=1 -artifact_prefix="$findings" "$corpus" >"$build/logs/$name.log" 2>&1 &
        pids+=($!)
    done

    local failed=0
    for i in "${!harnesses[@]}"; do
        local name=${harnesses[$i]}
        wait "${pids[$i]}" || failed=1
        local log="$build/logs/$name.log"
        local runs cov
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
        cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo "?")
        if ls "$build/findings/$name/"* >/dev/null 2>&1; then
            echo "$name: FOUND $(ls "$build/findings/$name/" | tr '\n' ' ')(log: $log)"
            failed=1
        else
            echo "$name: $runs executions, coverage $cov, no finding"
        fi
    done
    return $failed
}

case "${1:-build}" in
    build) build_harnesses ;;
    run) run_harnesses "${2:-600}" ;;
    *) echo "usage: $0 build | run [SECONDS]" >&2; exit 2 ;;
esac
