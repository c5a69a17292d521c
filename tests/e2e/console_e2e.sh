#!/usr/bin/env bash
# A foreground run of the real program beside a schedule with unit=1: it lists and
# starts its tasks, and Ctrl+C (SIGINT to the process) ends it normally with status 0;
# in the Linux build Ctrl+\ (SIGQUIT, standing in for Ctrl+Break) does the same, and
# the started commands carry no blocked signals of the run's.
#   console_e2e.sh PROGRAM MARKER [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
program=$1
marker=$2
runner=${3:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-console-e2e.XXXXXX")
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

name=$(basename "$program")
marker_name=$(basename "$marker")
cp "$program" "$marker" "$work/"
cd "$work"

# Runs the program in the foreground until its task has started twice, sends signal,
# and checks the console lines and the exit status.
run_until_signal() {
    local signal=$1
    rm -f ticks.txt signals.txt out.txt err.txt
    # The schedule is named after the executable; the tasks' program is found beside
    # it and writes into the run's current directory.
    {
        echo "unit=1"
        echo "+task=1,0,\"$marker_name ticks.txt tick\""
        [ -n "$runner" ] || echo "+task=B,0,\"$marker_name --signals signals.txt\""
    } >"${name%.exe}.ini"

    $runner "./$name" -run >out.txt 2>err.txt </dev/null &
    pid=$!
    wait_until 60 has_lines ticks.txt 2 || { plain out.txt; fail "the task did not start twice"; }
    expect_in out.txt "Running Morvane Execute."
    expect_in out.txt "Unit is [1sec.]"
    expect_in out.txt "Exec ["

    kill "-$signal" "$pid"
    wait_until 30 ended "$pid" || fail "the run did not end after SIG$signal"
    local status=0
    wait "$pid" || status=$?
    pid=
    expect_in out.txt "Stopping Morvane Execute."
    [ "$status" -eq 0 ] || { plain out.txt; plain err.txt; fail "exit status $status after SIG$signal, expected 0"; }
    if [ -z "$runner" ]; then
        expect_in signals.txt "SigBlk:	0000000000000000"
    fi
    echo "--- console output, stopped by SIG$signal:"
    plain out.txt
}

run_until_signal INT
[ -n "$runner" ] || run_until_signal QUIT
echo "PASS: console run started, ran its tasks and stopped on the console stop signal with status 0"
