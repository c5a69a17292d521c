#!/usr/bin/env bash
# Windows delivery under Wine, in a prefix of its own: the version and message table
# of morvane.exe; the event source, description and start types that `install` writes
# and `remove` takes back; then the MSI: a silent install over a registration made
# elsewhere, which it takes over and leaves running with the quoted path; a task of
# the edited schedule; an upgrade of the running service that keeps it running, its
# start type and the edited schedule; an install with START=demand and its upgrade,
# both left stopped, each replacing the untouched 1.0.0 schedule; and silent
# uninstalls that leave the schedule and the log and remove the state file, which
# upgrades keep.
#   msi_e2e.sh MSI NEXT_MSI ZIP MORVANE_EXE MARKER_EXE RESOURCES_EXE WORK_DIR WINDOWS_EXAMPLE OLD_EXAMPLE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/e2e_lib.sh"
msi=$1
next_msi=$2
program=$4
marker=$5
resources=$6
work_dir=$7
windows_example=$8
old_example=$9
description='Starts the command lines scheduled in morvane.ini beside the program; errors go to morvane.log.'
service_key='HKLM\System\CurrentControlSet\Services\Morvane'
source_key='HKLM\System\CurrentControlSet\Services\EventLog\Application\Morvane'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

for file in "$msi" "$next_msi"; do
    [ -f "$file" ] || fail "$file is missing: build the target msi first"
done

e2e_at_exit() {
    bash "$here/../wine/prefix.sh" stop "$work"
}
e2e_work_dir msi "$work_dir"
mkdir -p "$work/bin" "$work/out"
bash "$here/../wine/prefix.sh" start "$work"
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all LANG=C.UTF-8
# The package's own prefix: the service helpers run Windows programs through wine itself.
runner=wine
installed=$WINEPREFIX/drive_c/Program\ Files/Morvane

no_key() {
    ! timeout 60 wine reg query "$1" </dev/null >/dev/null 2>&1
}

# Fails unless the last command printed exactly the lines given (as one string).
expect_output_lines() {
    [ "$(cat "$work/last.txt")" = "$1" ] || fail "expected output: $1"
}

# `reg query KEY [ARGS]` with its CRs removed. Under load Wine now and then fails to
# start reg.exe at all ("ShellExecuteEx failed"): such a query is tried again.
reg_query() {
    local try
    for try in 1 2 3 4 5; do
        if timeout 60 wine reg query "$@" </dev/null 2>/dev/null | tr -d '\r' >"$work/query.txt" &&
            grep -q '^HKEY_' "$work/query.txt"; then
            cat "$work/query.txt"
            return 0
        fi
        sleep 1
    done
    cat "$work/query.txt"
    return 1
}

# Shows the query and what `reg query KEY` prints.
show_query() {
    echo "\$ reg query $1"
    reg_query "$1"
}

# Fails unless `reg query KEY` shows the value NAME of TYPE as exactly VALUE.
expect_value() {
    local key=$1 name=$2 type=$3 value=$4
    reg_query "$key" >"$work/values.txt" || true
    grep -qxF -- "    $name    $type    $value" "$work/values.txt" || {
        echo "--- reg query $key:"
        cat "$work/values.txt"
        fail "$key: expected $name $type $value"
    }
}

# Event Viewer's text of an error event of the service: identifier 0 with its two strings,
# formatted from the message table of the file the event source names.
expect_event_text() {
    local module=$1
    wine_do "$resources" message "$module" 0 "Morvane error: 1063" "StartServiceCtrlDispatcher failed." ||
        fail "the message table of $module does not format event 0"
    echo
    [ "$(od -An -c "$work/last.raw" | tr -s ' ')" = "$(printf 'Morvane error: 1063\r\nStartServiceCtrlDispatcher failed.' | od -An -c | tr -s ' ')" ] ||
        fail "event 0 does not read as its two strings, one per line"
}

echo "== version information of morvane.exe"
wine_do "$resources" version "$(windows_path "$program")"
version=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductVersion" { print $2 }')
expect_output_lines "FILEVERSION=$version.0
ProductName=Morvane
FileDescription=Morvane Execute
FileVersion=$version
ProductVersion=$version"

