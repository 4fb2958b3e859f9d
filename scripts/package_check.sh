#!/usr/bin/env bash
# Builds the Debian package in build-deb/ (Release, the program only) and judges it with Debian's
# own tools: lintian without an error or a warning, desktop-file-validate on both desktop entries,
# appstreamcli on the AppStream metadata, and the program unpacked from the package answering
# --version without a display.
#   [build dir]   instead of build-deb/
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

dir=${1:-$KORVITAN_ROOT/build-deb}
started=$SECONDS
korvitan_install_packages

korvitan_build "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKORVITAN_WITH_SIM=OFF \
  -DKORVITAN_BENCH=OFF -- korvitan
rm -f "$dir"/korvitan_*.deb
(cd "$dir" && cpack -G DEB)
debs=("$dir"/korvitan_*.deb)
deb=${debs[0]}

echo "--- lintian $deb"
lintian --fail-on error,warning "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

# The entries as the package ships them; the autostart one is installed as korvitan.desktop.
for entry in usr/share/applications/korvitan.desktop etc/xdg/autostart/korvitan.desktop; do
  echo "--- desktop-file-validate $entry"
  report=$(desktop-file-validate "$root/$entry" 2>&1) || true
  if [ -n "$report" ]; then echo "$report" >&2; exit 1; fi
done

# The metadata as installed, its launchable entry included; then with the screenshots the build
# leaves out while their web address is unknown, so that they stay valid too.
echo "--- appstreamcli validate-tree"
appstreamcli validate-tree --no-net --strict --pedantic "$root"
echo "--- appstreamcli validate (with screenshots)"
sed 's|@KORVITAN_SCREENSHOT_URL@|https://example.org/korvitan/screenshots|' \
  "$KORVITAN_ROOT/packaging/io.github.korvitan.korvitan.metainfo.xml.in" \
  >"$root/io.github.korvitan.korvitan.metainfo.xml"
appstreamcli validate --no-net --strict --pedantic "$root/io.github.korvitan.korvitan.metainfo.xml"

echo "--- the unpacked program's --version"
expected="korvitan $(dpkg-deb -f "$deb" Version)"
version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$root/usr/bin/korvitan" --version)
if [ "$version" != "$expected" ]; then
  echo "korvitan --version printed \"$version\", expected \"$expected\"" >&2
  exit 1
fi
echo "$version"

echo "Package checks passed in $((SECONDS - started)) s: $deb"
