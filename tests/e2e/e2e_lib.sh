# Helpers shared by the end-to-end scripts (sourced, not run).

# Fails the test with a message.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Repeats the command (quietly) until it succeeds or seconds have passed; false then.
wait_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# True when the file exists and has at least count lines.
has_lines() {
    [ -f "$1" ] && [ "$(wc -l <"$1")" -ge "$2" ]
}

# The text of a file without the CR of CR LF line ends.
plain() {
    tr -d '\r' <"$1"
}

# Fails unless the file holds the fixed string.
expect_in() {
    grep -qF -- "$2" <(plain "$1") || { echo "--- $1:"; plain "$1"; fail "expected \"$2\" in $1"; } >&2
}

# True when the process has ended (gone, or a zombie not yet collected).
ended() {
    local state
    state=$(sed -E 's/.*\) (.).*/\1/' "/proc/$1/stat" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}

# A directory of its own for one test in $work; at exit it is removed, and the
# program's process in $pid, when one is left running, is killed.
e2e_work_dir() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-$1-e2e.XXXXXX")
    pid=
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