echo "== install registers the event source and the description; remove takes the source back"
# A directory with a blank, as under Program Files.
mkdir -p "$work/my bin"
cp "$program" "$work/my bin/morvane.exe"
exe=$(windows_path "$work/my bin/morvane.exe")
wine_do "$work/my bin/morvane.exe" install
[ "$(cat "$work/last.txt")" = "Morvane Execute installed." ] || fail "install did not report success alone"
expect_value "$service_key" Description REG_SZ "$description"
expect_value "$service_key" ImagePath REG_SZ "\"$exe\""
expect_value "$source_key" EventMessageFile REG_EXPAND_SZ "$exe"
expect_value "$source_key" TypesSupported REG_DWORD 0x7
expect_event_text "$exe"
wine_do "$work/my bin/morvane.exe" remove
[ "$(cat "$work/last.txt")" = "Morvane Execute removed." ] || fail "remove did not report success alone"
wait_until 30 not_installed || fail "the removed service is still registered"
no_key "$source_key" || fail "remove left the event source"

echo "== install --start auto, and delayed: Wine refuses the delay (87), the start stays automatic"
wine_do "$work/my bin/morvane.exe" install --start auto || fail "install --start auto failed"
expect_output_lines "Morvane Execute installed."
expect_value "$service_key" Start REG_DWORD 0x2
wine_do "$work/my bin/morvane.exe" remove || fail "remove failed"
wait_until 30 not_installed || fail "the removed service is still registered"
status=0
wine_do "$work/my bin/morvane.exe" install --start delayed || status=$?
if [ $status = 0 ]; then
    expect_value "$service_key" DelayedAutostart REG_DWORD 0x1
else
    [ $status = 1 ] || fail "install --start delayed exited $status"
    expect_output_lines "Morvane Execute installed.
ChangeServiceConfig2 failed - $(sed -n 2p "$work/last.txt" | sed 's/^ChangeServiceConfig2 failed - //')"
    grep -q '(0x57)$' "$work/last.txt" || fail "the delay was refused with another code than 87"
    echo "NOTE: Wine refuses the delayed-start flag (87)"
fi
expect_value "$service_key" Start REG_DWORD 0x2
wine_do "$work/my bin/morvane.exe" remove || fail "remove failed"
wait_until 30 not_installed || fail "the removed service is still registered"
status=0
wine_do "$work/my bin/morvane.exe" install --start boot || status=$?
[ $status = 2 ] || fail "install --start boot exited $status"
expect_in "$work/last.txt" "install : unknown start type [boot] : demand, auto or delayed"
not_installed || fail "a refused install registered the service"

# The program that the running service is: a process of this prefix has the installed
# morvane.exe mapped (Wine maps a program's file into its process), and none the copy
# in "my bin". Other Wine sessions on the machine run programs of the same names.
maps_file() {
    grep -lF -- "$1" /proc/[0-9]*/maps 2>/dev/null | head -n 1
}
runs_installed_program() {
    [ -n "$(maps_file "$installed/morvane.exe")" ] && [ -z "$(maps_file "$work/my bin/morvane.exe")" ]
}

# Runs msiexec with the warnings of Wine's installer in $work/last.err, and shows those that
# say an action was not done as the package asks. Wine's installer counts an exe action whose
# program it could not start as done ("unable to execute command", status 0), and names a
# service that it could not start or create only there.
msiexec_status() {
    local status=0
    WINEDEBUG=-all,warn+msi,err+msi wine_do msiexec "$@" || status=$?
    echo "msiexec exit status: $status"
    grep -E ':(warn|err):msi:' "$work/last.err" | grep -vE 'MigrateFeatureStates|NoImpersonate not handled' |
        grep -E 'unable to execute|can.t find executable|Failed to (start|create|open)|failed to start|installation failed|Invalid Return' |
        sed 's/^/msiexec: /' || true
    return $status
}

# Fails unless the package's own action (the program's install) ran during the last msiexec.
expect_package_install_ran() {
    grep -qxF "Morvane Execute installed." "$work/last.txt" ||
        fail "the package's action ConfigureService did not run (nothing of the program's install in msiexec's output)"
}

