#!/usr/bin/env bash
# Installs what is missing (Debian 12), then configures and builds incrementally.
# Usage: scripts/setup.sh [--target NAME] [--packaging] [--fuzz] [--bench] [--profile] [build-dir] [extra cmake args...]
#   --target NAME  build only NAME (and what it needs) instead of everything
#   --packaging    also install the tools that build and check the .deb
#   --fuzz         also install clang and its libFuzzer runtime (scripts/fuzz.sh)
#   --bench        also install the peers and the virtual screen of the window benchmark (bench/window.sh)
#   --profile      also install perf, to see where a benchmark's time goes (bench/README.md)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=()
packaging=0
fuzz=0
bench=0
profile=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --target) target=(--target "$2"); shift 2 ;;
    --packaging) packaging=1; shift ;;
    --fuzz) fuzz=1; shift ;;
    --bench) bench=1; shift ;;
    --profile) profile=1; shift ;;
    *) break ;;
  esac
done
build=${1:-$here/build}
shift || true

packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
          zlib1g-dev libssl3 fonts-ipafont-gothic qt6-translations-l10n clang-format)
# cpack's DEB generator reads the binary's libraries with dpkg-shlibdeps and file;
# the package check validates the desktop entry, the link files' type (and asks
# the desktop's own tools for it), the metainfo and the manual pages.
[[ $packaging -eq 0 ]] || packages+=(dpkg-dev file desktop-file-utils shared-mime-info xdg-utils
                                     libfile-mimeinfo-perl libxml2-utils appstream man-db)
[[ $fuzz -eq 0 ]] || packages+=(clang libclang-rt-14-dev)
# time gives a peer's peak memory; import takes the screenshots; perf records where the program's time goes.
[[ $bench -eq 0 ]] || packages+=(wget2 curl wget time xvfb xdotool x11-utils imagemagick linux-perf nginx-light openssl)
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

if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build "$build" "${target[@]}" -- -k 0
