#!/usr/bin/env bash
# The include check refuses each kind of include it exists for, in a copy of the
# sources with one such include added, and passes the sources as they are.
#   core_includes_check_test.sh SRC
set -euo pipefail
src=$1
check=$(dirname "$0")/core_includes_check.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-includes-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

bash "$check" "$src" >/dev/null || { bash "$check" "$src"; echo "FAIL: the sources as they are were refused"; exit 1; }

# Each case: the file (under src) that gets the line, and the line.
cases=(
    'scheduler/worker.cpp|#include "host/service_runtime.h"'
    'scheduler/task_table.cpp|#include "scheduler/state_record.h"'
    'scheduler/state_keeper.cpp|#include "scheduler/worker.h"'
    'scheduler/file_stamp.cpp|#include "scheduler/worker_messages.h"'
    'scheduler/event_rules.cpp|#include "scheduler/state_texts.h"'
    'scheduler/state_reader.cpp|#include "scheduler/event_sink.h"'
    'scheduler/event_sink.cpp|#include "scheduler/worker_status.h"'
    'config/config_reader.cpp|#include "scheduler/task_table.h"'
    'foundation/log.cpp|#include "config/config_reader.h"'
    'host/service_runtime.cpp|#include "check/check_word.h"'
    'check/check_word.cpp|#include "host/service_runtime.h"'
    'check/check_word.cpp|#include "program/command_line.h"'
    'host/console_mode.cpp|#include "program/command_line.h"'
    'platform/platform.cpp|#include "foundation/log.h"'
    'check/check_word.cpp|#include <windows.h>'
    'foundation/text.cpp|#if defined(_WIN32)'
    'scheduler/worker.cpp|static Clock& g_clock = SystemClock();'
    'foundation/log.cpp|static const Platform g_platform = SystemPlatform();'
    'program/command_line.cpp|static FileSystem& g_files = SystemFileSystem ();'
    'check/status_word.cpp|int Count() { return SystemServiceRegistry().Count(); }'
)
status=0
for entry in "${cases[@]}"; do
    file=${entry%%|*}
    line=${entry#*|}
    rm -rf "$work/src"
    cp -r "$src" "$work/src"
    printf '%s\n' "$line" >>"$work/src/$file"
    if bash "$check" "$work/src" >"$work/out.txt" 2>&1; then
        echo "FAIL: $file with $line was not refused"
        status=1
    else
        echo "refused: $file with $line: $(head -n 1 "$work/out.txt")"
    fi
done
[ $status -eq 0 ] && echo "PASS: every include of a higher layer or of a system header, and every platform picked by the core, was refused"
exit $status
