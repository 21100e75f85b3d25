#!/usr/bin/env bash
# The one test command: sets the machine up, builds every preset and runs every test.
#   native (AddressSanitizer + UndefinedBehaviorSanitizer), native ThreadSanitizer
#   (threaded tests), fuzz corpus replay, benchmarks (built, not run), and the
#   Windows build under Wine: tests without a display, then the display tests under Xvfb.
# Exits non-zero when any build or test fails.
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

bash tools/setup.sh || exit 1
source tools/test-env.sh

JOBS=$(nproc)
LOGS="$ROOT/build/test-logs"
mkdir -p "$LOGS"
rm -f "$LOGS"/*.log
failed=()

build() {
  echo "=== build $1"
  if cmake --preset "$1" >"$LOGS/configure-$1.log" 2>&1 && cmake --build --preset "$1" -j "$JOBS" >"$LOGS/build-$1.log" 2>&1; then
    return 0
  fi
  cat "$LOGS/configure-$1.log" "$LOGS/build-$1.log" | grep -E -B2 -A12 'error|Error' | head -150
  failed+=("build $1")
  return 1
}

# run_ctest NAME ARGS...: ctest with a global limit so that one hang fails one test.
run_ctest() {
  local name=$1
  shift
  echo "=== test $name"
  ctest --timeout 300 --output-on-failure -j "$JOBS" "$@" 2>&1 | tee "$LOGS/ctest-$name.log" | grep -E -v '^ *(Start|[0-9]+/[0-9]+ Test) ' 
  if [ "${PIPESTATUS[0]}" -ne 0 ]; then failed+=("test $name"); fi
}

if build native; then run_ctest native --test-dir build/native; fi
if build native-tsan; then run_ctest native-tsan --test-dir build/native-tsan -L threads; fi
if build fuzz; then run_ctest fuzz --test-dir build/fuzz; fi
build bench || true

if build windows; then
  # A persistent wineserver makes each test process start in well under 0.1 s; the
  # first program after it starts Wine's services, so it runs alone, reading nothing.
  wineserver -k 2>/dev/null || true
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1
  # Under load Wine has been seen, once, to fail to start a test process at all (a
  # failure in 0.00 s with no output); such a test gets one more run.
  run_ctest windows --test-dir build/windows -LE display --repeat until-pass:2
  wineserver -k
  wineserver -w
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ctest --timeout 300 --output-on-failure -j 1 --test-dir build/windows -L display --repeat until-pass:2 >"$1" 2>&1
    rc=$?
    wineserver -k
    wineserver -w
    exit $rc' _ "$LOGS/ctest-windows-display.log"
  rc=$?
  grep -E -v '^ *(Start|[0-9]+/[0-9]+ Test) ' "$LOGS/ctest-windows-display.log"
  if [ $rc -ne 0 ]; then failed+=("test windows-display"); fi
fi

echo
echo "=== summary"
for f in "$LOGS"/ctest-*.log; do
  printf '%-28s %s\n' "$(basename "$f" .log | sed 's/^ctest-//')" \
    "$(grep -E 'tests passed|No tests were found' "$f" | tail -1)"
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all builds and tests passed"
