#!/usr/bin/env bash
# Checks a built .deb: it holds the program, its desktop entry, the type of
# its link files, its metainfo, its manual pages and its theme icons; each of
# them validates and names what the package holds; the package depends on the
# Qt and zlib libraries the program links. The desktop's own tools are asked
# about the type in a private data folder; once this very package is
# installed, the installed system is asked too.
#   scripts/check-package.sh build-pkg/quillbarrow_<version>_<arch>.deb
set -euo pipefail
deb=${1:?usage: check-package.sh PACKAGE.deb}
fail=0
problem() { echo "check-package: $*" >&2; fail=1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
has() { grep -qxF "./$1" <<<"$contents" || problem "missing $1"; }

desktop=usr/share/applications/quillbarrow.desktop
mimexml=usr/share/mime/packages/quillbarrow.xml
metainfo=usr/share/metainfo/invalid.quillbarrow.Quillbarrow.metainfo.xml
manpages=(usr/share/man/man1/quillbarrow.1.gz usr/share/man/ja/man1/quillbarrow.1.gz)
linktype=application/x-quillbarrow-links
has usr/bin/quillbarrow
has "$desktop"
has "$mimexml"
has "$metainfo"
for page in "${manpages[@]}"; do has "$page"; done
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
  grep -qx 'Exec=quillbarrow %f' "$work/$desktop" || problem "Exec does not pass the file: $exec_line"
  grep -qx "MimeType=$linktype;" "$work/$desktop" || problem "MimeType is not $linktype"
fi

# A link file by its name and, without one, by its signature.
printf 'Quillbarrow Ver2.00\0\0\0\0\0\0\0\0' >"$work/site.nod"
cp "$work/site.nod" "$work/site"
# Asks the desktop's tools (the generic ones, whatever desktop runs this).
ask() { env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION "$@"; }

if [[ -f $work/$mimexml ]]; then
  xmllint --noout "$work/$mimexml" || problem "$mimexml is not well-formed"
  grep -q "<mime-type type=\"$linktype\">" "$work/$mimexml" || problem "$mimexml does not define $linktype"
  # The type in a data folder of its own, with the package's desktop entry beside it.
  data=$work/xdg
  mkdir -p "$data/mime/packages" "$data/applications"
  cp "$work/$mimexml" "$data/mime/packages/"
  [[ -f $work/$desktop ]] && cp "$work/$desktop" "$data/applications/"
  errors=$(XDG_DATA_DIRS=$data:/usr/share update-mime-database "$data/mime" 2>&1) \
    || problem "update-mime-database failed"
  [[ -z $errors ]] || problem "update-mime-database: $errors"
  update-desktop-database "$data/applications" || problem "update-desktop-database failed"
  private=(XDG_DATA_HOME=$work/none XDG_CONFIG_HOME=$work/none XDG_DATA_DIRS=$data:/usr/share)
  for f in site.nod site; do
    got=$(ask "${private[@]}" xdg-mime query filetype "$work/$f" 2>&1) || true
    [[ $got == "$linktype" ]] || problem "xdg-mime query filetype $f: $got"
  done
  got=$(ask "${private[@]}" xdg-mime query default "$linktype" 2>&1) || true
  [[ $got == quillbarrow.desktop ]] || problem "xdg-mime query default $linktype: $got"
fi

if [[ -f $work/$metainfo ]]; then
  appstreamcli validate --no-net "$work/$metainfo" >"$work/appstream.log" 2>&1 \
    || problem "appstreamcli validate failed: $(cat "$work/appstream.log")"
  grep -q '<launchable type="desktop-id">quillbarrow.desktop</launchable>' "$work/$metainfo" \
    || problem "the metainfo does not launch quillbarrow.desktop"
  grep -q "<mediatype>$linktype</mediatype>" "$work/$metainfo" || problem "the metainfo does not provide $linktype"
fi

# The manual pages render without a warning and name every option the program's
# help names (asked of the packaged program, with no display).
options=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/usr/bin/quillbarrow" --help \
  | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]*//' | sort -u) || problem "quillbarrow --help failed"
[[ -n $options ]] || problem "quillbarrow --help names no option"
for page in "${manpages[@]}"; do
  [[ -f $work/$page ]] || continue
  text=$(LANG=C.UTF-8 MANWIDTH=80 timeout 60 man --warnings -l "$work/$page" 2>"$work/man.log") \
    || problem "man -l $page failed, or ran over a minute (troff can loop on a line it cannot break)"
  [[ -s $work/man.log ]] && problem "man -l $page: $(cat "$work/man.log")"
  for o in $options; do
    grep -qe "$o" <<<"$text" || problem "$page does not name $o"
  done
done

# This package installed: the system's own databases know the type.
installed=$(dpkg-query -W -f='${Status} ${Version}' quillbarrow 2>/dev/null || true)
if [[ $installed == "install ok installed $(dpkg-deb -f "$deb" Version)" ]]; then
  got=$(cd "$work" && ask xdg-mime query filetype site.nod 2>&1) || true
  [[ $got == "$linktype" ]] || problem "installed: xdg-mime query filetype site.nod: $got"
  got=$(ask xdg-mime query default "$linktype" 2>&1) || true
  [[ $got == quillbarrow.desktop ]] || problem "installed: xdg-mime query default $linktype: $got"
  [[ $(man -w quillbarrow) == /usr/share/man/man1/quillbarrow.1.gz ]] || problem "installed: man -w quillbarrow"
  LANG=C.UTF-8 MANWIDTH=80 man quillbarrow 2>/dev/null | grep -q -- --crawl || problem "installed: man quillbarrow"
  echo "check-package: the installed package was asked too"
fi

# The description's lines within 80 columns.
long=$(dpkg-deb -I "$deb" control \
  | awk '/^Description:/ { d = 1 } d && !/^(Description:| )/ { d = 0 } d && length($0) > 80')
[[ -z $long ]] || problem "description lines wider than 80 columns: $long"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6network6 libqt6svg6 zlib1g; do
  grep -q "$lib" <<<"$depends" || problem "Depends lacks $lib: $depends"
done

[[ $fail -eq 0 ]] && echo "check-package: $deb is fine"
exit "$fail"
