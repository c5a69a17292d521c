#!/usr/bin/env bash
# The configuration language through the real program: a file that only looks like
# UTF-16 is refused whole by `check` and by `-run`, with the message that names it;
# a block for another computer never runs, however its directives are written; a
# control character inside quotes refuses its line; what reaches the terminal shows
# control characters as the log does.
#   config_language_e2e.sh PROGRAM MARKER [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
e2e_work_dir config-language
e2e_program_in "$work" "$marker"

# Checks the program's own schedule; its output in out.txt, its exit status in $status.
check() {
    status=0
    $runner "./$name" check "$@" >out.txt 2>err.txt </dev/null || status=$?
}

# The file's own line of the refusal, in the program's spelling of its path.
expect_refused_whole() {
    local what=$1
    check
    echo "--- check of $what (exit status $status):"
    plain out.txt
    grep -qE "^Not a text file error : .*${ini//./\\.}\$" <(plain out.txt) || fail "$what: no refusal of the file"
    expect_in out.txt "Errors [1] warnings [0]"
    ! grep -q "^Task list" out.txt || fail "$what: a refused file was listed"
    [ "$status" -eq 1 ] || fail "$what: exit status $status, expected 1"
}

echo "== a single-byte file that begins with the two bytes of a UTF-16 mark"
printf '\xff\xfe+task=I,0,"%s ran.txt one"\r\n+task=I,0,"%s ran.txt two"\r\n' "$marker_name" "$marker_name" >"$ini"
expect_refused_whole "a single-byte file beginning with 0xFF 0xFE"

# The service's own reading: the run does not start, and the log names the file.
status=0
$runner "./$name" -run >out.txt 2>err.txt </dev/null || status=$?
echo "--- -run (exit status $status):"
plain out.txt
expect_in out.txt "ini file load error : ["
grep -qE "^Not a text file error : .*${ini//./\\.}\$" <(plain morvane.log) || { plain morvane.log; fail "the log does not name the refused file"; }
[ "$status" -eq 1 ] || fail "-run of a refused file: exit status $status, expected 1"
[ ! -e ran.txt ] || fail "a task of the refused file ran"
rm -f morvane.log

echo "== a UTF-16 file with an odd last byte"
printf '\xff\xfeu\x00n\x00i\x00t\x00=\x001\x00\r\x00\n\x00x' >"$ini"
[ $(( $(wc -c <"$ini") % 2 )) -eq 1 ] || fail "the fixture has no odd length"
expect_refused_whole "a UTF-16 file of odd length"

echo "== blocks for another computer, and an #else chain that cannot be read"
task() {
    echo "+task=I,0,\"$marker_name ran.txt $1\""
}
{
    echo "unit=1"
    echo "#  if defined(NOSUCHHOST)"; task prod-blanks; echo "#  endif"
    echo "#IF defined(NOSUCHHOST)"; task prod-case; echo "#ENDIF"
    echo "#if defined(NOSUCHHOST)"; task prod; echo "#else"; task other; echo "#else"; task second-else; echo "#endif"
    task last
} >"$ini"
start_run
wait_until 60 grep -q "ran.txt last\]" out.txt || { plain out.txt; fail "the last task did not start"; }
stop_run_cleanly
echo "--- -run:"
plain out.txt
expect_in out.txt "ran.txt other]"
for never in prod-blanks prod-case prod second-else; do
    ! grep -q "ran.txt $never\]" out.txt || fail "the task $never started on this computer"
done
expect_in morvane.log "Condition error : #IF defined(NOSUCHHOST)"
expect_in morvane.log "Condition error : #ENDIF"
expect_in morvane.log "Condition order error : #else after the #else of line 10"
rm -f morvane.log

# On the computer the blocks are for, the blank form reads; the other case never does.
check --as-host NOSUCHHOST --no-programs
echo "--- check --as-host NOSUCHHOST (exit status $status):"
plain out.txt
expect_in out.txt "line 5: Condition error : #IF defined(NOSUCHHOST)"
expect_in out.txt "line 12: Condition order error : #else after the #else of line 10"
expect_in out.txt "ran.txt prod-blanks]"
expect_in out.txt "ran.txt prod]"
! grep -q "ran.txt prod-case\]" out.txt || fail "a block of #IF was read"
! grep -q "ran.txt other\]" out.txt || fail "the #else branch was read where the #if holds"
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"

echo "== control characters inside quotes and on the terminal"
{
    printf '+task=I,0,"/bin/g\x7fh"\n'
    printf '+task=I,0,tool\x7f.exe\n'
    [ -n "$runner" ] || printf '+task=I,0,"/bin/x\xc2\x9b2J"\n+task=I,0,/bin/y\xc2\x9b2J\n'
} >"$ini"
check --no-programs
echo "--- check (exit status $status):"
plain out.txt
expect_in out.txt "line 1: Control character in quotes error : +task=I,0,\"/bin/g?h\""
expect_in out.txt "tool?.exe]"
if [ -z "$runner" ]; then
    # Texts are UTF-8 here: U+009B is a control character as well.
    expect_in out.txt "line 3: Control character in quotes error : +task=I,0,\"/bin/x?2J\""
    expect_in out.txt "ocommand [/bin/y?2J]"
    ! grep -q $'\xc2\x9b' out.txt || fail "U+009B reached the terminal"
fi
! grep -q $'\x7f' out.txt || fail "DEL reached the terminal"
[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
echo "PASS: files that are not UTF-16 refused whole, blocks for another computer never run, control characters refused and masked"
