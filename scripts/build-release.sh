#!/usr/bin/env bash
# Builds the program as users run it: the core as a static library, the tests off, RelWithDebInfo
# (build/release). scripts/run.sh starts what it builds; scripts/test.sh builds it too and starts it
# once, so a form of the build that only users make cannot fail unseen. Arguments go to the build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLET_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target quillet "$@"
