#!/usr/bin/env bash
# The Windows program under Wine's service manager, from install to remove: the
# registration, a start, the schedule's tasks, a reload, a stop that leaves a
# started task running, removal of a running, a stopped and a missing service, and
# the error event of a dispatcher started by hand; `status` of a service not
# installed, running and stopped.
#   wine_service_e2e.sh MORVANE_EXE MARKER_EXE WINE_RUN WORK_DIR
# The build's Wine prefix must have been started (tests/wine/prefix.sh start BUILD_DIR).
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
work_dir=$4

# Runs a Windows command as wine_do does and fails unless it exits with the status given first.
wine_do_status() {
    local expected=$1
    shift
    local status=0
    wine_do "$@" || status=$?
    [ "$status" -eq "$expected" ] || fail "exit status $status of $*, expected $expected"
}

# The WIN32_EXIT_CODE field of `sc query Morvane`.
service_exit_code() {
    timeout 60 "$runner" sc query Morvane </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "WIN32_EXIT_CODE" { print $3 }'
}

exit_code_is() {
    [ "$(service_exit_code)" = "$1" ]
}

# Fails unless the last command printed exactly the lines given (as one string).
expect_output() {
    [ "$(cat "$work/last.txt")" = "$1" ] || fail "expected output: $1"
}

# The same for a Perl regular expression that must match the whole output.
expect_output_matches() {
    printf '%s' "$(cat "$work/last.txt")" | grep -qzP -- "\\A$1\\z" || fail "expected output matching: $1"
}

[ -d "$(dirname "$runner")/wineprefix" ] || fail "no Wine prefix: run tests/wine/prefix.sh start on the build first"
e2e_work_dir wine-service "$work_dir"
mkdir -p "$work/bin" "$work/out"
cp "$program" "$marker" "$work/bin/"
exe=$work/bin/$(basename "$program")
ini=$work/bin/morvane.ini
out=$(windows_path "$work/out")
marker_name=$(basename "$marker")

# Whatever an earlier, interrupted run left registered goes first.
not_installed || timeout 120 "$runner" "$exe" remove </dev/null >/dev/null 2>&1 || true
wait_until 30 not_installed || fail "an earlier registration could not be removed"

echo "== remove with nothing installed"
wine_do_status 1 "$exe" remove
expect_output_matches 'OpenService failed - [^\n]+ \(0x424\)'

echo "== status with nothing installed"
wine_do_status 4 "$exe" status
expect_in "$work/last.txt" "Service [Morvane] : not installed"
expect_in "$work/last.txt" "State file [$(windows_path "$work/bin/morvane.state")] : none : no schedule has run here yet"

echo "== install"
# Wine's service manager takes the failure actions and keeps none (there is no
# FailureActions value, and QueryServiceConfig2 of them fails with 124): the client's
# trace shows that install set them, ChangeServiceConfig2A at level 2
# (SERVICE_CONFIG_FAILURE_ACTIONS), and that Wine accepted them, as install succeeds.
WINEDEBUG=-all,trace+service wine_do_status 0 "$exe" install
expect_output "Morvane Execute installed."
grep -qE ':trace:service:ChangeServiceConfig2A [0-9A-Fa-f]+ 2 ' "$work/last.err" || {
    cat "$work/last.err"
    fail "install set no failure actions"
}
wine_do reg query 'HKLM\System\CurrentControlSet\Services\Morvane'
registration=$work/last.txt
grep -qE '^ +Type +REG_DWORD +0x10$' "$registration" || fail "service type is not own-process (0x10)"
grep -qE '^ +Start +REG_DWORD +0x3$' "$registration" || fail "start type is not demand (0x3)"
grep -qE '^ +ErrorControl +REG_DWORD +0x1$' "$registration" || fail "error control is not normal (0x1)"
grep -qF "\"$(windows_path "$exe")\"" "$registration" || fail "image path is not the quoted executable"
grep -qE '^ +ObjectName +REG_SZ +LocalSystem$' "$registration" || fail "account is not LocalSystem"
grep -qE '^ +DisplayName +REG_SZ +Morvane Execute$' "$registration" || fail "display name is not Morvane Execute"

echo "== install again"
wine_do_status 1 "$exe" install
expect_output_matches 'CreateService failed - [^\n]+ \(0x431\)'

echo "== start"
# unit=1: every task counts in seconds.
write_first_schedule() {
    cat >"$ini" <<INI
unit=1
+task=1,0,"$marker_name \"$out\\periodic.txt\" tick"
+task=B,0,"missing-program.exe"
INI
}
write_first_schedule
wine_do net start Morvane || true
wait_until 30 state_is RUNNING || fail "the service did not reach RUNNING (state $(service_state))"
wine_do sc query Morvane
wait_until 30 has_lines "$work/out/periodic.txt" 2 || fail "the periodic task left no marker"
echo "periodic.txt: $(wc -l <"$work/out/periodic.txt") lines of \"$(head -n 1 "$work/out/periodic.txt")\""
wait_until 30 grep -q "Execute error : file \\[" "$work/bin/morvane.log" ||
    fail "no execute error in the log beside the executable"
