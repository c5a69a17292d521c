#!/usr/bin/env bash
# Sets up or ends the Wine prefix of a Windows build's test run:
#   prefix.sh start BUILD_DIR    a new prefix, one persistent primed server
#   prefix.sh stop BUILD_DIR     ends the server
set -euo pipefail
action=$1
build=$(cd "$2" && pwd)
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export LANG=C.UTF-8
log=$build/wine-system.log

# A server of the creating session that has not quite gone makes -p fail: end it and
# try again.
start_persistent_server() {
    local attempt
    for attempt in 1 2 3; do
        wineserver -p && return 0
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        sleep 1
    done
    echo "prefix.sh: no persistent Wine server for $WINEPREFIX" >&2
    return 1
}

case $action in
start)
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wineboot -i </dev/null >"$log" 2>&1
    # The creating session leaves two service managers behind; start clean.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    start_persistent_server
    # Wine's system processes inherit the first command's stderr: give them the log,
    # with error events shown, so no test's pipes are held open.
    WINEDEBUG=-all,err+eventlog wine cmd /c exit 0 </dev/null >/dev/null 2>>"$log"
    ;;
stop)
    wineserver -k 2>/dev/null || true
    ;;
*)
    echo "usage: prefix.sh start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
