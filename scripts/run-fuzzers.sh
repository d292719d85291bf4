#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for a bounded time on its
# committed seed corpus. New inputs a run finds go to a scratch folder, never into fuzz/corpus.
# Any crash, sanitizer report, leak or hang fails the script; the input that caused it is kept
# under build/fuzz/artifacts/.
#   FUZZ_SECONDS   seconds per target (default 10)
#   FUZZ_TARGETS   names to run (default: every *_fuzz program)
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-10}
build=build/fuzz

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! { cmake --preset fuzz && cmake --build "$build" --target fuzzers -j "$(nproc)"; } \
    >"$scratch/build.log" 2>&1; then
    echo "--- building the fuzz targets FAILED:"
    tail -n 40 "$scratch/build.log"
    exit 1
fi

targets=${FUZZ_TARGETS:-}
if [ -z "$targets" ]; then
    for f in fuzz/*_fuzz.cpp; do
        [ -e "$f" ] && targets+=" $(basename "$f" .cpp)"
    done
fi

# The longest input each target may try: libFuzzer would otherwise stop at its longest seed (or
# 4 KiB), far below a whole project with every kind, DJ buttons and tool tips.
max_len_of() {
    case "$1" in
        project_fuzz | dj_fuzz) echo 262144 ;;
        *) echo 65536 ;;
    esac
}

artifacts="$build/artifacts"
mkdir -p "$artifacts"

status=0
for target in $targets; do
    program="$build/fuzz/$target"
    seeds="fuzz/corpus/${target%_fuzz}"
    work="$scratch/$target"
    mkdir -p "$work"
    corpora=("$work")
    [ -d "$seeds" ] && corpora+=("$seeds")
    echo "--- fuzzing $target for ${seconds}s"
    if ! "$program" -max_total_time="$seconds" -max_len="$(max_len_of "$target")" -timeout=10 \
        -rss_limit_mb=2048 \
        -print_final_stats=0 -artifact_prefix="$artifacts/$target-" "${corpora[@]}" \
        >"$scratch/$target.log" 2>&1; then
        echo "--- $target FAILED:"
        tail -n 40 "$scratch/$target.log"
        status=1
    else
        grep -E '^Done [0-9]+ runs' "$scratch/$target.log" | tail -n 1
    fi
done
exit $status
