#!/usr/bin/env bash
# Installs what the builds need when it is missing, builds the Linux, sanitizer
# and Windows builds, and runs every test suite. Run from anywhere, as root on Debian.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

source scripts/packages.sh
ensure_packages cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-dev g++-mingw-w64-x86-64-posix wine wine64 procps wixl msitools lintian

jobs=$(nproc)
for preset in linux linux-asan; do
    echo "== $preset: build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: test"
    ctest --preset "$preset" -j "$jobs"
done

# The Debian package on this machine: installed, upgraded, removed and purged, one
# step after another (it purges any earlier install first and last).
version=$(sed -n 's/^project(morvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
next_version=${version%.*}.$((${version##*.} + 1))
echo "== linux: the Debian package $version (and $next_version for the upgrade)"
cmake --build --preset linux -j "$jobs" --target deb deb_next
bash tests/e2e/deb_e2e.sh "build/linux/morvane_${version}_amd64.deb" \
    "build/linux/packaging/debian/morvane_${next_version}_amd64.deb"

echo "== windows: build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
echo "== windows: the MSI and the zip"
cmake --build --preset windows -j "$jobs" --target msi zip
echo "== windows: test under Wine"
trap 'tests/wine/prefix.sh stop build/windows' EXIT
tests/wine/prefix.sh start build/windows
ctest --preset windows -j "$jobs"

if [ -x scripts/fuzz.sh ]; then
    echo "== fuzz"
    scripts/fuzz.sh --quick
fi
echo "== all builds passed"
