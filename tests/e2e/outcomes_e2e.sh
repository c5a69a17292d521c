#!/usr/bin/env bash
# How each run of a task ended, from the real program in a foreground run with unit=1:
# 1. a task whose command exits 3: the log and the console say so once, `status`
#    shows `exit [3]`, and (Wine) one Warning event 201 is written;
# 2. overlap=skip, a task of 1 unit whose command runs 2.5 s: at least two due times
#    skipped between two starts, so it starts at most every third unit; the first
#    skip since each start is logged;
# 3. 1,024 tasks whose commands run 2 s: every end is recorded in the state file,
#    and (Linux) the run is left with no child, zombie or more descriptors than
#    after the end of a single task.
#   outcomes_e2e.sh PROGRAM ENDER [RUNNER]
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
program=$1
ender=$2
runner=${3:-}
export WINEDEBUG=-all,warn+eventlog

e2e_work_dir outcomes
e2e_program_in "$work" "$ender"
ender_name=$(basename "$ender")

status_text() {
    $runner "./$name" status >status.txt 2>status.err </dev/null || true
    plain status.txt
}
state_lines() {
    [ -f "$state" ] && grep -c "^$1" <(plain "$state") || echo 0
}
state_has() {
    [ "$(state_lines "$1")" -ge "$2" ]
}

echo "== a command that exits 3"
printf 'unit=1\n+task=60,0,"%s 200 3"\n' "$ender_name" >"$ini"
start_run
wait_until 30 state_has "ended exit 3 " 1 || { plain "$state"; fail "no end with exit 3 recorded"; }
status_text | grep -qE "^last \[[-0-9]+ [:0-9]+\] exit \[3\] took \[[0-9]+\.[0-9]{3}s\] next \[" ||
    { plain status.txt; fail "status does not show exit [3]"; }
stop_run_cleanly
[ "$(grep -c "Task exit code : \[3\] : in command \[" "$log")" -eq 1 ] || { plain "$log"; fail "not one exit line in the log"; }
grep -q "Task exit code : \[3\] : in command \[" out.txt || { plain out.txt; fail "no exit line on the console"; }
if [ -n "$runner" ]; then
    [ "$(grep -F "warn:eventlog:" err.txt | grep -cF "Task exit code : [3]")" -eq 1 ] ||
        { plain err.txt; fail "not one Warning event for the exit"; }
fi
rm -f "$state" "$log"

echo "== overlap=skip: a task of 1 unit that runs 2.5 s"
printf 'unit=1\noverlap=skip\n+task=1,0,"%s 2500 0"\n' "$ender_name" >"$ini"
start_run
wait_until 60 state_has "ended exit 0 " 1 || { plain "$state"; fail "no end recorded"; }
starts_of() { sed -nE 's/^starts \[([0-9]+)\].*/\1/p' status.txt | head -1; }
skips_of() { sed -nE 's/.* skipped \[([0-9]+)\].*/\1/p' status.txt | head -1; }
three_starts() {
    status_text >/dev/null
    [ "$(starts_of)" -ge 3 ] 2>/dev/null
}
wait_until 60 three_starts || { plain status.txt; fail "fewer than 3 starts"; }
starts=$(starts_of)
skips=$(skips_of)
stop_run_cleanly
echo "starts $starts, skipped $skips"
[ "$skips" -ge $((2 * (starts - 1))) ] || { plain status.txt; fail "$skips skips for $starts starts: started more often than every third unit"; }
told=$(grep -c "Task still running : start skipped : in command \[" "$log" || true)
[ "$told" -ge $((starts - 1)) ] && [ "$told" -le "$starts" ] || { plain "$log"; fail "$told skip lines for $starts starts"; }
rm -f "$state" "$log"

# The run's descriptors and its children, once every end of the schedule is recorded.
descriptors() { ls "/proc/$pid/fd" | wc -l; }
children() { ps -o stat= --ppid "$pid" | wc -l; }
run_until_ends() {
    local count=$1
    start_run
    wait_until 120 state_has "ended exit 0 " "$count" || { plain "$log" | tail; fail "fewer than $count ends recorded"; }
    if [ -z "$runner" ]; then
        no_children() { [ "$(children)" -eq 0 ]; }
        wait_until 30 no_children || { ps -o pid,stat,args --ppid "$pid"; fail "children left"; }
        fds=$(descriptors)
    fi
    stop_run_cleanly
    rm -f "$state" "$log"
}

echo "== one task, then 1,024 tasks, each running 2 s"
printf 'unit=1\n+task=I,0,"%s 2000 0"\n' "$ender_name" >"$ini"
run_until_ends 1
one=${fds:-}
{
    echo "unit=1"
    for ((i = 0; i < 1024; i++)); do printf '+task=I,0,"%s 2000 0"\n' "$ender_name"; done
} >"$ini"
run_until_ends 1024
if [ -z "$runner" ]; then
    echo "descriptors after one end: $one, after 1,024: $fds"
    [ "$fds" -eq "$one" ] || fail "descriptors left: $fds after 1,024 ends, $one after one"
fi
echo "PASS: each run's end recorded, said and shown; overlap=skip skips${runner:+}${runner:-; no child or descriptor left}"
