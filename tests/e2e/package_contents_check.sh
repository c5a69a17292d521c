#!/usr/bin/env bash
# The packages as built, read back with msiinfo (the tables the installer acts on,
# not the WiX source, of which wixl drops some attributes) and from the zip itself.
#   package_contents_check.sh MSI NEXT_MSI ZIP WINDOWS_EXAMPLE VERSION
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh"
msi=$1
next_msi=$2
zip=$(realpath "$3")
example_ini=$4
version=$5
upgrade_code='{39D1F316-CF9F-45E7-9D71-0CF51D5206B4}'
description='Starts the command lines scheduled in morvane.ini beside the program; errors go to morvane.log.'
tab=$'\t'

for file in "$msi" "$next_msi" "$zip"; do
    [ -f "$file" ] || fail "$file is missing: build the targets msi and zip first"
done

# The rows of a table (its three header lines and the CR of its CR LF line ends dropped),
# or the one value of a property.
rows() {
    msiinfo export "$1" "$2" | tr -d '\r' | tail -n +4
}
property() {
    rows "$1" Property | awk -F '\t' -v name="$2" '$1 == name { print $2 }'
}

# Fails unless the table holds the row exactly (columns joined by tabs).
expect_row() {
    local package=$1 table=$2 row=$3
    rows "$package" "$table" | grep -qxF -- "$row" || {
        echo "--- $table:"
        rows "$package" "$table"
        fail "no row in $table: $row"
    }
}

echo "== product, version and upgrade code"
[ "$(property "$msi" ProductName)" = Morvane ] || fail "product name is not Morvane"
[ "$(property "$msi" ProductVersion)" = "$version" ] || fail "product version is not $version"
[ "$(property "$msi" ALLUSERS)" = 1 ] || fail "the package is not per-machine (ALLUSERS=1)"
[ "${upgrade_code,,}" = "$(property "$msi" UpgradeCode | tr 'A-Z' 'a-z')" ] || fail "upgrade code changed"
[ "${upgrade_code,,}" = "$(property "$next_msi" UpgradeCode | tr 'A-Z' 'a-z')" ] || fail "the newer package has another upgrade code"
[ "$(property "$msi" ProductCode)" != "$(property "$next_msi" ProductCode)" ] || fail "both versions share a product code"
# The older version is removed by its feature, so that its uninstall sees no REMOVE=ALL.
expect_row "$msi" Upgrade "$upgrade_code${tab}${tab}$version${tab}${tab}1${tab}Complete${tab}WIX_UPGRADE_DETECTED"
expect_row "$msi" Feature "Complete${tab}${tab}${tab}${tab}2${tab}1${tab}${tab}0"
rows "$msi" InstallExecuteSequence | grep -q '^RemoveExistingProducts' || fail "no RemoveExistingProducts: an upgrade would not replace the older version"

