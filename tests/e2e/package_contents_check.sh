#!/usr/bin/env bash
# The packages as built, read back with msiinfo (the tables the installer acts on,
# not the WiX source, of which wixl drops some attributes) and from the zip itself.
#   package_contents_check.sh MSI NEXT_MSI ZIP EXAMPLE_INI VERSION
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
expect_row "$msi" Upgrade "$upgrade_code${tab}${tab}$version${tab}${tab}1${tab}${tab}WIX_UPGRADE_DETECTED"
rows "$msi" InstallExecuteSequence | grep -q '^RemoveExistingProducts' || fail "no RemoveExistingProducts: an upgrade would not replace the older version"

echo "== files: per-machine under Program Files, the schedule never overwritten nor removed"
expect_row "$msi" Directory "INSTALLDIR${tab}ProgramFiles64Folder${tab}Morvane"
expect_row "$msi" File "morvane.exe${tab}Program${tab}morvane.exe${tab}$(stat -c %s "$(dirname "$msi")/morvane.exe")${tab}$version.0${tab}${tab}512${tab}1"
# 0x100 64-bit; the schedule also 0x10 permanent and 0x80 never overwritten.
expect_row "$msi" Component "Program${tab}{3EF3F9D9-B8AE-4FEF-8EC3-ADA279B566B5}${tab}INSTALLDIR${tab}256${tab}${tab}morvane.exe"
expect_row "$msi" Component "Schedule${tab}{BF4873F2-967D-421D-A69E-E0DB057DE513}${tab}INSTALLDIR${tab}400${tab}${tab}morvane.ini"

echo "== the service: the values of install, and an image path that needs quoting"
# Own process (16), demand start (3), normal error control (1), LocalSystem (no account
# name, no password), no arguments: the installer registers the key file's path alone,
# "C:\Program Files\Morvane\morvane.exe", which stands under a directory with a blank.
expect_row "$msi" ServiceInstall "Service${tab}Morvane${tab}Morvane Execute${tab}16${tab}3${tab}1${tab}${tab}${tab}${tab}${tab}${tab}Program${tab}$description"
# Stopped on install and uninstall (0x2, 0x20), deleted on uninstall (0x80), waiting for each.
expect_row "$msi" ServiceControl "Service${tab}Morvane${tab}162${tab}${tab}1${tab}Program"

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
cmp -s "$unpacked/morvane.ini" "$example_ini" || fail "the zip's morvane.ini is not examples/morvane.ini"
cmp -s "$unpacked/morvane.exe" "$(dirname "$msi")/morvane.exe" || fail "the zip's morvane.exe is not the build's"
head -n 1 "$unpacked/INSTALL.txt" | grep -qF "Morvane $version" || fail "INSTALL.txt does not name version $version"
grep -qF "msiexec /i morvane.msi /qn" "$unpacked/INSTALL.txt" || fail "INSTALL.txt lacks the silent install"

echo "PASS: the MSI's tables and the zip's files"
