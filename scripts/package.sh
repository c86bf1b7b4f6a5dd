#!/usr/bin/env bash
# Builds the Debian package in build-pkg/ (program, desktop entry, theme icons;
# the help is built into the program), then checks it.
#   scripts/package.sh      ->  build-pkg/quillbarrow_<version>_<arch>.deb
# Install it with: sudo apt-get install ./build-pkg/quillbarrow_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build-pkg
"$here/scripts/setup.sh" --packaging "$build" -DCMAKE_BUILD_TYPE=Release -DQB_PACKAGE=ON -DQB_TESTS=OFF \
  -DQB_BENCH=OFF
rm -f "$build"/quillbarrow_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/quillbarrow_*.deb)
"$here/scripts/check-package.sh" "$deb"
echo "Built $deb"
