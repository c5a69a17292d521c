# Helpers shared by the whole-process measurement scripts (sourced, not run).
# Every process a script starts and every file it puts outside its own work
# directory is registered here and removed on exit, whatever the exit.

_bench_pids=()
_bench_paths=()

bench_cleanup() {
    local pid path
    bench_wine_stop
    for pid in "${_bench_pids[@]:-}"; do
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${_bench_pids[@]:-}"; do
        [ -n "$pid" ] || continue
        wait "$pid" 2>/dev/null || true
    done
    for path in "${_bench_paths[@]:-}"; do
        [ -z "$path" ] || rm -rf -- "$path"
    done
    return 0
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

# Registers a process to be ended at exit (kill, then wait).
bench_own_pid() { _bench_pids+=("$1"); }
# Registers a file or directory to be removed at exit.
bench_own_path() { _bench_paths+=("$1"); }

# Ends one process now: a signal (default TERM), then a wait.
bench_stop() {
    local pid=$1 signal=${2:-TERM}
    kill -"$signal" "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# A fresh work directory on the memory file system, in $work (not a command
# substitution: the registration must happen in this shell).
bench_make_work_dir() {
    work=$(mktemp -d "/dev/shm/morvane-$1.XXXXXX")
    bench_own_path "$work"
}

# Calendar time in nanoseconds.
bench_now_ns() { date +%s%N; }

# The start of the next minute that is at least `margin` seconds away (epoch seconds).
bench_next_minute() {
    local margin=${1:-8} now
    now=$(date +%s)
    local next=$(( now - now % 60 + 60 ))
    [ $(( next - now )) -lt "$margin" ] && next=$(( next + 60 ))
    echo "$next"
}

# "MINUTE HOUR" of an epoch second in local time, as crontab fields.
bench_cron_fields() { echo "$((10#$(date -d "@$1" +%M))) $((10#$(date -d "@$1" +%H)))"; }

# The peers are there, and no system cron of our own kind is running already.
bench_have_busybox_crond() { command -v busybox >/dev/null && busybox --list 2>/dev/null | grep -qx crond; }
bench_have_debian_cron() { [ -x /usr/sbin/cron ] && [ -d /etc/cron.d ] && ! pgrep -x cron >/dev/null; }

# Memory and threads of a process: "RSS_KiB PSS_KiB THREADS".
bench_memory() {
    local pid=$1
    local rss pss threads
    rss=$(awk '/^VmRSS:/{print $2}' "/proc/$pid/status")
    threads=$(awk '/^Threads:/{print $2}' "/proc/$pid/status")
    pss=$(awk '/^Pss:/{print $2}' "/proc/$pid/smaps_rollup")
    echo "$rss $pss $threads"
}

# CPU nanoseconds and timeslices of a process's main thread: "NS SLICES".
bench_schedstat() { awk '{print $1, $3}' "/proc/$1/schedstat"; }

# Every thread of a process together: "NS SLICES".
bench_schedstat_all() {
    local pid=$1
    cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ns += $1; slices += $3} END {print ns + 0, slices + 0}'
}

# The Windows build under Wine: its own prefix (tests/wine/prefix.sh), started
# here and ended at exit.
bench_is_windows_build() { [ -f "$1/morvane.exe" ]; }
bench_wine_start() {
    local build=$1 log=$2 root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    export WINEPREFIX=$build/wineprefix WINEDEBUG=-all LANG=C.UTF-8
    # The server outlives this call: its output goes to a file, never to a pipe.
    "$root/tests/wine/prefix.sh" start "$build" >"$log" 2>&1
    _bench_wine_build=$build
}
bench_wine_stop() {
    [ -n "${_bench_wine_build:-}" ] || return 0
    "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/wine/prefix.sh" stop "$_bench_wine_build" >/dev/null 2>&1 || true
    _bench_wine_build=
}
# A Linux path as Wine's Z: drive shows it.
bench_winpath() { printf 'Z:%s' "${1//\//\\}"; }
