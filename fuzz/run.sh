#!/bin/sh
# Runs every fuzz target for KALPORA_FUZZ_SECONDS seconds each (at most 60; 5 targets stay within
# 5 minutes) in a clang build of its own (build-fuzz beside build/). A crashing input is copied to
# fuzz/regressions/<target>/, where ordinary test runs replay it. Exit 77 (skipped) when
# KALPORA_FUZZ_SECONDS is not set or 0, or clang is missing; 1 when a target found a failure.
set -eu
seconds=${KALPORA_FUZZ_SECONDS:-}
[ -n "$seconds" ] || { echo "KALPORA_FUZZ_SECONDS not set: fuzzing skipped"; exit 77; }
[ "$seconds" -gt 0 ] || { echo "KALPORA_FUZZ_SECONDS is 0: fuzzing skipped"; exit 77; }
[ "$seconds" -le 60 ] || seconds=60
command -v clang++ > /dev/null || { echo "clang++ missing: fuzzing skipped"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
source=$(dirname "$here")
build=$source/build-fuzz
mkdir -p "$build"
log=$build/build.log
# The libraries under test are instrumented too, so coverage guides the fuzzing into them. Tests
# are configured (benchmarks link their support library) but only the fuzz targets are built.
CC=clang CXX=clang++ cmake -S "$source" -B "$build" -G Ninja -DKALPORA_FUZZ=ON \
    -DKALPORA_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" > "$log" 2>&1 ||
    { tail -20 "$log"; exit 1; }
# libFuzzer ends without running exit handlers: the targets' work folders go into a folder of the
# run's own, removed at the end.
export TMPDIR="$build/tmp"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$source/scripts/lsan-suppressions.txt}
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT
status=0
for target in frame_decoder messages command_line settings pdf_office; do
    cmake --build "$build" --target ${target}_fuzz >> "$log" 2>&1 || { tail -20 "$log"; exit 1; }
    corpus=$build/corpus/$target
    mkdir -p "$corpus" "$here/regressions/$target"
    # An input that takes more than 20 s counts as a failure (a hang), as one over 2 GB does.
    if ! "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -timeout=20 \
        -artifact_prefix="$build/${target}-" "$corpus" "$here/regressions/$target" \
        > "$build/$target.log" 2>&1; then
        status=1
        cp "$build/${target}-"* "$here/regressions/$target/" 2> /dev/null || true
    fi
    grep -E "stat::number_of_executed_units|cov:|ERROR" "$build/$target.log" | tail -3 |
        sed "s/^/$target: /"
done
exit $status
