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

# The lines of the file, 0 when there is none.
line_count() {
    [ -f "$1" ] && wc -l <"$1" || echo 0
}

# True when the file has the line (CR LF line ends of Windows programs read as LF).
has_line() {
    [ -f "$1" ] && plain "$1" | grep -qx -- "$2"
}

# The number of tasks of each listing in the console output out.txt, one line each.
listing_sizes() {
    plain out.txt | awk '/^Task list$/ { if (open) print n; open = 1; n = 0; next }
                         open && /^#[0-9]+ / { n++ }
                         open && /^$/ { print n; open = 0 }
                         END { if (open) print n }'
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

# The arguments of most scripts, PROGRAM MARKER [RUNNER]: $program, $marker and
# $runner (empty for the Linux build).
e2e_arguments() {
    program=$1
    marker=$2
    runner=${3:-}
}

# Copies the program and the other files given into DIRECTORY (made when missing),
# makes it the current directory, and names the files there: $name, the program's
# file name; $ini, $state and $log, its schedule's, state file's and log's; and
# $marker_name, the marker's file name, when $marker is set.
#   e2e_program_in DIRECTORY [FILE...]
e2e_program_in() {
    local directory=$1
    shift
    mkdir -p "$directory"
    cp "$program" "$@" "$directory/"
    cd "$directory"
    name=$(basename "$program")
    ini=${name%.exe}.ini
    state=${name%.exe}.state
    log=${name%.exe}.log
    marker_name=
    [ -z "${marker:-}" ] || marker_name=$(basename "$marker")
}

# A directory of its own for one test, empty, in $work: the one given, else a new one
# under TMPDIR. At exit the program's process in $pid, when one is left running, is
# killed, the script's own e2e_at_exit runs when it defines one, and the directory
# is removed.
#   e2e_work_dir NAME [DIRECTORY]
e2e_work_dir() {
    if [ -n "${2:-}" ]; then
        work=$2
        rm -rf "$work"
        mkdir -p "$work"
    else
        work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-$1-e2e.XXXXXX")
    fi
    pid=
    trap e2e_cleanup EXIT
}

e2e_cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    if declare -F e2e_at_exit >/dev/null; then e2e_at_exit || true; fi
    rm -rf "$work"
}

# Starts a foreground run of ./$name (through $runner when there is one), its console
# in out.txt and err.txt, its process in $pid.
start_run() {
    ${runner:-} "./$name" -run >out.txt 2>err.txt </dev/null &
    pid=$!
}

# Ends the run in $pid with the signal given (INT when none) and waits for its end,
# failing when it does not end; its exit status is left in $run_status.
stop_run() {
    local signal=${1:-INT}
    kill "-$signal" "$pid"
    wait_until 30 ended "$pid" || fail "the run did not end after SIG$signal"
    run_status=0
    wait "$pid" 2>/dev/null || run_status=$?
    pid=
}

# The same, and fails unless the run ended with status 0 (showing out.txt and err.txt
# of the current directory when they are there).
stop_run_cleanly() {
    local signal=${1:-INT}
    stop_run "$signal"
    [ "$run_status" -eq 0 ] && return 0
    [ ! -f out.txt ] || plain out.txt
    [ ! -f err.txt ] || plain err.txt
    fail "exit status $run_status after SIG$signal, expected 0"
}

# --- Wine: for the Windows build, with $runner the command that runs a Windows
# program in the test's prefix (the build's wine-run, or wine with WINEPREFIX set).

# Wine's view of a Linux path: drive Z: is the root.
windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}

# Runs a Windows command, shows it and its output, and keeps the output (CR LF line
# ends removed) in $work/last.txt and its standard error in $work/last.err.
wine_do() {
    echo "\$ $*"
    local status=0
    timeout 120 "$runner" "$@" </dev/null >"$work/last.raw" 2>"$work/last.err" || status=$?
    plain "$work/last.raw" >"$work/last.txt"
    cat "$work/last.txt"
    return $status
}

# The STATE field of `sc query Morvane`; empty when the service is not installed.
service_state() {
    timeout 60 "$runner" sc query Morvane </dev/null 2>/dev/null | tr -d '\r' | awk '$1 == "STATE" { print $4 }'
}

state_is() {
    [ "$(service_state)" = "$1" ]
}

not_installed() {
    ! timeout 60 "$runner" sc query Morvane </dev/null >/dev/null 2>&1
}