echo "== msiexec /i over a registration that install made elsewhere: taken over, started"
wine_do "$work/my bin/morvane.exe" install || fail "install from my bin failed"
expect_value "$service_key" ImagePath REG_SZ "\"$exe\""
msiexec_status /i "$(windows_path "$msi")" /qn || fail "msiexec /i failed"
expect_package_install_ran
[ -f "$installed/morvane.exe" ] || fail "no C:\\Program Files\\Morvane\\morvane.exe"
cmp -s "$installed/morvane.exe" "$(dirname "$msi")/morvane.exe" || fail "the installed program is not the build's"
cmp -s "$installed/morvane.ini" "$windows_example" || fail "the installed morvane.ini is not the Windows example"
installed_exe='C:\Program Files\Morvane\morvane.exe'
show_query "$service_key"
show_query "$source_key"
expect_value "$service_key" Type REG_DWORD 0x10
expect_value "$service_key" Start REG_DWORD 0x2
expect_value "$service_key" ErrorControl REG_DWORD 0x1
expect_value "$service_key" ObjectName REG_SZ LocalSystem
expect_value "$service_key" DisplayName REG_SZ "Morvane Execute"
expect_value "$service_key" Description REG_SZ "$description"
# Quoted by the package's own action before the first start, whoever registered it.
expect_value "$service_key" ImagePath REG_SZ "\"$installed_exe\""
echo "image path: \"$installed_exe\""
expect_value "$source_key" EventMessageFile REG_EXPAND_SZ "$installed_exe"
expect_value "$source_key" TypesSupported REG_DWORD 0x7
expect_event_text "$installed_exe"
wait_until 30 state_is RUNNING || fail "the installed service is not RUNNING (state $(service_state))"
wait_until 30 runs_installed_program || fail "the running service is not the installed program"
# The schedule was loaded before the service reported running: an empty one logs nothing.
[ ! -e "$installed/morvane.log" ] || fail "the Windows example logged: $(cat "$installed/morvane.log")"
wine_do "$installed/morvane.exe" check || fail "check of the Windows example failed"
expect_in "$work/last.txt" "Errors [0] warnings [0]"

echo "== the running service runs a task of the edited schedule"
cp "$marker" "$work/bin/"
marker_path=$(windows_path "$work/bin/$(basename "$marker")")
out=$(windows_path "$work/out")
# The administrator's edit of the installed schedule, kept by the upgrade and the uninstall;
# the running service reloads it (I: once after every load, so also after this one).
printf 'unit=1\r\n+task=1,0,"%s \\"%s\\\\tick.txt\\" tick"\r\n+task=I,0,"missing-program.exe"\r\n' \
    "$marker_path" "$out" >"$installed/morvane.ini"
cp "$installed/morvane.ini" "$work/edited.ini"
wait_until 30 has_lines "$work/out/tick.txt" 1 || fail "the installed service ran no task"
wait_until 30 grep -q "Execute error : file \\[" "$installed/morvane.log" || fail "no morvane.log beside the installed program"
echo "tick.txt: $(head -n 1 "$work/out/tick.txt")"

