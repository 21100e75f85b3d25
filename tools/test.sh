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
rm -f "$LOGS"/*.log "$LOGS"/*.xml "$LOGS"/*.txt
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

# not_started JUNIT LOG: the names of the failed tests whose process Wine never ran (no
# output at all, not even the test runner's first line), one a line, then "other
# failures: N". ctest's own LOG says which failures were its time limit: a test that
# hung before it wrote anything is a hang, and stays a failure.
not_started() {
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import re
import sys
import xml.etree.ElementTree as ET
timed_out = set()
with open(sys.argv[2], encoding="utf-8", errors="replace") as log:
    for line in log:
        found = re.match(r"\s*\d+ - (.*) \(Timeout\)$", line.rstrip("\n"))
        if found:
            timed_out.add(found.group(1))
others = 0
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.get("status") != "fail":
        continue
    if (case.findtext("system-out") or "") == "" and case.get("name") not in timed_out:
        print(case.get("name"))
    else:
        others += 1
print(f"other failures: {others}")
EOF
}

# run_wine_ctest NAME ARGS...: one phase of Windows tests. A test whose process Wine did
# not run at all (as about one in 3,000 did before set-up installed wine64-preloader),
# and only such a test, runs once more, and the summary names it. Every other failure
# stands.
run_wine_ctest() {
  local name=$1
  shift
  local junit="$LOGS/junit-$name.xml"
  echo "=== test $name"
  ctest --timeout 300 --output-on-failure --output-junit "$junit" "$@" 2>&1 | tee "$LOGS/ctest-$name.log" | grep -E -v '^ *(Start|[0-9]+/[0-9]+ Test) '
  local rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] && return 0
  [ -f "$junit" ] || return "$rc"
  local verdict again others
  verdict=$(not_started "$junit" "$LOGS/ctest-$name.log")
  others=$(printf '%s\n' "$verdict" | sed -n 's/^other failures: //p')
  again=$(printf '%s\n' "$verdict" | grep -v '^other failures: ' | paste -sd '|')
  [ -n "$again" ] || return "$rc"
  printf '%s\n' "$again" | tr '|' '\n' >"$LOGS/not-started-$name.txt"
  echo "=== test $name: once more, as Wine did not start them: $again"
  ctest --timeout 300 --output-on-failure "$@" -R "^(${again})\$" 2>&1 | tee "$LOGS/rerun-$name.log" | grep -E -v '^ *(Start|[0-9]+/[0-9]+ Test) '
  rc=${PIPESTATUS[0]}
  [ "$others" -eq 0 ] || rc=1
  return "$rc"
}

# hold_desktop: starts the desktop holder in the background, with its output in the
# logs, and waits until it holds the desktop. The wineserver's end ends it.
hold_desktop() {
  local out="$LOGS/hold-desktop.txt"
  (cd build/windows/bin && exec wine hold_desktop.exe </dev/null >"$out" 2>&1) &
  local waited
  for waited in $(seq 600); do
    grep -q '^holding the desktop' "$out" 2>/dev/null && return 0
    kill -0 $! 2>/dev/null || break
    sleep 0.1
  done
  echo "=== the desktop holder did not start:"
  cat "$out"
  return 1
}

if build windows; then
  # A persistent wineserver makes each test process start in well under 0.1 s; the
  # first program after it starts Wine's services, so it runs alone, reading nothing.
  wineserver -k 2>/dev/null || true
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1
  # The "alone" tests need Wine's desktop to close after each of their trackers, so they
  # run first, one at a time. The rest run with the desktop held open (see
  # tests/support/hold_desktop.cpp): otherwise a test that happens to start it again
  # lasts until it closes.
  run_wine_ctest windows-alone --test-dir build/windows -j 1 -L alone || failed+=("test windows-alone")
  if hold_desktop; then
    run_wine_ctest windows --test-dir build/windows -j "$JOBS" -LE 'display|alone' || failed+=("test windows")
  else
    failed+=("test windows")
  fi
  wineserver -k
  wineserver -w
  # xvfb-run is a POSIX shell script, which drops exported bash functions: the two
  # functions travel as text.
  export LOGS WINE_CTEST_FUNCTIONS
  WINE_CTEST_FUNCTIONS=$(declare -f not_started run_wine_ctest)
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    eval "$WINE_CTEST_FUNCTIONS"
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1
    run_wine_ctest windows-display --test-dir build/windows -j 1 -L display
    rc=$?
    wineserver -k
    wineserver -w
    exit $rc'
  if [ $? -ne 0 ]; then failed+=("test windows-display"); fi
fi

echo
echo "=== summary"
for f in "$LOGS"/ctest-*.log; do
  printf '%-28s %s\n' "$(basename "$f" .log | sed 's/^ctest-//')" \
    "$(grep -E 'tests passed|No tests were found' "$f" | tail -1)"
done
for f in "$LOGS"/not-started-*.txt; do
  [ -f "$f" ] || continue
  printf '%-28s run once more, as Wine did not start them: %s\n' "$(basename "$f" .txt | sed 's/^not-started-//')" \
    "$(paste -sd ' ' "$f")"
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all builds and tests passed"
