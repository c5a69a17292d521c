#!/usr/bin/env bash
# Builds the MSI from morvane.wxs with wixl, then writes into its tables what wixl cannot
# take from the source (it drops Component/@NeverOverwrite, @Permanent, RegistryKey/@Action,
# MajorUpgrade/@RemoveFeatures, refuses RemoveFile, writes RegistryValue/@Type="expandable" as a plain string, and gives
# a standard action no condition of the package's):
#   build-msi.sh OUTPUT WXS VERSION PRODUCT_CODE DESCRIPTION EXECUTABLE SCHEDULE
set -euo pipefail
output=$1
wxs=$2
version=$3
product_code=$4
description=$5
executable=$6
schedule=$7

# wixl finds the packaged files by names relative to its working directory.
stage=$output.stage
rm -rf "$stage" "$output"
mkdir -p "$stage"
cp "$executable" "$stage/morvane.exe"
cp "$schedule" "$stage/morvane.ini"
(cd "$stage" && wixl --arch x64 -D "Version=$version" -D "ProductCode=$product_code" \
    -D "Description=$description" -D Executable=morvane.exe -D Schedule=morvane.ini \
    -o package.msi "$wxs")

# The program's version (wixl leaves the column empty), so the installer treats it as versioned.
msibuild "$stage/package.msi" -q "UPDATE \`File\` SET \`Version\` = '$version.0' WHERE \`File\` = 'morvane.exe'"
# The event source's message file as an expandable string, as the event log expects it
# (wixl writes RegistryValue/@Type="expandable" as a plain string).
msibuild "$stage/package.msi" -q "UPDATE \`Registry\` SET \`Value\` = '#%[#morvane.exe]' WHERE \`Name\` = 'EventMessageFile'"
# The schedule's component: 64-bit (0x100), permanent (0x10), never overwritten (0x80).
msibuild "$stage/package.msi" -q "UPDATE \`Component\` SET \`Attributes\` = 400 WHERE \`Component\` = 'Schedule'"
# Uninstall deletes the event source's key ('-' as the name), not only the values written.
msibuild "$stage/package.msi" -q "INSERT INTO \`Registry\` (\`Registry\`, \`Root\`, \`Key\`, \`Name\`, \`Component_\`) \
VALUES ('EventSourceKey', 2, 'SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Morvane', '-', 'Program')"
# An upgrade removes the older version by its one feature, not as REMOVE=ALL, so that the
# older version's own uninstall can tell an upgrade from a removal (REMOVE~="ALL"), also
# where the installer does not pass it UPGRADINGPRODUCTCODE (Wine's).
# An upgrade removes the older version by its one feature (MajorUpgrade/@RemoveFeatures,
# which wixl drops), not as REMOVE=ALL: so the older version's uninstall tells an upgrade
# from a removal by REMOVE~="ALL", also where the installer does not pass it
# UPGRADINGPRODUCTCODE (Wine's). The feature's name must stay Complete in every version.
msibuild "$stage/package.msi" -q "UPDATE \`Upgrade\` SET \`Remove\` = 'Complete' WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'"
# The service starts at install unless the start type is demand (ServiceControl's
# start event cannot take a condition of its own).
msibuild "$stage/package.msi" -q "UPDATE \`InstallExecuteSequence\` SET \`Condition\` = 'VersionNT AND MORVANE_START ~<> \"demand\"' WHERE \`Action\` = 'StartServices'"
# START passes to the installing service also where public properties are restricted;
# the registry search results too, so that a client-side search does not lose them.
msibuild "$stage/package.msi" -q "UPDATE \`Property\` SET \`Value\` = 'START;MORVANE_INSTALLED_START;MORVANE_INSTALLED_DELAYED;WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED' WHERE \`Property\` = 'SecureCustomProperties'"
mv "$stage/package.msi" "$output"
rm -rf "$stage"
