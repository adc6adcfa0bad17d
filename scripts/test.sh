#!/usr/bin/env bash
# Builds Quillet twice (warnings as errors; AddressSanitizer with UndefinedBehaviorSanitizer) and runs
# every test of both builds inside the private test environment (scripts/test-env.sh); builds the
# program as scripts/run.sh does and starts it once; then runs every fuzz target for a short while
# (scripts/fuzz.sh, a third build with clang).
#   scripts/test.sh                 everything
#   scripts/test.sh -R tst_appcore  only the tests whose name matches (passed on to ctest), no fuzzing;
#                                   a pattern that matches no test fails (the test presets say so)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# Configure, build and test through the presets of CMakePresets.json, so a change to a preset is
# what CI runs; the sanitizers' options come from the asan test preset.
jobs=$(nproc)
for preset in ci asan; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done
# The form users run: the core linked statically, no test code beside it.
scripts/build-release.sh -j "$jobs"

here=$(pwd)
# The arguments reach ctest as they were given (a pattern such as 'tst_a|tst_b' stays one word).
scripts/test-env.sh bash -c '
    set -e
    here=$1
    shift
    cd "$here"
    echo "== build with warnings as errors =="
    ctest --preset ci "$@"
    echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer =="
    ctest --preset asan "$@"
    echo "== the program as scripts/run.sh builds it: start-up with 200 notes against bare windows (a smoke run: fails on a failed run or a crash, not on a target) =="
    status=0
    "$here/build/ci/bench/bench_startup" --notes 200 --rounds 1 --program "$here/build/release/src/quillet" || status=$?
    # 1 is a median over its target; anything else but 0 (2, a signal) is a failed run.
    if [ $status -ne 0 ] && [ $status -ne 1 ]; then
        echo "start-up smoke run failed (exit status $status)" >&2
        exit 1
    fi
' test "$here" "$@"
if [ $# -eq 0 ]; then
    echo '== every fuzz target (libFuzzer, 20 s each) =='
    scripts/fuzz.sh --all 20
fi
