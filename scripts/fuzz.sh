#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer), built in build/fuzz.
#   scripts/fuzz.sh TARGET [SECONDS]   runs one target (notesfile or fuzz_notesfile) for SECONDS
#                                      (default 600); new inputs it finds go to build/fuzz/corpus/
#   scripts/fuzz.sh --all SECONDS      runs every target for SECONDS each, several at a time, from the
#                                      committed seeds only (the test command's step)
#   scripts/fuzz.sh --list             names the targets
# A finding stops its target, leaves the input in build/fuzz/findings/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)

usage() {
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
}

targets() {
    ls fuzz/fuzz_*.cpp | sed 's|fuzz/\(fuzz_.*\)\.cpp|\1|'
}

case "${1:-}" in
    -h|--help|"") usage; [ -n "${1:-}" ]; exit $? ;;
    --list) targets; exit 0 ;;
esac

build() {
    # The fuzz preset names the compiler and the options; extra cache options may follow it.
    if [ ! -f build/fuzz/build.ninja ]; then
        # shellcheck disable=SC2086 # the extra options are words on purpose
        cmake --preset fuzz ${QUILLET_FUZZ_CMAKE_ARGS:-} >/dev/null
    fi
    cmake --build --preset fuzz -j "${QUILLET_FUZZ_JOBS:-$(nproc)}" --target "$@"
}

# Leaks are left to the sanitizer build's tests: the program keeps caches for the whole run.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# run_one TARGET SECONDS WORK_CORPUS LOG
run_one() {
    local target=$1 seconds=$2 work=$3 log=$4 name=${1#fuzz_}
    mkdir -p "$work" build/fuzz/findings
    "build/fuzz/fuzz/$target" "$work" "fuzz/corpus/$name" \
        -dict="fuzz/dict/$name.dict" \
        -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -artifact_prefix="$here/build/fuzz/findings/$target-" \
        -print_final_stats=1 >"$log" 2>&1
}

runs_of() {
    grep -o 'stat::number_of_executed_units: *[0-9]*' "$1" | grep -o '[0-9]*$' || echo "?"
}

if [ "$1" = "--all" ]; then
    seconds=${2:-20}
    mapfile -t all < <(targets)
    build fuzz_all
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    parallel=${QUILLET_FUZZ_PARALLEL:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}
    failed=()
    pids=()
    names=()
    for target in "${all[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
            wait -n || true
        done
        run_one "$target" "$seconds" "$work/$target" "$work/$target.log" &
        pids+=($!)
        names+=("$target")
    done
    for i in "${!pids[@]}"; do
        if ! wait "${pids[$i]}"; then
            failed+=("${names[$i]}")
        fi
    done
    for target in "${all[@]}"; do
        echo "$target: $(runs_of "$work/$target.log") runs in ${seconds} s"
    done
    if [ ${#failed[@]} -ne 0 ]; then
        for target in "${failed[@]}"; do
            echo "== $target found a fault =="
            tail -n 60 "$work/$target.log"
        done
        echo "Fuzzing found faults in: ${failed[*]} (inputs in build/fuzz/findings/)"
        exit 1
    fi
    exit 0
fi

target=fuzz_${1#fuzz_}
seconds=${2:-600}
if ! targets | grep -qx "$target"; then
    echo "No fuzz target $1; the targets are:" >&2
    targets >&2
    exit 2
fi
build "$target"
log=build/fuzz/logs/$target.log
mkdir -p build/fuzz/logs
echo "Running $target for $seconds s (log: $log)"
if run_one "$target" "$seconds" "build/fuzz/corpus/${target#fuzz_}" "$log"; then
    echo "$target: $(runs_of "$log") runs, no finding"
else
    tail -n 60 "$log"
    echo "$target found a fault (input in build/fuzz/findings/)"
    exit 1
fi
