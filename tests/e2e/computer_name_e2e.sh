#!/usr/bin/env bash
# The Linux program takes the "#if defined(NAME)" section of its schedule for its
# own computer name: the host name (as `uname -n` prints it) up to its first dot,
# at most 15 characters, in upper case. Where this user may make a UTS namespace,
# the same holds under host names of the test's own.
#   computer_name_e2e.sh PROGRAM MARKER
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
e2e_work_dir name
e2e_program_in "$work" "$marker"

computer_name() {
    local node=${1%%.*}
    echo "${node:0:15}" | tr '[:lower:]' '[:upper:]'
}

# Runs the program with a schedule whose sections are taken for the names
# "taken" and "longer", and checks that only the first one ran.
#   expect_section NAME LONGER [COMMAND-PREFIX...]
expect_section() {
    local taken=$1 longer=$2
    shift 2
    rm -f section.txt out.txt
    {
        echo "unit=1"
        echo "#if defined($taken)"
        echo "+task=B,0,\"$marker_name section.txt taken\""
        echo "#else"
        echo "+task=B,0,\"$marker_name section.txt not taken\""
        echo "#endif"
        echo "#if defined($longer)"
        echo "+task=B,0,\"$marker_name section.txt longer name taken\""
        echo "#endif"
    } >"$name.ini"
    "$@" "./$name" -run >out.txt 2>&1 </dev/null &
    pid=$!
    wait_until 30 has_lines section.txt 1 || { cat out.txt; fail "no task started for $taken"; }
    sleep 1
    stop_run_cleanly
    [ "$(cat section.txt)" = taken ] || { cat out.txt section.txt; fail "section of $taken: $(cat section.txt)"; }
    echo "--- $taken: the section was taken, $longer's was not"
}

node=$(uname -n)
own=$(computer_name "$node")
expect_section "$own" "${own}X"

if unshare --uts true 2>/dev/null; then
    for host in node7.example.org alphabetagammadelta.example.org sixteen-chars-12; do
        own=$(computer_name "$host")
        longer=${host%%.*}
        [ "${#longer}" -gt 15 ] || longer=$host
        expect_section "$own" "$longer" unshare --uts sh -c "hostname $host && exec \"\$0\" \"\$@\""
    done
else
    echo "--- no UTS namespace for this user: only the machine's own name was tried"
fi
echo "PASS: the program takes the section of its computer name"
