#!/usr/bin/env bash
# The state file of the real program in a foreground run with unit=1.
# 1. Stopped and started again every 4 s for 20 s, a task of 6 units with a first
#    delay of 6 still runs about every 6 s: each start resumes the task's place.
#    Without the state file it would never run, each run ending before its delay.
# 2. `status` beside a running `-run`: no service, so exit 4, with the console
#    run's state, its writer and each task's last and next start; a save made
#    after the state was written is named; status changes nothing.
#   state_e2e.sh PROGRAM MARKER [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
run_seconds=4
total_seconds=20

e2e_work_dir state
e2e_program_in "$work/bin" "$marker"

now_ms() {
    echo $((${EPOCHREALTIME/./} / 1000))
}

# Polls ticks.txt until the time given (ms), noting the time of each new line in $tick_times.
watch_ticks_until() {
    local seen
    while [ "$(now_ms)" -lt "$1" ]; do
        seen=$(line_count ticks.txt)
        while [ "$seen" -gt "${#tick_times[@]}" ]; do tick_times+=("$(now_ms)"); done
        sleep 0.05
    done
}

if [ -n "$runner" ]; then
    # A registration that another test left behind would be the service status reports.
    if timeout 60 "$runner" sc query Morvane </dev/null >/dev/null 2>&1; then
        timeout 120 "$runner" "./$name" remove </dev/null >/dev/null 2>&1 || true
    fi
fi

echo "== stopped and started every ${run_seconds} s for ${total_seconds} s, a task of 6 units still runs every 6"
printf 'unit=1\n+task=6,6,"%s ticks.txt tick"\n' "$marker_name" >"$ini"
tick_times=()
start=$(now_ms)
runs=0
while [ $(($(now_ms) - start)) -lt $((total_seconds * 1000)) ]; do
    $runner "./$name" -run >>out.txt 2>>err.txt </dev/null &
    pid=$!
    runs=$((runs + 1))
    watch_ticks_until $(($(now_ms) + run_seconds * 1000))
    stop_run
done
watch_ticks_until $(($(now_ms) + 300))
offsets=()
for t in "${tick_times[@]}"; do offsets+=("$(((t - start)))"); done
echo "$runs runs; starts at ms: ${offsets[*]:-none}"
[ "${#tick_times[@]}" -ge 2 ] || { plain out.txt; fail "the task started ${#tick_times[@]} times in ${total_seconds} s"; }
for ((i = 1; i < ${#tick_times[@]}; i++)); do
    gap=$((tick_times[i] - tick_times[i - 1]))
    [ "$gap" -ge 4500 ] && [ "$gap" -le 8000 ] || fail "a gap of $gap ms between two starts, expected about 6000"
done
[ "${#tick_times[@]}" -ge $(((total_seconds - 6) / 6)) ] || fail "too few starts: ${#tick_times[@]}"
grep -qx "task P 6 6 - [0-9]* [0-9]* .*$marker_name ticks.txt tick" <(plain "$state") || {
    plain "$state"
    fail "the state file does not hold the task"
}

echo "== status beside a running -run"
rm -f ticks.txt
printf 'unit=1\n+task=1,0,"%s ticks.txt tick"\n+task=I,0,"%s loads.txt load"\n+task=B,30,"%s boot.txt boot"\n' \
    "$marker_name" "$marker_name" "$marker_name" >"$ini"
start_run
wait_until 30 has_lines ticks.txt 2 || fail "the task did not start"
wait_until 30 has_lines loads.txt 1 || fail "the load task did not start"
status_of() {
    local code=0
    $runner "./$name" status >status.txt 2>status.err </dev/null || code=$?
    echo "$code"
}
# The run writes after each pass that started the tick: wait for a state naming both starts.
shows_load_started() {
    status_of >/dev/null
    grep -qxE "last \[[-0-9]+ [:0-9]+\]( exit \[0\] took \[[0-9]+\.[0-9]{3}s\])? done" <(plain status.txt)
}
wait_until 30 shows_load_started || { plain status.txt; fail "status does not show the load task started"; }
code=$(status_of)
echo "--- status (exit $code):"
plain status.txt
[ "$code" -eq 4 ] || fail "exit status $code with no service, expected 4"
expect_in status.txt "Service [Morvane] : not installed"
grep -qE "^Schedule \[.*$ini\] loaded \[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\]$" <(plain status.txt) ||
    fail "no schedule line with its load time"
if [ -z "$runner" ]; then
    expect_in status.txt "State written by process [$pid] in console mode"
else
    grep -qE '^State written by process \[[0-9]+\] in console mode$' <(plain status.txt) || fail "no writer line"
fi
expect_in status.txt "Unit is [1sec.]"
grep -qE "^last \[[-0-9]+ [:0-9]+\]( exit \[0\] took \[[0-9]+\.[0-9]{3}s\])? next \[[-0-9]+ [:0-9]+\]$" <(plain status.txt) ||
    fail "no last and next of the tick"
grep -qE "^last \[never\] next \[[-0-9]+ [:0-9]+\] pending$" <(plain status.txt) || fail "the B task is not pending"
! grep -qF "changed after" <(plain status.txt) || fail "a change is named where there is none"
stop_run

echo "== a save after the state was written is named; status changes nothing"
before=$(md5sum <"$state")
printf 'unit=1\n+task=2,0,"%s ticks.txt tick"\n' "$marker_name" >"$ini"
code=$(status_of)
[ "$code" -eq 4 ] || fail "exit status $code, expected 4"
expect_in status.txt "The schedule file changed after this state was written : the change is not loaded yet"
[ "$(md5sum <"$state")" = "$before" ] || fail "status changed the state file"
for f in *; do
    case $f in "$name" | "$marker_name" | "$ini" | "$state" | "$state.lock" | ticks.txt | loads.txt | out.txt | err.txt | status.txt | status.err | *.log | *.prom) ;;
    *) fail "unexpected file $f" ;;
    esac
done
echo "PASS: a task resumes across restarts; status shows a console run's state"
