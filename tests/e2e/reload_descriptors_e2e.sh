#!/usr/bin/env bash
# A foreground run of the real program that reloads its changed schedule again and
# again holds no more open descriptors at the end than after its first reload: the
# process's entries in /proc/PID/fd (under Wine, the Windows program's process keeps
# a descriptor for each open file handle, though none for a directory's). The same
# while its directory is renamed and made anew again and again, each new directory's
# schedule loaded; on Linux its inotify watches stay two (the directory's and its
# parent's).
#   reload_descriptors_e2e.sh PROGRAM [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
program=$1
runner=${2:-}
reloads=12
moves=6

e2e_work_dir reload-descriptors

name=$(basename "$program")
mkdir "$work/app"
cp "$program" "$work/app/"
cd "$work"
ini="app/${name%.exe}.ini"

# Every round's schedule differs, and its stamp is a second later than the last.
write_schedule() {
    {
        echo "unit=1"
        echo "name=round$1"
        echo "+task=\"1,1000,%%name%%\""
    } >"$ini"
    touch -d "@$(($2 + $1))" "$ini"
}

# The state file is the last that the program writes after a load: once it names the
# digest of the schedule on disk, that load's writes are done and their descriptors closed.
state="app/${name%.exe}.state"
load_written() {
    local digest
    digest=$(sha256sum <"$ini" | cut -d' ' -f1)
    grep -q "^digests $digest " "$state" 2>/dev/null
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

# The watches of the process's inotify descriptors.
inotify_watches() {
    local fd count=0
    for fd in "/proc/$pid/fd"/*; do
        [ "$(readlink "$fd")" = "anon_inode:inotify" ] || continue
        count=$((count + $(grep -c "^inotify wd:" "/proc/$pid/fdinfo/${fd##*/}")))
    done
    echo "$count"
}

start=$(date +%s)
write_schedule 0 "$start"
$runner "./app/$name" -run >out.txt 2>err.txt </dev/null &
pid=$!
wait_until 60 listed_more_than 0 || { plain out.txt; plain err.txt; fail "the run did not list its tasks"; }

for round in $(seq 1 $reloads); do
    write_schedule "$round" "$start"
    wait_until 30 listed_more_than "$round" || { plain out.txt; fail "reload $round was not listed"; }
    wait_until 30 load_written || fail "the state after reload $round was not written"
    [ "$round" -eq 1 ] && first=$(open_descriptors)
done
last=$(open_descriptors)

for move in $(seq 1 $moves); do
    mv app "app.$move"
    mkdir app
    write_schedule $((reloads + move)) "$start"
    wait_until 30 listed_more_than $((reloads + move)) || { plain out.txt; fail "the schedule after move $move was not listed"; }
    wait_until 30 load_written || fail "the state after move $move was not written"
    [ "$move" -eq 1 ] && first_moved=$(open_descriptors)
done
last_moved=$(open_descriptors)
watches=$(inotify_watches)

stop_run_cleanly
echo "--- open descriptors after the first reload: $first, after reload $reloads: $last"
[ "$last" -le "$first" ] || fail "$((last - first)) descriptors more after $reloads reloads"
echo "--- open descriptors after the first move: $first_moved, after move $moves: $last_moved; inotify watches: $watches"
[ "$last_moved" -le "$first_moved" ] || fail "$((last_moved - first_moved)) descriptors more after $moves moves"
[ -n "$runner" ] || [ "$watches" -eq 2 ] || fail "$watches inotify watches after $moves moves"
echo "PASS: $reloads reloads and $moves moves of its directory left no descriptor open"
