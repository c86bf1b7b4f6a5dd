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

# The normal build's packages, and clang with its libFuzzer runtime.
packages=(cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libssl3
          clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing: ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Several runs may start at once: one builds at a time.
mkdir -p "$build"
exec 9>"$build/.build-lock"
flock 9
if [[ ! -f $build/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQB_FUZZ=ON -DQB_TESTS=OFF -DQB_BENCH=OFF
fi
cmake --build "$build" --target "fuzz_$name" -- -j "${QB_JOBS:-4}"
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
