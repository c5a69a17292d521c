#!/usr/bin/env bash
# Installs what the builds need when it is missing, builds the Linux, sanitizer
# and Windows builds (the MSI and the zip included), runs every test suite, then
# fuzzes the reader and the task table for a short while. Run from anywhere, as
# root on Debian.
#   scripts/test.sh          every lane: linux, linux-asan and windows side by side
#                            (each in a build directory and Wine prefix of its
#                            own, its output in build/lanes/LANE.log, shown when it
#                            ends), then fuzz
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

# The packages of each lane; all are installed before any lane runs, since two
# package installs cannot run at once.
lane_packages() {
    case $1 in
    linux | linux-asan) echo cmake ninja-build g++ libgtest-dev libgmock-dev faketime lintian prometheus prometheus-node-exporter python3 curl ;;
    windows) echo cmake ninja-build googletest g++-mingw-w64-x86-64-posix wine wine64 wixl msitools prometheus prometheus-node-exporter python3 curl ;;
    fuzz) echo cmake ninja-build clang libclang-rt-dev ;;
    esac
}

native_lane() {
    local preset=$1
    echo "== $preset: build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: test"
    ctest --preset "$preset" -j "$jobs"
}

# The build makes the MSI and the zip too (their targets are part of all).
windows_lane() {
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
    local version next_version
    version=$(sed -n 's/^project(morvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    next_version=${version%.*}.$((${version##*.} + 1))
    echo "== linux: the Debian package $version (and $next_version for the upgrade)"
    cmake --build --preset linux -j "$jobs" --target deb deb_next
    bash tests/e2e/deb_e2e.sh "build/linux/morvane_${version}_amd64.deb" \
        "build/linux/packaging/debian/morvane_${next_version}_amd64.deb"
}

fuzz_lane() {
    echo "== fuzz"
    scripts/fuzz.sh --quick
}

run_lane() {
    case $1 in
    # Each step on a line of its own: in an && list, bash's -e would not stop at a failed test.
    linux)
        native_lane linux
        debian_package_steps
        ;;
    linux-asan) native_lane linux-asan ;;
    windows) windows_lane ;;
    fuzz) fuzz_lane ;;
    esac
}

# The build lanes side by side, each writing its own log; a lane's log is shown
# whole once it ended, and the run fails when any lane failed.
run_side_by_side() {
    local logs=build/lanes lane failed=()
    local -A pid_of
    mkdir -p "$logs"
    for lane in "$@"; do
        echo "== $lane: started (build/lanes/$lane.log)"
        (run_lane "$lane") >"$logs/$lane.log" 2>&1 &
        pid_of[$lane]=$!
    done
    for lane in "$@"; do
        if wait "${pid_of[$lane]}"; then
            echo "== $lane: passed"
        else
            failed+=("$lane")
        fi
    done
    for lane in "$@"; do
        echo "======== $lane"
        cat "$logs/$lane.log"
    done
    if [ ${#failed[@]} -gt 0 ]; then
        echo "== failed: ${failed[*]}"
        exit 1
    fi
}

packages=()
for lane in "${lanes[@]}"; do
    read -r -a lane_needs <<<"$(lane_packages "$lane")"
    packages+=("${lane_needs[@]}")
done
ensure_packages "${packages[@]}"

if [ ${#lanes[@]} -eq 1 ]; then
    run_lane "${lanes[0]}"
else
    run_side_by_side linux linux-asan windows
    run_lane fuzz
fi
echo "== passed: ${lanes[*]}"