echo "== the start type: START without a default, the installed one kept, the program's own install before the first start"
[ -z "$(property "$msi" START)" ] || fail "START has a default: \"not given\" could not be told apart"
property "$msi" SecureCustomProperties | tr ';' '\n' | grep -qx START || fail "START is not a secure property"
# The installed service's values, read before an upgrade removes it (2: HKLM; 18: raw, 64-bit).
expect_row "$msi" AppSearch "MORVANE_INSTALLED_START${tab}InstalledStart"
expect_row "$msi" AppSearch "MORVANE_INSTALLED_DELAYED${tab}InstalledDelayed"
expect_row "$msi" RegLocator "InstalledStart${tab}2${tab}SYSTEM\\CurrentControlSet\\Services\\Morvane${tab}Start${tab}18"
expect_row "$msi" RegLocator "InstalledDelayed${tab}2${tab}SYSTEM\\CurrentControlSet\\Services\\Morvane${tab}DelayedAutostart${tab}18"
# 51: a property set (wixl adds 0x800, which an immediate action ignores); 3090: an exe
# installed with the product (18), deferred (0x400), not impersonated (0x800).
expect_row "$msi" CustomAction "StartDefault${tab}2099${tab}MORVANE_START${tab}auto${tab}"
expect_row "$msi" CustomAction "StartKeptDemand${tab}2099${tab}MORVANE_START${tab}demand${tab}"
expect_row "$msi" CustomAction "StartKeptAuto${tab}2099${tab}MORVANE_START${tab}auto${tab}"
expect_row "$msi" CustomAction "StartKeptDelayed${tab}2099${tab}MORVANE_START${tab}delayed${tab}"
expect_row "$msi" CustomAction "StartGiven${tab}2099${tab}MORVANE_START${tab}[START]${tab}"
# 3186: an exe named by a property (50), its exit status ignored (0x40), deferred (0x400),
# not impersonated (0x800).
expect_row "$msi" CustomAction "CommandShell${tab}2099${tab}MORVANE_COMMAND_SHELL${tab}[System64Folder]cmd.exe${tab}"
expect_row "$msi" CustomAction "RemoveStateFile${tab}3186${tab}MORVANE_COMMAND_SHELL${tab}/c del /f /q \"[INSTALLDIR]morvane.state\" \"[INSTALLDIR]morvane.state.tmp\" \"[INSTALLDIR]morvane.prom\" \"[INSTALLDIR]morvane.prom.tmp\" 2>nul${tab}"
expect_row "$msi" CustomAction "ConfigureService${tab}3090${tab}morvane.exe${tab}install --start [MORVANE_START] --take-over --replace-old-example${tab}"
# The sequence as the installer runs it: each action's place and condition, in order.
kept='(WIX_UPGRADE_DETECTED OR Installed) AND MORVANE_INSTALLED_START'
expected_sequence="FindRelatedProducts${tab}${tab}25
AppSearch${tab}${tab}50
StartDefault${tab}${tab}51
StartKeptDemand${tab}$kept <> \"#2\" AND MORVANE_INSTALLED_START${tab}52
StartKeptAuto${tab}$kept = \"#2\" AND MORVANE_INSTALLED_DELAYED <> \"#1\"${tab}53
StartKeptDelayed${tab}$kept = \"#2\" AND MORVANE_INSTALLED_DELAYED = \"#1\"${tab}54
StartGiven${tab}START${tab}55
CommandShell${tab}${tab}56
InstallValidate${tab}${tab}1400
RemoveExistingProducts${tab}${tab}1401
InstallInitialize${tab}${tab}1500
StopServices${tab}VersionNT${tab}1900
DeleteServices${tab}VersionNT${tab}2000
RemoveStateFile${tab}REMOVE~=\"ALL\" AND NOT UPGRADINGPRODUCTCODE${tab}3450
RemoveFiles${tab}${tab}3500
InstallFiles${tab}${tab}4000
WriteRegistryValues${tab}${tab}5000
InstallServices${tab}VersionNT${tab}5800
ConfigureService${tab}NOT REMOVE${tab}5850
StartServices${tab}VersionNT AND MORVANE_START ~<> \"demand\"${tab}5900
InstallFinalize${tab}${tab}6600"
actions=$(cut -f 1 <<<"$expected_sequence" | paste -sd '|')
sequence=$(rows "$msi" InstallExecuteSequence | sort -t "$tab" -k 3 -n | grep -E "^($actions)$tab")
[ "$sequence" = "$expected_sequence" ] || {
    echo "--- InstallExecuteSequence:"
    rows "$msi" InstallExecuteSequence | sort -t "$tab" -k 3 -n
    fail "the sequence is not the one expected"
}

