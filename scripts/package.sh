#!/usr/bin/env bash
# Builds the Debian package from the program in build/ (the tree run.sh and
# test.sh use, so nothing is compiled twice) and checks it. The package holds
# the program (with its help built in), its desktop entry, the type of its
# link files, its metainfo, its manual pages and its theme icons.
#   scripts/package.sh      ->  build-pkg/quillbarrow_<version>_<arch>.deb
# Install it with: sudo apt-get install ./build-pkg/quillbarrow_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
out=$here/build-pkg
"$here/scripts/setup.sh" --packaging --target quillbarrow "$build"
# The install rules, the icons and the manual pages join the tree; the program is the same.
cmake "$build" -DQB_PACKAGE=ON >/dev/null
cmake --build "$build" --target quillbarrow qb_icons qb_manpages
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
deb=$(ls "$out"/quillbarrow_*.deb)
"$here/scripts/check-package.sh" "$deb"
echo "Built $deb"
