#!/usr/bin/env bash
# What a fleet's monitoring reads from the real program, with real tools:
# 1. morvane.prom beside the state file passes promtool's check, and a real
#    node_exporter's textfile collector, pointed at the program's directory on a
#    loopback port, serves its metrics with the values the state file holds.
# 2. status --json parses as JSON, with commands that hold quotes, backslashes and
#    control characters; its digests are those the README's forms give, and those of
#    the state file and (Wine) of event 100.
#   fleet_e2e.sh PROGRAM MARKER [RUNNER]    (RUNNER: the build's wine-run, for the Windows build)
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
e2e_arguments "$@"
e2e_work_dir fleet
e2e_program_in "$work/bin" "$marker"
# Under Wine: the events' strings on Wine's eventlog channel, in err.txt.
export WINEDEBUG=-all,trace+eventlog
exporter_pid=
e2e_at_exit() {
    [ -z "$exporter_pid" ] || kill "$exporter_pid" 2>/dev/null || true
}

printf 'unit=1\nheartbeat=24\n+task=1,0,"%s ticks.txt \\"q\\" b\\c"\n+task=3600,0,"%s once.txt x"\n' \
    "$marker_name" "$marker_name" >"$ini"

prom_has_two_starts() {
    [ "$(grep -c '^morvane_task_last_start_timestamp_seconds{' morvane.prom 2>/dev/null)" -eq 2 ] && has_lines ticks.txt 2
}

echo "== a run writes morvane.prom"
start_run
wait_until 60 prom_has_two_starts || fail "no metrics of two started tasks: $(cat morvane.prom 2>/dev/null)"
stop_run_cleanly

echo "== promtool check metrics"
promtool check metrics <morvane.prom || fail "promtool refused morvane.prom"

echo "== status --json"
${runner:-} "./$name" status --json </dev/null >status.json 2>status.err || true
python3 - "$ini" status.json <<'PY' || fail "status --json: $(cat status.json)"
import hashlib, json, sys
ini, out = sys.argv[1], sys.argv[2]
status = json.load(open(out, encoding="utf-8"))
schedule = status["schedule"]
tasks = schedule["tasks"]
assert [t["kind"] for t in tasks] == ["P", "P"], tasks
assert tasks[0]["command"].endswith(' ticks.txt "q" b\\c'), tasks[0]["command"]
assert hashlib.sha256(open(ini, "rb").read()).hexdigest() == schedule["file_digest"]
form = "%d\n" % schedule["unit_seconds"] + "".join(
    "%s\n%d\n%d\n%s\n" % (t["kind"], t["interval_seconds"], t["delay_seconds"], t["command"]) for t in tasks)
assert hashlib.sha256(form.encode()).hexdigest() == schedule["variant_digest"], form
for t in tasks:
    assert t["last_start_epoch"] is not None and t["last_start"].endswith("Z"), t
    idform = "%s\n%d\n%d\n%s\n" % (t["kind"], t["interval_seconds"], t["delay_seconds"], t["command"])
    assert hashlib.sha256(idform.encode()).hexdigest()[:12] == t["id"], t
PY
variant=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["schedule"]["variant_digest"])' status.json)
last=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["schedule"]["tasks"][1]["last_start_epoch"])' status.json)
grep -q "^digests [0-9a-f]\{64\} $variant" "$state" || fail "the state file holds other digests: $(plain "$state")"

if [ -n "$runner" ]; then
    # Wine prints an event's strings on its eventlog channel of the event's level.
    file_digest=$(sha256sum <"$ini" | cut -d' ' -f1)
    grep -F 'trace:eventlog:' err.txt | grep -qF "unit [1] tasks [2] digest [$file_digest] variant [$variant]" ||
        fail "event 100 without the digests: $(grep -F eventlog err.txt)"
fi

echo "== node_exporter reads the directory"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
prometheus-node-exporter --web.listen-address="127.0.0.1:$port" --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$PWD" >exporter.txt 2>&1 &
exporter_pid=$!
wait_until 30 curl -sf -o metrics.txt "http://127.0.0.1:$port/metrics" || fail "node_exporter did not serve: $(cat exporter.txt)"
grep -qx 'morvane_tasks 2' metrics.txt || fail "no task count: $(grep morvane metrics.txt)"
grep -q "^morvane_schedule_info{.*variant_digest=\"$variant\".*} 1$" metrics.txt || fail "no info: $(grep morvane metrics.txt)"
python3 - metrics.txt "$last" <<'PY' || fail "no last start $last of the task of line 4: $(grep morvane metrics.txt)"
import re, sys
text, last = open(sys.argv[1]).read(), float(sys.argv[2])
found = re.search(r'^morvane_task_last_start_timestamp_seconds\{line="4",task="[0-9a-f]{12}"\} (\S+)$', text, re.M)
assert found and float(found.group(1)) == last, found
PY
grep -q '^node_textfile_scrape_error 0$' metrics.txt || fail "the collector could not read the file: $(grep textfile metrics.txt)"

echo "== control characters in a command: status --json escapes them"
python3 - "$state" <<'PY'
import sys
path = sys.argv[1]
text = open(path, "rb").read()
text = text.replace(b" once.txt x", b" once.txt \x01\x1f\tx\\\"")
open(path, "wb").write(text)
PY
${runner:-} "./$name" status --json </dev/null >control.json 2>/dev/null || true
python3 - control.json <<'PY' || fail "status --json with control characters: $(cat -A control.json)"
import json, sys
raw = open(sys.argv[1], encoding="utf-8").read()
assert "\\u0001" in raw and "\\u001f" in raw and "\\u0009" in raw, raw
command = json.loads(raw)["schedule"]["tasks"][1]["command"]
assert command.endswith(' once.txt \x01\x1f\tx\\"'), repr(command)
PY
echo "fleet_e2e passed"
