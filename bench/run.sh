#!/usr/bin/env bash
# Every figure of crawling and storing in one run: the Release build (made or
# brought up to date in build-release/), then the real program through its
# window beside its peers on every site (bench/window.sh), then the in-process
# benchmarks. Everything is printed and kept in build-release/window/.
#
#   bench/run.sh [ROUNDS]   (default 3; the 3000-page site, minutes a round, runs once)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-3}
build=$here/build-release
"$here/scripts/setup.sh" --bench "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
out=${QB_OUT:-$build/window}
mkdir -p "$out"

for site in site300 site300same small200 small2000 big200 big20x20; do
  "$here/bench/window.sh" "$site" "$rounds"
  echo
done
"$here/bench/window.sh" site3000 1
echo

for bench in "bench_crawl site" "bench_crawl large" bench_store; do
  echo "== $bench (in-process)"
  # shellcheck disable=SC2086
  "$build/bench/"$bench | tee "$out/${bench// /-}.txt"
  echo
done
