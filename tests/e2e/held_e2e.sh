#!/usr/bin/env bash
# Another program holds the schedule or the state file open without sharing it (under
# Wine, a Windows helper that opens the file with share mode 0; on Linux, where there
# are no share modes, the same helper merely keeps the file open and nothing waits).
# 0. (Windows) The schedule held through the service's start: the service reaches
#    RUNNING while it is held, and loads the file once the holder lets go.
# 1. The schedule held through the start of a console run: it starts all the same,
#    with no load error, and loads the file once the holder lets go.
# 2. The state file held while the weekly task starts: the write after that start is
#    refused (said once) and made again at a later pass, once the holder lets go.
# 3. The state file held at a restart until the run has started: read again, so the
#    weekly task keeps its place and does not start again.
#   held_e2e.sh PROGRAM MARKER HOLDER [RUNNER]    (RUNNER: the Windows build's wine-run)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
program=$1
marker=$2
holder=$3
runner=${4:-}

e2e_work_dir held
e2e_program_in "$work/bin" "$marker" "$holder"
holder_name=$(basename "$holder")
holder_pid=

e2e_at_exit() {
    [ -z "$holder_pid" ] || kill -KILL "$holder_pid" 2>/dev/null
}

# Holds the file until let_go; returns once the holder has it open.
hold() {
    rm -f release
    $runner "./$holder_name" "$1" release >holder.out 2>holder.err </dev/null &
    holder_pid=$!
    wait_until 60 grep -q holding holder.out || { cat holder.err; fail "the holder could not open $1"; }
}

let_go() {
    touch release
    wait_until 30 ended "$holder_pid" || fail "the holder did not let go"
    wait "$holder_pid" || fail "the holder failed"
    holder_pid=
}

count_of() {
    if [ -f "$2" ]; then grep -cF -- "$1" <(plain "$2") || true; else echo 0; fi
}

weekly_line() {
    plain "$state" | grep -E "^task P 100 3 - " || true
}

# The weekly task's line once the state file records a start of it.
weekly_started_in_state() {
    [ -f "$state" ] && weekly_line | grep -qvE "^task P 100 3 - never "
}

if [ -n "$runner" ]; then
    echo "== 0. the service, its schedule held through its start"
    not_installed || timeout 120 $runner "./$name" remove </dev/null >/dev/null 2>&1 || true
    wait_until 30 not_installed || fail "an earlier registration could not be removed"
    e2e_at_exit() {
        [ -z "$holder_pid" ] || kill -KILL "$holder_pid" 2>/dev/null
        timeout 120 $runner "$work/bin/$name" remove </dev/null >/dev/null 2>&1 || true
    }
    printf '+task=I,0,"%s \\"%s\\" load"\n' "$marker_name" "$(windows_path "$work/bin/service.txt")" >"$ini"
    hold "$ini"
    wine_do "./$name" install >/dev/null || fail "install failed"
    wine_do sc start Morvane >/dev/null || true
    wait_until 60 state_is RUNNING || fail "the service did not reach RUNNING (state $(service_state))"
    ! ended "$holder_pid" || fail "the holder let go before the service ran"
    [ ! -f service.txt ] || fail "the held schedule was loaded"
    let_go
    wait_until 30 has_lines service.txt 1 || { plain "$log"; fail "the service did not load its schedule once let go"; }
    [ "$(count_of "ini file load error" "$log")" -eq 0 ] || { plain "$log"; fail "a load error was logged"; }
    wine_do net stop Morvane >/dev/null || true
    wait_until 60 state_is STOPPED || fail "the service did not stop (state $(service_state))"
    wine_do "./$name" remove >/dev/null || fail "remove failed"
    rm -f "$log" "$state" service.txt
fi

weekly="\"$marker_name weekly.txt weekly\""
printf 'unit=1\n+task=100,3,%s\n' "$weekly" >"$ini"

echo "== 1. the schedule held through the start"
hold "$ini"
start_run
# Past the start's wait for the file: a run that does not wait has failed by now.
sleep 4
let_go
wait_until 60 grep -q "Task list" out.txt ||
    { plain out.txt; fail "the schedule was not loaded after the holder let go"; }
! ended "$pid" || { plain out.txt; fail "the run ended"; }
[ "$(count_of "ini file load error" out.txt)" -eq 0 ] || { plain out.txt; fail "a load error was said"; }
[ "$(count_of "File open error" out.txt)" -eq 0 ] || { plain out.txt; fail "an open error was said"; }
[ "$(count_of "Task list" out.txt)" -eq 1 ] || { plain out.txt; fail "the schedule was loaded more than once"; }

echo "== 2. the state file held while the weekly task starts"
wait_until 30 [ -f "$state" ] || fail "no state file after the load"
hold "$state"
wait_until 30 has_lines weekly.txt 1 || fail "the weekly task did not start"
if [ -n "$runner" ]; then
    wait_until 30 grep -qF "State file write error" "$log" || { plain out.txt; fail "the refused write was not said"; }
    ! weekly_started_in_state || fail "the state file took a write while it was held"
fi
let_go
# The next pass comes within the fallback minute.
wait_until 100 weekly_started_in_state || { plain out.txt; weekly_line; fail "the refused write was not made again"; }
kept=$(weekly_line)
echo "state: $kept"
writes=$(count_of "State file write error" "$log")
if [ -n "$runner" ]; then
    [ "$writes" -eq 1 ] || { plain "$log"; fail "the refused write was said $writes times, expected once"; }
else
    [ "$writes" -eq 0 ] || { plain "$log"; fail "a write was refused without share modes"; }
fi
stop_run_cleanly

echo "== 3. the state file held at a restart until the run has started"
printf 'unit=1\n+task=100,3,%s\n+task=1,0,"%s ticks.txt tick"\n' "$weekly" "$marker_name" >"$ini"
touch -d '-1 minute' "$ini"  # an old file: the start loads it at once, without a settle wait
hold "$state"
start_run
# The run says it runs just before its first load, which reads the state file.
wait_until 60 grep -q "^Running " out.txt || { plain out.txt; fail "the run did not start"; }
let_go
wait_until 60 has_lines ticks.txt 3 || { plain out.txt; fail "the tick task did not run"; }
[ "$(count_of "State file read error" "$log")" -eq 0 ] || { plain "$log"; fail "the held state file was given up"; }
[ "$(wc -l <weekly.txt)" -eq 1 ] || fail "the weekly task started again after the restart"
! grep -qF "#1 interval[100unit] start after[3unit]" <(plain out.txt) ||
    { plain out.txt; fail "the weekly task counts its delay from the restart"; }
stop_run_cleanly
echo "PASS"
