#!/usr/bin/env bash
# Two copies of the program, each told that it is another computer, run the same
# schedule with unit=1 and splay=20. Each copy's first start of its task comes after
# the offset that `check --as-host` prints for its name, as its own listing and its
# state file show; so the two first starts differ by the difference of the offsets.
# Linux: both at once, each in a UTS namespace of its own. Wine: one after the
# other, the prefix's computer name set for each (and set back at the end).
#   splay_e2e.sh PROGRAM MARKER [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
splay=20
name_key='HKLM\System\CurrentControlSet\Control\ComputerName\ActiveComputerName'

if [ -z "$runner" ] && ! unshare --uts true 2>/dev/null; then
    echo "--- no UTS namespace for this user: no copy can be told it is another computer"
    exit 77
fi

e2e_work_dir splay
name=$(basename "$program")
marker_name=$(basename "$marker")
ini=${name%.exe}.ini
state=${name%.exe}.state
for copy in a b; do
    mkdir "$work/$copy"
    cp "$program" "$marker" "$work/$copy/"
    printf 'unit=1\nsplay=%d\n+task=3600,0,"%s started.txt started"\n' "$splay" "$marker_name" >"$work/$copy/$ini"
done

other_pid=
original_name=
e2e_at_exit() {
    [ -z "$other_pid" ] || kill -KILL "$other_pid" 2>/dev/null || true
    [ -z "$original_name" ] || set_wine_name "$original_name" || true
}

set_wine_name() {
    timeout 60 "$runner" reg add "$name_key" /v ComputerName /t REG_SZ /d "$1" /f </dev/null >/dev/null 2>&1
}

# The offset that `check --as-host NAME` prints for the task of the copy in the current directory.
checked_offset() {
    $runner "./$name" check --as-host "$1" --no-programs </dev/null >check.txt 2>&1 || {
        plain check.txt
        fail "check --as-host $1 failed"
    }
    plain check.txt | sed -nE 's/^#1 interval\[3600unit\] start after\[0unit\] splay\[([0-9]+)sec\.\]$/\1/p'
}

# Names for the two copies whose offsets are at least 3 s and at least 5 s apart, so
# that a start that ignored the splay, or took another name's offset, shows.
pick_names() {
    local i candidate offset
    name_a=
    name_b=
    for i in $(seq 10 60); do
        candidate=FLEETHOST$i
        if [ -z "$name_a" ]; then
            offset=$(cd "$work/a" && checked_offset "$candidate")
            [ -n "$offset" ] || { plain "$work/a/check.txt"; fail "check shows no offset for $candidate"; }
            [ "$offset" -ge 3 ] || continue
            name_a=$candidate
            offset_a=$offset
        else
            offset=$(cd "$work/b" && checked_offset "$candidate")
            [ -n "$offset" ] || { plain "$work/b/check.txt"; fail "check shows no offset for $candidate"; }
            [ "$offset" -ge 3 ] && [ $((offset - offset_a)) -ge 5 -o $((offset_a - offset)) -ge 5 ] || continue
            name_b=$candidate
            offset_b=$offset
            return 0
        fi
    done
    fail "no two names with offsets apart"
}

# Starts the copy in directory $1 as computer $2; its process id in $started_pid.
start_copy() {
    cd "$work/$1"
    rm -f started.txt "$state"
    if [ -n "$runner" ]; then
        set_wine_name "$2" || fail "the prefix's computer name cannot be set"
        $runner "./$name" -run >out.txt 2>err.txt </dev/null &
    else
        unshare --uts sh -c 'hostname "$1" && shift && exec "$@"' sh "$2" "./$name" -run >out.txt 2>err.txt </dev/null &
    fi
    started_pid=$!
}

state_holds_the_start() {
    grep -qE "^task P 3600 0 - [0-9]+ [0-9]+ " <(plain "$work/$1/$state")
}

# Waits for the first start of copy $1 and for the state written after it.
await_first_start() {
    wait_until $((splay + 60)) has_lines "$work/$1/started.txt" 1 || {
        plain "$work/$1/out.txt"
        fail "copy $1 never started its task"
    }
    wait_until 30 state_holds_the_start "$1" || { plain "$work/$1/$state"; fail "copy $1's state shows no start"; }
}

# Stops the copy of directory $1 whose process is $2.
stop_copy() {
    cd "$work/$1"
    pid=$2
    stop_run_cleanly
}

# What copy $1 did, against offset $2 that check printed for its name: its listing
# shows the offset; its first start came that long after its load (a second of
# timing either way), and its next start is due then plus one interval.
expect_offset() {
    local copy=$1 offset=$2 loaded last next
    expect_in "$work/$copy/out.txt" "#1 interval[3600unit] start after[0unit] splay[${offset}sec.]"
    loaded=$(plain "$work/$copy/$state" | awk '$1 == "loaded" { print $2 }')
    read -r last next < <(plain "$work/$copy/$state" | awk '$1 == "task" { print $6, $7 }')
    echo "--- copy $copy: offset $offset, loaded $loaded, first start $last, next $next"
    first_start=$((last - loaded))
    [ "$first_start" -ge $((offset - 1)) ] && [ "$first_start" -le $((offset + 2)) ] ||
        fail "copy $copy started $first_start s after its load, its offset is $offset s"
    [ $((next - loaded - 3600 - offset)) -ge -1 ] && [ $((next - loaded - 3600 - offset)) -le 1 ] ||
        fail "copy $copy's next start is $((next - loaded)) s after its load, expected $((3600 + offset))"
}

pick_names
echo "--- $name_a: offset $offset_a s; $name_b: offset $offset_b s"

if [ -n "$runner" ]; then
    original_name=$(timeout 60 "$runner" reg query "$name_key" /v ComputerName </dev/null 2>/dev/null |
        tr -d '\r' | awk '$1 == "ComputerName" { print $3 }')
    [ -n "$original_name" ] || fail "the prefix's computer name cannot be read"
    start_copy a "$name_a"
    pid=$started_pid
    await_first_start a
    stop_copy a "$pid"
    start_copy b "$name_b"
    pid=$started_pid
    await_first_start b
    stop_copy b "$pid"
    set_wine_name "$original_name" || fail "the prefix's computer name cannot be set back"
    original_name=
else
    start_copy a "$name_a"
    pid=$started_pid
    start_copy b "$name_b"
    other_pid=$started_pid
    await_first_start a
    await_first_start b
    stop_copy a "$pid"
    stop_copy b "$other_pid"
    other_pid=
fi

expect_offset a "$offset_a"
first_a=$first_start
expect_offset b "$offset_b"
first_b=$first_start
difference=$((first_a - first_b))
expected=$((offset_a - offset_b))
[ $((difference - expected)) -ge -2 ] && [ $((difference - expected)) -le 2 ] ||
    fail "the first starts differ by $difference s, the offsets by $expected s"
echo "PASS: each copy's first start came after the offset that check printed for its name"
