#!/usr/bin/env bash
# A foreground run of the real program that reloads its changed schedule again and
# again holds no more open descriptors at the end than after its first reload: the
# process's entries in /proc/PID/fd (under Wine, the Windows program's process keeps
# a descriptor for each open file handle).
#   reload_descriptors_e2e.sh PROGRAM [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
program=$1
runner=${2:-}
reloads=12

e2e_work_dir reload-descriptors

name=$(basename "$program")
cp "$program" "$work/"
cd "$work"
ini="${name%.exe}.ini"

# Every round's schedule differs, and its stamp is a second later than the last.
write_schedule() {
    {
        echo "unit=1"
        echo "name=round$1"
        echo "+task=\"1,1000,%%name%%\""
    } >"$ini"
    touch -d "@$(($2 + $1))" "$ini"
}

listings() {
    grep -c "^Task list" <(plain out.txt) || true
}

listed_more_than() {
    [ "$(listings)" -gt "$1" ]
}

open_descriptors() {
    ls "/proc/$pid/fd" | wc -l
}

start=$(date +%s)
write_schedule 0 "$start"
$runner "./$name" -run >out.txt 2>err.txt </dev/null &
pid=$!
wait_until 60 listed_more_than 0 || { plain out.txt; plain err.txt; fail "the run did not list its tasks"; }

for round in $(seq 1 $reloads); do
    write_schedule "$round" "$start"
    wait_until 30 listed_more_than "$round" || { plain out.txt; fail "reload $round was not listed"; }
    [ "$round" -eq 1 ] && first=$(open_descriptors)
done
last=$(open_descriptors)

stop_run_cleanly
echo "--- open descriptors after the first reload: $first, after reload $reloads: $last"
[ "$last" -le "$first" ] || fail "$((last - first)) descriptors more after $reloads reloads"
echo "PASS: $reloads reloads of the real program left no descriptor open"
