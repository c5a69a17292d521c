#!/usr/bin/env bash
# The real program in a foreground run keeps seeing saves of its own schedule, the
# file at the path it started with, after its directory was
# 1. renamed, and a new directory made at the old path (the running program stays in
#    the renamed one), or
# 2. deleted, and made again a little later.
# The new directory holds only the new schedule. Its first save and a later one must
# each be listed within 20 s: the schedule's task is not due for 1000 minutes, so a
# run whose watch lost the file would see them only at its fallback wake, a minute
# after the pass before.
#   moved_directory_e2e.sh PROGRAM [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
program=$1
runner=${2:-}
seen_within=20

e2e_work_dir moved-directory
name=$(basename "$program")
ini=app/${name%.exe}.ini
cd "$work"

write_schedule() {
    printf 'unit=60\nname=%s\n+task="1,1000,%%%%name%%%%"\n' "$1" >"$ini"
}

# True when a listing names the command of the schedule given.
listed() {
    plain out.txt | grep -q "^ocommand \[.*$1\]$"
}

expect_listed_soon() {
    wait_until "$seen_within" listed "$1" || { plain out.txt; fail "$2: the save of \"$1\" was not listed within ${seen_within} s"; }
}

# Starts a run of the program in app/ with a first schedule, and waits for its listing.
start_in_app() {
    rm -rf app app.old out.txt err.txt
    mkdir app
    cp "$program" app/
    write_schedule first
    $runner "./app/$name" -run >out.txt 2>err.txt </dev/null &
    pid=$!
    wait_until 60 listed first || { plain out.txt; plain err.txt; fail "the run did not list its first schedule"; }
}

# The separator of the program's paths.
sep() {
    if [ -n "$runner" ]; then printf '\\'; else printf '/'; fi
}

# The directory made anew at the old path: its first save, then a later one, are listed.
expect_saves_seen() {
    mkdir app
    write_schedule second
    expect_listed_soon second "$1"
    write_schedule third
    expect_listed_soon third "$1"
    stop_run_cleanly
    # Commands resolve beside the program's path as it started, which the new directory holds.
    expect_in out.txt "app$(sep)third]"
    echo "ok: $1"
}

echo "== the directory renamed, a new one made at the old path"
start_in_app
mv app app.old
expect_saves_seen "renamed"

echo "== the directory deleted, made again later"
start_in_app
rm -rf app
# The directory stays missing for a while: the run looks for it again meanwhile.
sleep 2
expect_saves_seen "deleted"

echo "PASS: saves of the program's own schedule seen after its directory was renamed, or deleted, and made again"
