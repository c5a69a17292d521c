#!/usr/bin/env bash
# Paths that cannot become another path, with the real program.
# Linux: the program in a directory whose path is longer than 260 characters
# reads its own schedule there and runs it, and never a default.ini of the
# current directory; in a directory of more than 2,100 bytes it writes its state
# file, and `status` reads it back. Windows (under Wine): the program in a directory the ANSI
# code page cannot name ("w Ω") refuses to start rather than read the schedule
# of the look-alike "w O".
#   paths_e2e.sh PROGRAM MARKER [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"

e2e_work_dir paths
name=$(basename "$program")
marker_name=$(basename "$marker")

# A schedule beside the program whose task writes into the run's current directory.
write_schedule() {
    printf 'unit=1\n+task=I,0,"%s %s %s"\n' "$marker_name" "$2" "$3" >"$1/${name%.exe}.ini"
}

# The current directory of every run: a default.ini there, whose task would
# write relative.txt, must never be read.
mkdir "$work/cwd"
write_default_ini() {
    printf 'unit=1\n+task=I,0,"%s relative.txt from-default-ini"\n' "$1" >"$work/cwd/default.ini"
}

if [ -z "$runner" ]; then
    long=$work/long/$(printf 'd%.0s' {1..120})/$(printf 'e%.0s' {1..120})/$(printf 'f%.0s' {1..60})
    mkdir -p "$long"
    [ ${#long} -gt 300 ] || fail "the directory's path is only ${#long} characters"
    cp "$program" "$marker" "$long/"
    write_default_ini "$long/$marker_name"
    write_schedule "$long" ran.txt ran-in-the-long-directory
    cd "$work/cwd"
    "$long/$name" check >check.txt 2>&1 || { plain check.txt; fail "check of the long directory's schedule failed"; }
    expect_in check.txt "Checking [$long/${name%.exe}.ini] as host ["
    expect_in check.txt "Errors [0] warnings [0]"
    "$long/$name" -run >out.txt 2>err.txt </dev/null &
    pid=$!
    wait_until 30 has_lines ran.txt 1 || { plain out.txt; plain err.txt; fail "the task of the long directory did not run"; }
    kill -INT "$pid"
    wait_until 30 ended "$pid" || fail "the run did not end after SIGINT"
    pid=
    [ ! -e relative.txt ] || fail "default.ini of the current directory was read"
    [ -e "$long/${name%.exe}.log" ] || [ ! -e "$work/cwd/default.log" ] || fail "the log went to default.log"
    echo "PASS: a path of ${#long} characters was the program's own; no default.ini was read"

    deep=$work/deep
    for level in {1..9}; do deep=$deep/$(printf "l${level}%.0s" {1..120}); done
    mkdir -p "$deep"
    [ ${#deep} -gt 2100 ] || fail "the deep directory's path is only ${#deep} bytes"
    cp "$program" "$deep/"
    # The marker where its path leaves the command room for its words.
    cp "$marker" "$work/"
    printf 'unit=1\n+task=I,0,"%s deep.txt ran-in-the-deep-directory"\n' "$work/$marker_name" >"$deep/${name%.exe}.ini"
    state=$deep/${name%.exe}.state
    "$deep/$name" -run >out.txt 2>err.txt </dev/null &
    pid=$!
    wait_until 30 has_lines deep.txt 1 || { plain out.txt; plain err.txt; fail "the task of the deep directory did not run"; }
    # Written after the load, and again after the pass that started the task.
    wait_until 30 grep -q ' done [0-9]' "$state" 2>/dev/null || { plain "$deep/${name%.exe}.log"; fail "no state file in the deep directory"; }
    "$deep/$name" status >status.txt 2>&1 || true
    kill -INT "$pid"
    wait_until 30 ended "$pid" || fail "the run did not end after SIGINT"
    pid=
    expect_in status.txt "Schedule [$deep/${name%.exe}.ini] loaded ["
    expect_in status.txt "last ["
    ! grep -F 'State file' "$deep/${name%.exe}.log" || fail "the log has a state file message"
    echo "PASS: in a directory of ${#deep} bytes the state file was written and status read it"
else
    omega=$work/"w Ω"
    lookalike=$work/"w O"
    mkdir "$omega" "$lookalike"
    cp "$program" "$marker" "$omega/"
    cp "$program" "$marker" "$lookalike/"
    write_schedule "$lookalike" lookalike.txt the-look-alike-directory-was-read
    write_default_ini "Z:$(tr / '\\' <<<"$lookalike/$marker_name")"
    cd "$work/cwd"
    status=0
    $runner "$omega/$name" check >check.txt 2>&1 </dev/null || status=$?
    plain check.txt
    [ "$status" -eq 1 ] || fail "check exit status $status, expected 1"
    expect_in check.txt "check : the program's own path cannot be had : ["
    status=0
    timeout 60 $runner "$omega/$name" -run >out.txt 2>err.txt </dev/null || status=$?
    plain out.txt
    [ "$status" -ne 0 ] || fail "the run started"
    expect_in out.txt "Executable path error : ["
    [ ! -e lookalike.txt ] && [ ! -e "$lookalike/lookalike.txt" ] || fail "the schedule of \"w O\" was run"
    [ ! -e relative.txt ] || fail "default.ini of the current directory was read"
    [ ! -e "$lookalike/${name%.exe}.log" ] || fail "the log of \"w O\" was written"
    echo "PASS: the program in \"w Ω\" refused to start and read nothing of \"w O\""
fi
