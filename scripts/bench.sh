#!/usr/bin/env bash
# Builds the benchmarks and runs every measurement, writing the figures to
# build/bench/results/DATE/ (one file per measurement plus summary.txt).
#   scripts/bench.sh            in-process benchmarks, burst launch (Linux and Wine: the raw loops, the worker
#                               pass and the program in interleaved rounds), footprint, check --all-hosts, rhythm
#   scripts/bench.sh --soak     the soak runs instead: Linux 600 s, Windows build under Wine 180 s
# Needs root on Debian for the peers: busybox crond (busybox-static) and Debian's
# cron, installed when missing, run only against local files, and ended at exit.
# Never part of the test command: these are measurements, not assertions.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mode=${1:-all}
case $mode in all | --soak) ;; *) echo "usage: scripts/bench.sh [--soak]" >&2; exit 2 ;; esac

source scripts/packages.sh
ensure_packages libbenchmark-dev busybox-static cron procps

jobs=$(nproc)
echo "== build: bench (Linux), bench-windows (Windows, for Wine)"
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"
cmake --preset bench-windows >/dev/null
cmake --build --preset bench-windows -j "$jobs"

results=$root/build/bench/results/$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$results"
run() {  # run NAME COMMAND...: shows the output and keeps it
    local name=$1
    shift
    echo "== $name: $*" | tee "$results/$name.txt"
    "$@" 2>&1 | tee -a "$results/$name.txt"
}

if [ "$mode" = --soak ]; then
    run soak-linux bench/soak.sh build/bench 600 200 5 || true
    run soak-wine bench/soak.sh build/bench-windows 180 50 5 || true
else
    # The footprint compares link variants of the same program: as built (libstdc++
    # shared), libstdc++ and libgcc linked in, and wholly static.
    for variant in static-libstdcxx:"-static-libstdc++ -static-libgcc" static:"-static"; do
        name=${variant%%:*}
        cmake --preset bench -B "build/bench-$name" -DCMAKE_EXE_LINKER_FLAGS="${variant#*:}" >/dev/null
        cmake --build "build/bench-$name" --target morvane -j "$jobs"
    done
    run in-process build/bench/bench/morvane_bench --benchmark_repetitions=3 --benchmark_min_time=0.5
    run burst-linux bench/burst.sh build/bench 1024
    run burst-wine bench/burst.sh build/bench-windows 1024
    run footprint bench/footprint.sh morvane=build/bench/morvane \
        morvane-static-libstdcxx=build/bench-static-libstdcxx/morvane morvane-static=build/bench-static/morvane
    run check-hosts bench/check_hosts.sh build/bench
    run rhythm bench/rhythm.sh build/bench 300 1000 10
fi

# The summary: each measurement's closing figures, from the line that opens them.
summary_part() {
    case $1 in
    in-process) sed -n '/^Load cost/,$p' "$2" ;;
    burst-*) grep -E '^(busybox-crond|debian-cron) ' "$2" || true
             sed -n '/^Starts per second/,$p' "$2" ;;
    footprint) sed -n '/^== footprint with/,$p' "$2" ;;
    check-hosts) sed -n '/^== check --all-hosts/,$p' "$2" ;;
    soak-*) sed -n '/^== soak summary/,$p' "$2" ;;
    rhythm) grep -E '^(morvane|raw-posix-spawn):|^   lateness' "$2" || true ;;
    esac
}
{
    echo "Figures of $(date -u +%FT%TZ) on $(nproc) CPUs ($(uname -r)); command: scripts/bench.sh $*"
    for file in "$results"/*.txt; do
        name=$(basename "$file" .txt)
        [ "$name" = summary ] && continue
        echo
        sed -n '1p' "$file"
        summary_part "$name" "$file"
    done
} >"$results/summary.txt"
echo "== figures in $results (summary.txt)"
