#!/usr/bin/env bash
# Builds the Debian package labelsheet_<version>_amd64.deb from a Release
# build (build-release, or the folder LABELSHEET_RELEASE_DIR names) and
# checks it: its control data and dependencies and
# its contents (dpkg-deb), that apt can install it here, and, unpacked into
# a scratch root, that its program answers --version and makes a sheet
# without a display, that its man page and desktop entry are sound and that
# its fontconfig file shows Tahoma, that its changelog names this version
# and its AppStream metainfo is valid; lintian's errors fail it, its
# warnings are reported. With --install (CI, as root) it is also
# installed with apt, the installed program is run, and the package is
# purged again.
# Usage: scripts/package.sh [--install]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${LABELSHEET_RELEASE_DIR:-$root/build-release}  # the folder of run.sh
install=no
[ "${1:-}" = --install ] && install=yes

fail() { echo "package: $*" >&2; exit 1; }

bash "$root/scripts/setup.sh" >/dev/null

# A folder that already holds a Release build (the test command's, with its
# tests) is packaged as it is; any other is configured for the program alone.
if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$dir/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLABELSHEET_TESTS=OFF >/dev/null
fi
cmake --build "$dir" -j "$(nproc)" --target labelsheet man_page changelog
rm -f "$dir"/labelsheet_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^project(labelsheet VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb="$dir/labelsheet_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"

# Control data: the dependencies come from the libraries the program links,
# plus the fonts.
info=$(dpkg-deb -I "$deb")
echo "$info" | grep -E '^ (Package|Version|Architecture|Depends):'
for field in "Package: labelsheet" "Version: $version" "Architecture: amd64"; do
  echo "$info" | grep -qx " $field" || fail "control data lack \"$field\""
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-wine fonts-liberation2 fontconfig qt6-image-formats-plugins qt6-translations-l10n \
  libqt6widgets6 libqt6gui6 libqt6core6 libcups2 libhpdf-2.3.0 libuemf0 libgif7 libc6; do
  echo "$depends" | tr ',' '\n' | grep -qE "^ *$needed( |$)" || fail "Depends lacks $needed: $depends"
done

# Contents.
contents=$(dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')
for file in ./usr/bin/labelsheet ./usr/share/applications/labelsheet.desktop \
  ./usr/share/man/man1/labelsheet.1.gz ./usr/share/doc/labelsheet/copyright \
  ./usr/share/doc/labelsheet/changelog.gz ./usr/share/metainfo/io.github.labelsheet.labelsheet.metainfo.xml \
  ./usr/share/fontconfig/conf.avail/09-labelsheet-tahoma.conf \
  "./etc/fonts/conf.d/09-labelsheet-tahoma.conf -> /usr/share/fontconfig/conf.avail/09-labelsheet-tahoma.conf" \
  ./usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128}/apps/labelsheet.png; do
  echo "$contents" | grep -qxF "$file" || fail "the package lacks $file"
done
[ "$(echo "$contents" | grep -c '^\./usr/bin/[^/]')" -eq 1 ] || fail "more than the program in /usr/bin"

# Debian's policy, as lintian reads it: an error fails the package, a
# warning is reported.
lintian_status=0
lintian_report=$(lintian --no-cfg --fail-on error "$deb" 2>&1) || lintian_status=$?
[ -z "$lintian_report" ] || echo "$lintian_report" | sed 's/^/package: lintian: /'
[ "$lintian_status" -eq 0 ] || fail "lintian finds errors in $deb (status $lintian_status)"

# apt resolves every dependency on this machine's sources.
apt-get install --simulate -qq "$deb" >/dev/null || fail "apt cannot install $deb"

# The package's files, unpacked into a scratch root.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x "$deb" "$scratch/root"
program="$scratch/root/usr/bin/labelsheet"
[ "$("$program" --version)" = "labelsheet $version" ] || fail "$program --version says otherwise"
# Read whole first: grep -q stops reading at its match, and the rest of a
# long help would then end the program by SIGPIPE.
help=$("$program" --help) || fail "$program --help failed"
grep -q -- '--print \[PRINTER\]' <<<"$help" || fail "$program --help lacks --print"
mkdir "$scratch/work"
(cd "$scratch/work" && env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$scratch/work/" "$program" \
  --description "CAJA DE TORNILLOS" --code AB-123 --pdf labels.pdf >/dev/null) ||
  fail "$program does not make a sheet without a display"
[ -s "$scratch/work/labels.PDF" ] || fail "$program wrote no labels.PDF"
man_warnings=$(zcat "$scratch/root/usr/share/man/man1/labelsheet.1.gz" | groff -man -ww -z 2>&1)
[ -z "$man_warnings" ] || fail "the man page: $man_warnings"
desktop-file-validate "$scratch/root/usr/share/applications/labelsheet.desktop" || fail "the desktop entry"
# The program speaks Spanish: so do its entry in the desktop's menus and
# its page in the software centre.
for key in GenericName Comment; do
  grep -q "^$key\[es\]=" "$scratch/root/usr/share/applications/labelsheet.desktop" ||
    fail "the desktop entry has no Spanish $key"
done
changelog_version=$(zcat "$scratch/root/usr/share/doc/labelsheet/changelog.gz" | sed -n '1s/^labelsheet (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] || fail "the changelog's latest entry is $changelog_version, not $version"
# The screenshots and links are on the web: checked for their form only
# when the web cannot be reached.
metainfo="$scratch/root/usr/share/metainfo/io.github.labelsheet.labelsheet.metainfo.xml"
appstreamcli validate --pedantic "$metainfo" >"$scratch/appstream" 2>&1 ||
  appstreamcli validate --pedantic --no-net "$metainfo" >"$scratch/appstream" 2>&1 ||
  fail "the AppStream metainfo: $(cat "$scratch/appstream")"
grep -q '<launchable type="desktop-id">labelsheet.desktop</launchable>' "$metainfo" ||
  fail "the AppStream metainfo does not launch labelsheet.desktop"
grep -q '<summary xml:lang="es">' "$metainfo" || fail "the AppStream metainfo has no Spanish summary"
cat >"$scratch/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include>/etc/fonts/fonts.conf</include>
  <include>$scratch/root/usr/share/fontconfig/conf.avail/09-labelsheet-tahoma.conf</include>
  <cachedir>$scratch/fontconfig-cache</cachedir>
</fontconfig>
CONF
[ "$(FONTCONFIG_FILE="$scratch/fonts.conf" fc-match -f '%{file}' 'Tahoma:bold')" = /usr/share/wine/fonts/tahomabd.ttf ] ||
  fail "the fontconfig file does not show Tahoma"
wine_fonts=$(FONTCONFIG_FILE="$scratch/fonts.conf" fc-list -f '%{file}\n' | grep -c '^/usr/share/wine/fonts/' || true)
[ "$wine_fonts" -eq 2 ] || fail "the fontconfig file shows $wine_fonts fonts of fonts-wine, not Tahoma's 2"

if [ "$install" = yes ]; then
  apt-get install -y -qq "$deb" >/dev/null
  [ "$(/usr/bin/labelsheet --version)" = "labelsheet $version" ] || fail "the installed labelsheet --version"
  [ "$(fc-match -f '%{file}' 'Tahoma:bold')" = /usr/share/wine/fonts/tahomabd.ttf ] ||
    fail "Tahoma is not visible once installed"
  echo "package: installed; /usr/bin/labelsheet --version: $(/usr/bin/labelsheet --version)"
  # Removed again, so that what later builds and tests on this machine see
  # (which Tahoma fontconfig offers) is what a machine without it has.
  apt-get purge -y -qq labelsheet >/dev/null
  [ ! -e /usr/bin/labelsheet ] && [ ! -e /etc/fonts/conf.d/09-labelsheet-tahoma.conf ] ||
    fail "the package left files behind when purged"
fi
echo "package: checked"
