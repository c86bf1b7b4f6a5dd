#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs one of them.
#   scripts/fuzz.sh                        lists the targets
#   scripts/fuzz.sh NAME [SECONDS] [ARGS]  runs fuzz/fuzz_NAME.cpp for SECONDS (default 60),
#                                          extra ARGS go to libFuzzer (e.g. -jobs=2)
# The run grows build-fuzz/corpus/NAME from the seeds in fuzz/corpus/NAME; a finding
# is written to build-fuzz/findings/NAME/ (add it to fuzz/corpus/NAME once mended).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-fuzz

if [[ $# -eq 0 ]]; then
  for f in "$here"/fuzz/fuzz_*.cpp; do n=$(basename "$f" .cpp); echo "${n#fuzz_}"; done
  exit 0
fi
name=$1
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
[[ -f $here/fuzz/fuzz_$name.cpp ]] || { echo "no target fuzz/fuzz_$name.cpp" >&2; exit 2; }

# Several runs may start at once: one builds at a time. setup.sh installs what
# is missing, clang and its libFuzzer runtime included.
mkdir -p "$build"
exec 9>"$build/.build-lock"
flock 9
CC=clang CXX=clang++ CMAKE_BUILD_PARALLEL_LEVEL=${QB_JOBS:-4} "$here/scripts/setup.sh" --fuzz \
  --target "fuzz_$name" "$build" -DQB_FUZZ=ON -DQB_TESTS=OFF -DQB_BENCH=OFF
flock -u 9
exec 9>&-

corpus=$build/corpus/$name
findings=$build/findings/$name
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
  -timeout=10 -artifact_prefix="$findings/" "$@" "$corpus" "$here/fuzz/corpus/$name"
