#!/usr/bin/env bash
# Builds Quillet twice (warnings as errors; AddressSanitizer with UndefinedBehaviorSanitizer) and runs
# every test of both builds inside the private test environment (scripts/test-env.sh); then runs
# every fuzz target for a short while (scripts/fuzz.sh, a third build with clang).
#   scripts/test.sh                 everything
#   scripts/test.sh -R tst_appcore  only the tests whose name matches (passed on to ctest), no fuzzing
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLET_WERROR=ON >/dev/null
cmake --build build/ci -j "$jobs"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLET_WERROR=ON -DQUILLET_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"

here=$(pwd)
# strict string checks trip over X11 keyboard libraries reading unterminated buffers with strndup.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
scripts/test-env.sh bash -c "
    set -e
    echo '== build with warnings as errors =='
    ctest --test-dir '$here/build/ci' --output-on-failure -j 8 $*
    echo '== build with AddressSanitizer and UndefinedBehaviorSanitizer =='
    ctest --test-dir '$here/build/asan' --output-on-failure -j 8 $*
    echo '== start-up with 200 notes against bare windows (a smoke run: fails on a failed run, not on a target) =='
    '$here/build/ci/bench/bench_startup' --notes 200 --rounds 1 || [ \$? -ne 2 ]
"
if [ $# -eq 0 ]; then
    echo '== every fuzz target (libFuzzer, 20 s each) =='
    scripts/fuzz.sh --all 20
fi
