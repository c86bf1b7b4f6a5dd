#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
#   scripts/test.sh            the normal build (build/)
#   scripts/test.sh --sanitize the AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${1:-} == --sanitize ]]; then
  build=$here/build-asan
  "$here/scripts/setup.sh" "$build" -DQB_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  build=$here/build
  "$here/scripts/setup.sh" "$build"
fi
cd "$build"
ctest --output-on-failure -j "$(nproc)"
