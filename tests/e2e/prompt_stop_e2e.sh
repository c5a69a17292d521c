#!/usr/bin/env bash
# A stop ends the pause between passes at once: with unit=86400 the pause is three
# hours, yet Ctrl+C (SIGINT to the process) ends a foreground run within seconds and,
# in the Windows build, `net stop` brings the service to STOPPED within seconds.
#   prompt_stop_e2e.sh PROGRAM MARKER [RUNNER WORK_DIR]    (RUNNER: the build's wine-run)
# The Windows build's Wine prefix must have been started (tests/wine/prefix.sh start BUILD_DIR).
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
# Far below the three hours of the pause, far above what a loaded machine needs.
patience=10

# A service left installed by a failed run is removed.
e2e_at_exit() {
    [ -z "$runner" ] || timeout 60 "$runner" "$work/bin/$(basename "$program")" remove </dev/null >/dev/null 2>&1
}
e2e_work_dir prompt-stop "${4:-}"
e2e_program_in "$work/bin" "$marker"
ini=$work/bin/$ini

# The schedule: unit=86400 and one task that notes the first pass in started.txt, which
# a service finds through its full path.
write_schedule() {
    printf 'unit=86400\n+task=I,0,"%s %s started"\n' "$marker_name" "$1" >"$ini"
}

seconds_since() {
    echo $(($(date +%s) - $1))
}

echo "== Ctrl+C during a pause of three hours"
write_schedule started.txt
start_run
wait_until 60 has_lines started.txt 1 || { plain out.txt; fail "the first pass did not start its task"; }
sleep 1
started=$(date +%s)
stop_run
elapsed=$(seconds_since "$started")
expect_in out.txt "Stopping Morvane Execute."
[ "$elapsed" -lt "$patience" ] || fail "the run took ${elapsed} s to end after SIGINT"
echo "the foreground run ended ${elapsed} s after SIGINT"

if [ -n "$runner" ]; then
    echo "== net stop during a pause of three hours"
    rm -f started.txt
    write_schedule "Z:${work//\//\\}\\bin\\started.txt"
    timeout 120 "$runner" "./$name" remove </dev/null >/dev/null 2>&1 || true
    timeout 60 "$runner" "./$name" install </dev/null | tr -d '\r'
    timeout 60 "$runner" net start Morvane </dev/null >/dev/null 2>&1 || true
    wait_until 30 state_is RUNNING || fail "the service did not reach RUNNING (state $(service_state))"
    wait_until 30 has_lines started.txt 1 || fail "the service's first pass did not start its task"
    sleep 1
    started=$(date +%s)
    timeout 60 "$runner" net stop Morvane </dev/null >/dev/null 2>&1 || true
    wait_until 30 state_is STOPPED || fail "the service did not reach STOPPED (state $(service_state))"
    elapsed=$(seconds_since "$started")
    [ "$elapsed" -lt "$patience" ] || fail "the service took ${elapsed} s to reach STOPPED"
    echo "the service reached STOPPED ${elapsed} s after net stop"
    timeout 120 "$runner" "./$name" remove </dev/null | tr -d '\r'
fi
echo "PASS: a stop ends the pause of a unit of 86400 seconds within seconds"
