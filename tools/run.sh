#!/usr/bin/env bash
# Builds the product and starts it under Wine, on the user's display:
#   tools/run.sh [options]          e.g. tools/run.sh --start --backend cpu
# Sets the machine up (tools/setup.sh skips what exists), builds the `windows` preset
# and runs build/windows/bin/veltrane.exe with the options in the project's Wine
# prefix; its exit code is the program's.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

# Set-up's step lines go to standard error, so that the program's own output stays alone
# on standard output; the package manager's output is in build/setup.log.
bash tools/setup.sh >&2
LOG="$ROOT/build/run-build.log"
mkdir -p "$ROOT/build"
export WINEPREFIX="$ROOT/build/wine-prefix" WINEDEBUG=-all WINEARCH=win64
if ! { cmake --preset windows && cmake --build --preset windows -j "$(nproc)" --target veltrane; } >"$LOG" 2>&1; then
  grep -E -B2 -A12 'error|Error' "$LOG" | head -80 >&2
  echo "run: the windows build failed; the whole log is in $LOG" >&2
  exit 1
fi
exec wine "$ROOT/build/windows/bin/veltrane.exe" "$@"