echo "== msiexec /i of a newer version over the running service: running again, automatic start kept"
old_product=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductCode" { print $2 }')
new_product=$(msiinfo export "$next_msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductCode" { print $2 }')
next_version=$(msiinfo export "$next_msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductVersion" { print $2 }')
status=0
msiexec_status /i "$(windows_path "$next_msi")" /qn || status=$?
# Wine's installer does not wait for the stop it sends: when the old program is still in
# use as the new one is copied, the upgrade ends with 3010 (restart required; 194 as an
# exit status). Windows waits for the stop (Wait=yes).
[ $status = 0 ] || [ $status = 194 ] || fail "msiexec /i of the newer version failed ($status)"
expect_package_install_ran
show_query "$uninstall_key"
expect_value "$uninstall_key\\$new_product" DisplayVersion REG_SZ "$next_version"
no_key "$uninstall_key\\$old_product" || fail "the older version is still installed beside the newer"
cmp -s "$installed/morvane.ini" "$work/edited.ini" || fail "the upgrade replaced the edited morvane.ini"
[ -f "$installed/morvane.exe" ] || fail "the upgrade left no program"
expect_value "$service_key" Start REG_DWORD 0x2
expect_value "$service_key" ImagePath REG_SZ "\"$installed_exe\""
expect_value "$service_key" DisplayName REG_SZ "Morvane Execute"
expect_value "$source_key" EventMessageFile REG_EXPAND_SZ "$installed_exe"
wait_until 30 state_is RUNNING || fail "the upgraded service is not RUNNING (state $(service_state))"
lines=$(wc -l <"$work/out/tick.txt")
wait_until 30 has_lines "$work/out/tick.txt" $((lines + 1)) || fail "the upgraded service ran no task"

echo "== msiexec /x of a running service stops and removes it and its event source"
printf 'state\r\n' >"$installed/morvane.state"
printf 'state, half written\r\n' >"$installed/morvane.state.tmp"
msiexec_status /x "$(windows_path "$next_msi")" /qn || fail "msiexec /x failed"
# Wine's msiexec returns while the service is still stop-pending.
wait_until 60 not_installed || fail "uninstall left the service (state $(service_state))"
no_key "$source_key" || fail "uninstall left the event source"
no_key "$uninstall_key\\$new_product" || fail "the product is still registered"
cmp -s "$installed/morvane.ini" "$work/edited.ini" || fail "uninstall removed or changed morvane.ini"
[ -s "$installed/morvane.log" ] || fail "uninstall removed morvane.log"
[ ! -e "$installed/morvane.state" ] && [ ! -e "$installed/morvane.state.tmp" ] || fail "uninstall left the state file"
# Wine does not wait for the stop either, so the program was still in use when its
# file was to be deleted; Windows waits (Wait=yes) and deletes it.
[ ! -e "$installed/morvane.exe" ] || echo "NOTE: Wine's uninstall left the running service's morvane.exe behind"

echo "== msiexec /i START=demand over the untouched 1.0.0 schedule: not started, the schedule replaced"
cp "$old_example" "$installed/morvane.ini"
msiexec_status /i "$(windows_path "$msi")" START=demand /qn || fail "msiexec /i START=demand failed"
expect_value "$service_key" Start REG_DWORD 0x3
expect_value "$service_key" ImagePath REG_SZ "\"$installed_exe\""
state_is STOPPED || fail "the demand-start service is not STOPPED (state $(service_state))"
cmp -s "$installed/morvane.ini" "$windows_example" || fail "the 1.0.0 schedule was not replaced by the Windows example"

echo "== upgrade of a demand-start service: stopped, demand start kept, the 1.0.0 schedule replaced, the state file kept"
cp "$old_example" "$installed/morvane.ini"
# The stopped service writes nothing, so what the upgrade leaves is what was there.
printf 'state of 1.0.0\r\n' >"$installed/morvane.state"
printf 'state of 1.0.0, half written\r\n' >"$installed/morvane.state.tmp"
cp "$installed/morvane.state" "$work/state.before"
cp "$installed/morvane.state.tmp" "$work/state.tmp.before"
msiexec_status /i "$(windows_path "$next_msi")" /qn || fail "msiexec /i of the newer version failed"
cmp -s "$installed/morvane.state" "$work/state.before" || fail "the upgrade removed or changed morvane.state"
cmp -s "$installed/morvane.state.tmp" "$work/state.tmp.before" || fail "the upgrade removed or changed morvane.state.tmp"
expect_value "$uninstall_key\\$new_product" DisplayVersion REG_SZ "$next_version"
no_key "$uninstall_key\\$old_product" || fail "the older version is still installed beside the newer"
expect_value "$service_key" Start REG_DWORD 0x3
state_is STOPPED || fail "the upgraded demand-start service is not STOPPED (state $(service_state))"
cmp -s "$installed/morvane.ini" "$windows_example" || fail "the upgrade did not replace the 1.0.0 schedule"

echo "== an edited schedule is never replaced; msiexec /x of a stopped service removes the state file kept by the upgrade"
cp "$work/edited.ini" "$installed/morvane.ini"
msiexec_status /x "$(windows_path "$next_msi")" /qn || fail "msiexec /x failed"
wait_until 60 not_installed || fail "uninstall left the service (state $(service_state))"
no_key "$source_key" || fail "uninstall left the event source"
[ ! -e "$installed/morvane.exe" ] || fail "uninstall left morvane.exe"
cmp -s "$installed/morvane.ini" "$work/edited.ini" || fail "uninstall removed or changed morvane.ini"
[ -s "$installed/morvane.log" ] || fail "uninstall removed morvane.log"
[ ! -e "$installed/morvane.state" ] && [ ! -e "$installed/morvane.state.tmp" ] || fail "uninstall left the state file"
echo "left in C:\\Program Files\\Morvane: $(ls "$installed" | tr '\n' ' ')"
[ "$(ls "$installed" | tr '\n' ' ')" = "morvane.ini morvane.log " ] || fail "left in the program's directory: $(ls "$installed")"

echo "== msiexec /i START=delayed: Windows sets the delay; Wine refuses it (87), and the install is undone"
status=0
msiexec_status /i "$(windows_path "$msi")" START=delayed /qn || status=$?
if [ $status = 0 ]; then
    expect_value "$service_key" Start REG_DWORD 0x2
    expect_value "$service_key" DelayedAutostart REG_DWORD 0x1
    wait_until 30 state_is RUNNING || fail "the delayed-start service is not RUNNING (state $(service_state))"
    msiexec_status /x "$(windows_path "$msi")" /qn || fail "msiexec /x failed"
else
    # The program's own install failed, so the installer reports the failure and rolls back.
    echo "NOTE: Wine refused the delayed start; msiexec exit status $status"
    not_installed || fail "a failed install left the service registered (state $(service_state))"
    no_key "$uninstall_key\\$old_product" || fail "a failed install left the product registered"
fi
wait_until 60 not_installed || fail "the service is still registered"
cmp -s "$installed/morvane.ini" "$work/edited.ini" || fail "the delayed install changed morvane.ini"

echo "PASS: version, message table, install's start types, MSI install over another registration, upgrades, START=demand, uninstall"