echo "--- morvane.log:"
plain "$work/bin/morvane.log"

echo "== status of the running service"
wine_do_status 0 "$exe" status
expect_in "$work/last.txt" "Service [Morvane] : running"
expect_output_matches 'Service \[Morvane\] : running\nSchedule \[[^\n]+\\morvane\.ini\] loaded \[[-0-9]+ [:0-9]+\]\nState written by process \[[0-9]+\] in service mode\nSchedule digest \[[0-9a-f]{64}\] variant \[[0-9a-f]{64}\]\nUnit is \[1sec\.\]\nTask list\n#1 interval\[1unit\] start after\[0unit\]\nocommand \[[^\n]+\]\nlast \[[-0-9]+ [:0-9]+\]( exit \[0\] took \[[0-9]+\.[0-9]{3}s\])? next \[[-0-9]+ [:0-9]+\](\nrunning since \[[-0-9]+ [:0-9]+\] process \[[0-9]+\])?(\nstarts \[[0-9]+\] failed exits \[[0-9]+\] skipped \[[0-9]+\] failed starts \[[0-9]+\])?\n#2 exec once only\. start after\[0unit\]\nocommand \[[^\n]+missing-program\.exe\]\nlast \[never\] next \[[-0-9]+ [:0-9]+\] pending(\nrunning since \[[-0-9]+ [:0-9]+\] process \[[0-9]+\])?(\nstarts \[[0-9]+\] failed exits \[[0-9]+\] skipped \[[0-9]+\] failed starts \[[0-9]+\])?'

echo "== saving the schedule reloads it"
cat >"$ini" <<INI
unit=1
+task=1,0,"$marker_name \"$out\\periodic.txt\" tick"
+task=1,0,"$marker_name \"$out\\reloaded.txt\" new task"
+task=I,0,"$marker_name --sleep 6 \"$out\\late.txt\" still running"
INI
wait_until 30 has_lines "$work/out/reloaded.txt" 1 || fail "the saved schedule was not reloaded"
echo "reloaded.txt: $(head -n 1 "$work/out/reloaded.txt")"

echo "== stop while a started task still runs"
wine_do net stop Morvane || true
wait_until 30 state_is STOPPED || fail "the service did not reach STOPPED (state $(service_state))"
wine_do sc query Morvane
wine_do_status 3 "$exe" status
expect_in "$work/last.txt" "Service [Morvane] : stopped"
expect_in "$work/last.txt" "in service mode"
[ ! -e "$work/out/late.txt" ] || fail "the sleeping task ended before the service stopped; cannot tell it outlived the stop"
wait_until 30 has_lines "$work/out/late.txt" 1 || fail "the task started before the stop did not finish after it"
echo "late.txt, absent at STOPPED, then: $(cat "$work/out/late.txt")"

echo "== remove a running service"
# Without the sleeping task, which would otherwise outlive this run.
write_first_schedule
wine_do net start Morvane || true
wait_until 30 state_is RUNNING || fail "the service did not reach RUNNING again"
wine_do_status 0 "$exe" remove
expect_output_matches 'Stopping Morvane Execute\.+\nMorvane Execute stopped\.\nMorvane Execute removed\.'
wait_until 30 not_installed || fail "the removed service is still registered"

echo "== remove a stopped service"
wine_do_status 0 "$exe" install
expect_output "Morvane Execute installed."
wine_do_status 0 "$exe" remove
expect_output "Morvane Execute removed."
wait_until 30 not_installed || fail "the removed service is still registered"

echo "== a service without its schedule stops with the system's code for the missing file"
wine_do_status 0 "$exe" install
rm -f "$ini"
wine_do net start Morvane || true
wait_until 30 exit_code_is 2 || fail "exit code $(service_exit_code) after a start without a schedule, expected 2"
wine_do sc query Morvane
state_is STOPPED || fail "the service without a schedule is not STOPPED (state $(service_state))"
wait_until 30 grep -q "ini file load error : \\[" "$work/bin/morvane.log" || fail "no load error in the log"
wine_do_status 0 "$exe" remove
wait_until 30 not_installed || fail "the removed service is still registered"

echo "== started by hand: usage lines, then the dispatcher fails (1063) without an event"
status=0
WINEDEBUG=-all,err+eventlog,warn+eventlog,trace+eventlog wine_do "$exe" || status=$?
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
expect_in "$work/last.txt" "morvane -install [--start demand|auto|delayed] to install the service"
expect_in "$work/last.txt" "StartServiceCtrlDispatcher being called."
if grep -F "eventlog" "$work/last.err"; then fail "a program started by hand wrote an event"; fi

echo "PASS: install, start, run, reload, stop, remove, and no event for a program started by hand"
