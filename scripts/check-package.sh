#!/usr/bin/env bash
# Checks a built .deb: it holds the program, its desktop entry and its theme
# icons, the desktop entry validates and names what the package holds, and
# the package depends on the Qt and zlib libraries the program links.
#   scripts/check-package.sh build-pkg/quillbarrow_<version>_<arch>.deb
set -euo pipefail
deb=${1:?usage: check-package.sh PACKAGE.deb}
fail=0
problem() { echo "check-package: $*" >&2; fail=1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
has() { grep -qxF "./$1" <<<"$contents" || problem "missing $1"; }

desktop=usr/share/applications/quillbarrow.desktop
has usr/bin/quillbarrow
has "$desktop"
has usr/share/icons/hicolor/scalable/apps/quillbarrow.svg
for size in 16 22 24 32 48 64 128 256; do
  has "usr/share/icons/hicolor/${size}x${size}/apps/quillbarrow.png"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"

# Each PNG has the size of its folder.
for png in "$work"/usr/share/icons/hicolor/*x*/apps/quillbarrow.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  file -b "$png" | grep -q "PNG image data, ${size/x/ x }," || problem "$png is not a ${size} PNG"
done

if [[ -f $work/$desktop ]]; then
  desktop-file-validate "$work/$desktop" || problem "desktop-file-validate failed"
  exec_line=$(sed -n 's/^Exec=//p' "$work/$desktop")
  [[ -x $work/usr/bin/${exec_line%% *} ]] || problem "Exec=$exec_line is not the packaged program"
  grep -qx 'Icon=quillbarrow' "$work/$desktop" || problem "Icon is not quillbarrow"
  grep -qx 'Name\[ja\]=クイルバロウ' "$work/$desktop" || problem "no Japanese name"
  grep -qx 'Categories=Network;FileTransfer;' "$work/$desktop" || problem "categories"
fi

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6network6 libqt6svg6 zlib1g; do
  grep -q "$lib" <<<"$depends" || problem "Depends lacks $lib: $depends"
done

[[ $fail -eq 0 ]] && echo "check-package: $deb is fine"
exit "$fail"
