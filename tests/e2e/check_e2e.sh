#!/usr/bin/env bash
# `morvane check --all-hosts` of the real program on examples/morvane.ini, beside
# the executable as its own schedule: one variant for BUILDSERVER, one for every
# other computer, none for the #define'd GREETING; nothing is written to the log,
# not even by the check of a file whose refused entry gives a message.
#   check_e2e.sh PROGRAM EXAMPLE_INI [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
program=$1
example=$2
runner=${3:-}

e2e_work_dir check
e2e_program_in "$work"
cp "$example" "$work/$ini"

status=0
$runner "./$name" check --all-hosts >out.txt 2>err.txt </dev/null || status=$?
echo "--- morvane check --all-hosts (exit status $status):"
plain out.txt

expect_in out.txt "] as host [BUILDSERVER]"
expect_in out.txt "] as any other host"
expect_in out.txt "/bin/sh -c \"echo only on BUILDSERVER, every minute: \$(date +%T) >> morvane-example.txt\"]"
expect_in out.txt "/bin/sh -c \"echo on every other computer, every 30 seconds: \$(date +%T) >> morvane-example.txt\"]"
[ "$(grep -c '^Checking \[' <(plain out.txt))" -eq 2 ] || fail "expected exactly two variants"
! grep -q "GREETING\]" out.txt || fail "the #define'd name GREETING is no host"
[ ! -e morvane.log ] || fail "the check wrote morvane.log"
[ ! -e morvane-example.txt ] || fail "the check started a task"
if [ -z "$runner" ]; then
    # Every command is /bin/sh by its full path.
    [ "$status" -eq 0 ] || { plain err.txt; fail "exit status $status, expected 0"; }
    [ "$(grep -c '^Errors \[0\] warnings \[0\]$' out.txt)" -eq 2 ] || fail "expected two clean variants"
else
    # On Windows /bin/sh is a path relative to the executable's directory, and no such program is there.
    [ "$status" -eq 1 ] || { plain err.txt; fail "exit status $status, expected 1"; }
    expect_in out.txt "exists [no] regular file [no] executable [no]"
fi

# The example gives no message at all: a file with a refused entry shows that the
# check's messages go to its output, and none to the log.
printf '+task=5\n' >refused.ini
status=0
$runner "./$name" check refused.ini >refused.txt 2>err.txt </dev/null || status=$?
[ ! -e morvane.log ] || { plain morvane.log; fail "the check of a file with a refused entry wrote morvane.log"; }
expect_in refused.txt "No delay time : in command [5]"
expect_in refused.txt "Errors [1] warnings [0]"
[ "$status" -eq 1 ] || { plain err.txt; fail "exit status $status for a refused entry, expected 1"; }

# As root, a draft is judged as if it stood beside the executable: a directory
# that anyone may write, sticky or not, is only warned of; the executable's
# directory open to others still refuses it.
if [ -z "$runner" ] && [ "$(id -u)" -eq 0 ]; then
    for mode in 1777 0777; do
        mkdir -m "$mode" "drafts-$mode"
        printf '+task=1,0,/bin/true\n' >"drafts-$mode/draft.ini"
        status=0
        "./$name" check "drafts-$mode/draft.ini" >draft.txt 2>err.txt </dev/null || status=$?
        expect_in draft.txt "File access warning : drafts-$mode/draft.ini : others may write the directory it lies in now"
        expect_in draft.txt "program [/bin/true] exists [yes]"
        expect_in draft.txt "Errors [0] warnings [1]"
        [ "$status" -eq 0 ] || { plain draft.txt; fail "exit status $status for a draft in a $mode directory, expected 0"; }
    done
    chmod o+w .
    status=0
    "./$name" check drafts-1777/draft.ini >draft.txt 2>err.txt </dev/null || status=$?
    chmod o-w .
    expect_in draft.txt "File access error : drafts-1777/draft.ini : others may write its directory"
    ! grep -q "Task list" draft.txt || fail "a draft refused was listed all the same"
    [ "$status" -eq 1 ] || { plain draft.txt; fail "exit status $status with the executable's directory open, expected 1"; }
fi
echo "PASS: check --all-hosts showed both variants of the example and touched nothing"
