#!/usr/bin/env bash
# Builds the Linux program and runs the example schedule in the foreground:
# build/example/ holds the program and examples/morvane.ini beside it as morvane.ini,
# and the tasks append to build/example/morvane-example.txt. Ctrl+C stops the run.
# Run from anywhere, as root on Debian; installs what the build needs when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

# The linux preset configures the test suites as well, which need GoogleTest.
source scripts/packages.sh
ensure_packages cmake ninja-build g++ libgtest-dev libgmock-dev

echo "== building the Linux program (preset linux)"
cmake --preset linux >/dev/null
cmake --build --preset linux --target morvane

scratch=build/example
mkdir -p "$scratch"
cp build/linux/morvane "$scratch/morvane"
cp examples/morvane.ini "$scratch/morvane.ini"
rm -f "$scratch/morvane-example.txt" "$scratch/morvane.log"
cd "$scratch"
echo "== running $scratch/morvane -run; Ctrl+C stops it"
echo "== the tasks append to $scratch/morvane-example.txt (tail -f it in another terminal);"
echo "== saving $scratch/morvane.ini reloads the schedule"
exec ./morvane -run
