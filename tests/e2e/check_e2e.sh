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

name=$(basename "$program")
cp "$program" "$work/"
cp "$example" "$work/${name%.exe}.ini"
cd "$work"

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
echo "PASS: check --all-hosts showed both variants of the example and touched nothing"
