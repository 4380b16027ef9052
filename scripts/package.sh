#!/usr/bin/env bash
# Builds the release form of the client (system trust only, no development
# certificate) and packs it as a Debian package with CPack. Leaves exactly
# one .deb in the build folder, shows what dpkg-deb sees in it, and fails
# when desktop-file-validate refuses its desktop entry or lintian reports an
# error (warnings are shown, not fatal).
# Usage: scripts/package.sh <build-dir> [game-host]   (JOBS: parallel jobs, default 2)
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 <build-dir> [game-host]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
host=${2:-}
jobs=${JOBS:-2}

# The compile and link flags of a Debian package build, with every hardening
# feature; no debug information, since the package is stripped anyway.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
ldflags=$(dpkg-buildflags --get LDFLAGS)

args=(
  -DCMAKE_BUILD_TYPE=Release
  -DTALMIRE_DEV_TRUSTED_CERT=
  -DTALMIRE_BUILD_TESTS=OFF
  -DTALMIRE_BUILD_BENCH=OFF
  "-DCMAKE_C_FLAGS=$cflags"
  "-DCMAKE_CXX_FLAGS=$cxxflags"
  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
  "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags"
)
if [ -n "$host" ]; then args+=("-DTALMIRE_GAME_HOST=$host"); fi
cmake -S "$root" -B "$build" "${args[@]}"
cmake --build "$build" -j "$jobs"

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB)
shopt -s nullglob
debs=("$build"/*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "expected one .deb in $build, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}

echo "== dpkg-deb --info $deb"
dpkg-deb --info "$deb"
echo "== dpkg-deb --contents $deb"
dpkg-deb --contents "$deb"

work=$(mktemp -d "${TMPDIR:-/tmp}/talmire-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
dpkg-deb --extract "$deb" "$work"
echo "== desktop-file-validate"
desktop-file-validate "$work"/usr/share/applications/*.desktop
echo "== lintian"
lintian --fail-on error "$deb"

echo "package: $deb"