echo "== files: per-machine under Program Files, the schedule never overwritten nor removed"
expect_row "$msi" Directory "INSTALLDIR${tab}ProgramFiles64Folder${tab}Morvane"
expect_row "$msi" File "morvane.exe${tab}Program${tab}morvane.exe${tab}$(stat -c %s "$(dirname "$msi")/morvane.exe")${tab}$version.0${tab}${tab}512${tab}1"
# 0x100 64-bit; the schedule also 0x10 permanent and 0x80 never overwritten.
expect_row "$msi" Component "Program${tab}{3EF3F9D9-B8AE-4FEF-8EC3-ADA279B566B5}${tab}INSTALLDIR${tab}256${tab}${tab}morvane.exe"
expect_row "$msi" Component "Schedule${tab}{BF4873F2-967D-421D-A69E-E0DB057DE513}${tab}INSTALLDIR${tab}400${tab}${tab}morvane.ini"
# The Windows example twice: as the schedule where none is, and beside it for the 1.0.0 replacement.
expect_row "$msi" File "morvane.ini${tab}Schedule${tab}morvane.ini${tab}$(stat -c %s "$example_ini")${tab}${tab}${tab}512${tab}3"
expect_row "$msi" File "morvane.example.ini${tab}Program${tab}morvane.example.ini${tab}$(stat -c %s "$example_ini")${tab}${tab}${tab}512${tab}2"
# The state file is the uninstall's action's, never the component's: a RemoveFile row
# would delete it in every upgrade too.
! msiinfo export "$msi" RemoveFile 2>/dev/null | grep -qF morvane.state || fail "a RemoveFile row deletes the state file, also in an upgrade"

echo "== the service: the values of install, and an image path that needs quoting"
# Own process (16), demand start (3), normal error control (1), LocalSystem (no account
# name, no password), no arguments: the installer registers the key file's path alone,
# "C:\Program Files\Morvane\morvane.exe", which stands under a directory with a blank.
expect_row "$msi" ServiceInstall "Service${tab}Morvane${tab}Morvane Execute${tab}16${tab}3${tab}1${tab}${tab}${tab}${tab}${tab}${tab}Program${tab}$description"
# Started on install (0x1, when StartServices runs), stopped on install and uninstall
# (0x2, 0x20), deleted on uninstall (0x80), waiting for each.
expect_row "$msi" ServiceControl "Service${tab}Morvane${tab}163${tab}${tab}1${tab}Program"

echo "== the event source, whose key uninstall deletes"
source_key='SYSTEM\CurrentControlSet\Services\EventLog\Application\Morvane'
registry=$(rows "$msi" Registry | cut -f 2-)
grep -qxF "2${tab}$source_key\\${tab}EventMessageFile${tab}#%[#morvane.exe]${tab}Program" <<<"$registry" ||
    fail "no expandable EventMessageFile naming morvane.exe: $registry"
grep -qxF "2${tab}$source_key\\${tab}TypesSupported${tab}#7${tab}Program" <<<"$registry" || fail "no TypesSupported 7: $registry"
grep -qxF "2${tab}$source_key${tab}-${tab}${tab}Program" <<<"$registry" || fail "uninstall would leave the key: $registry"

echo "== the zip"
listing=$(cmake -E tar tf "$zip" | sort | tr '\n' ' ')
[ "$listing" = "INSTALL.txt morvane.exe morvane.ini " ] || fail "zip holds: $listing"
e2e_work_dir packages
unpacked=$work
(cd "$unpacked" && cmake -E tar xf "$zip")
cmp -s "$unpacked/morvane.ini" "$example_ini" || fail "the zip's morvane.ini is not the Windows example"
grep -q $'\r$' "$example_ini" || fail "the Windows example has no Windows line ends"
! grep -qE '^\+?task=' "$example_ini" || fail "the Windows example has a task that is not commented out"
cmp -s "$unpacked/morvane.exe" "$(dirname "$msi")/morvane.exe" || fail "the zip's morvane.exe is not the build's"
head -n 1 "$unpacked/INSTALL.txt" | grep -qF "Morvane $version" || fail "INSTALL.txt does not name version $version"
grep -qF "msiexec /i morvane.msi /qn" "$unpacked/INSTALL.txt" || fail "INSTALL.txt lacks the silent install"

echo "PASS: the MSI's tables and the zip's files"
