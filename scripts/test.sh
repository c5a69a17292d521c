#!/usr/bin/env bash
# Installs what the builds need when it is missing, builds the Linux, sanitizer
# and Windows builds (the MSI and the zip included), runs every test suite, then
# fuzzes the reader and the task table for a short while. Run from anywhere, as
# root on Debian.
#   scripts/test.sh          every lane
#   scripts/test.sh LANE     one lane: linux, linux-asan, windows or fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

lanes=(linux linux-asan windows fuzz)
if [ $# -gt 1 ] || { [ $# -eq 1 ] && [[ " ${lanes[*]} " != *" $1 "* ]]; }; then
    echo "usage: scripts/test.sh [linux | linux-asan | windows | fuzz]" >&2
    exit 2
fi
[ $# -eq 0 ] || lanes=("$1")
jobs=$(nproc)

native_lane() {
    local preset=$1
    ensure_packages cmake ninja-build g++ libgtest-dev libgmock-dev faketime
    echo "== $preset: build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: test"
    ctest --preset "$preset" -j "$jobs"
}

# The build makes the MSI and the zip too (their targets are part of all).
windows_lane() {
    ensure_packages cmake ninja-build googletest g++-mingw-w64-x86-64-posix wine wine64 wixl msitools
    echo "== windows: build"
    cmake --preset windows >/dev/null
    cmake --build --preset windows -j "$jobs"
    echo "== windows: test under Wine"
    trap 'tests/wine/prefix.sh stop build/windows' EXIT
    tests/wine/prefix.sh start build/windows
    ctest --preset windows -j "$jobs"
    tests/wine/prefix.sh stop build/windows
    trap - EXIT
}

# The Debian package on this machine: installed, upgraded, removed and purged, one
# step after another (it purges any earlier install first and last).
debian_package_steps() {
    ensure_packages lintian
    local version next_version
    version=$(sed -n 's/^project(morvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    next_version=${version%.*}.$((${version##*.} + 1))
    echo "== linux: the Debian package $version (and $next_version for the upgrade)"
    cmake --build --preset linux -j "$jobs" --target deb deb_next
    bash tests/e2e/deb_e2e.sh "build/linux/morvane_${version}_amd64.deb" \
        "build/linux/packaging/debian/morvane_${next_version}_amd64.deb"
}

fuzz_lane() {
    ensure_packages cmake ninja-build clang libclang-rt-dev
    echo "== fuzz"
    scripts/fuzz.sh --quick
}

for lane in "${lanes[@]}"; do
    case $lane in
    # Each step on a line of its own: in an && list, bash's -e would not stop at a failed test.
    linux)
        native_lane linux
        debian_package_steps
        ;;
    linux-asan) native_lane linux-asan ;;
    windows) windows_lane ;;
    fuzz) fuzz_lane ;;
    esac
done
echo "== passed: ${lanes[*]}"
