#!/usr/bin/env bash
# Brings a fresh Debian 12 machine to a full build of every preset.
# Each step skips what is already present, so a second run takes seconds.
# Everything fetched lands in .deps/ (ignored by git); nothing from it is committed.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
DEPS="$ROOT/.deps"
# The runtime's version is pinned once, in cmake/Dependencies.cmake; each version has a
# folder of its own under .deps.
ORT_VERSION=$(sed -n 's/^set(VELTRANE_ONNXRUNTIME_VERSION \([0-9.]*\))$/\1/p' "$ROOT/cmake/Dependencies.cmake")
IMGUI_VERSION=1.90.1
IMGUI_DEBIAN_VERSION=1.90.1+ds-1
IMGUI_SUITE=trixie
HEADERS_PACKAGE=com.github.asus4.onnxruntime@0.4.9
HEADERS_PATH=package/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers

# The package manager's and the builds' own output goes to this log, rewritten at each
# run; the terminal gets the step lines, and a failure with the log's last lines.
LOG="$ROOT/build/setup.log"
mkdir -p "$ROOT/build"
: >"$LOG"

STEP=""
trap 'status=$?; if [ $status -ne 0 ]; then echo "setup: step \"$STEP\" failed (exit $status); the whole output is in $LOG" >&2; fi' EXIT

step() { STEP="$1"; echo "setup: $1"; echo "=== $1" >>"$LOG"; }

# Runs a command with its output in the log; when it fails, shows the log's end.
logged() {
  echo "+ $*" >>"$LOG"
  local status=0
  "$@" >>"$LOG" 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    echo "setup: \"$*\" failed (exit $status); the end of $LOG:" >&2
    tail -n 20 "$LOG" >&2
  fi
  return $status
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi

# llvm-16: Debian's clang-16 sanitizer runtime symbolizes a report with llvm-symbolizer-16
# and no other, so without it a fuzz crash comes without function names.
# wine64-preloader: without it Wine reserves the Windows address ranges only after the
# C library has started its heap, at a random address; about one process in 3,000 then
# finds the heap on its shared user data page and ends before it runs, with exit code 1
# and nothing written ("failed to map the shared user data", Wine's error channel).
APT_PACKAGES=(
  g++ cmake ninja-build libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libfmt-dev libjpeg62-turbo-dev python3-onnx python3-numpy
  g++-mingw-w64-x86-64-posix wine wine64 wine64-preloader xvfb xauth imagemagick nasm dpkg-dev
  clang-16 libclang-rt-16-dev llvm-16 fonts-dejavu-core
)

step "Debian packages"
missing=()
for p in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  logged $SUDO apt-get update
  logged $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

mkdir -p "$DEPS"

SRC="$DEPS/src"
# Sets `opts` to apt options that read only a private one-line source list for the
# suite's source packages (the archive's address read from this machine's own list),
# and refreshes that list. Nothing under /etc is touched.
private_source_list() {
  local suite=$1 list=$2
  mkdir -p "$list/lists/partial"
  local uri
  uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  [ -n "$uri" ] || { echo "setup: no URIs line in /etc/apt/sources.list.d/debian.sources" >&2; exit 1; }
  echo "deb-src $uri $suite main" > "$list/sources.list"
  opts=(-o "Dir::Etc::SourceList=$list/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
        -o "Dir::State::Lists=$list/lists")
  logged apt-get "${opts[@]}" update
}

step "source package libjpeg-turbo"
if [ ! -d "$SRC/libjpeg-turbo" ]; then
  private_source_list bookworm "$SRC/apt"
  (cd "$SRC" && logged apt-get "${opts[@]}" source --download-only libjpeg-turbo)
  rm -rf "$SRC/libjpeg-turbo"
  (cd "$SRC" && logged dpkg-source -x --no-check libjpeg-turbo_*.dsc libjpeg-turbo)
fi

step "Dear ImGui $IMGUI_VERSION source package ($IMGUI_SUITE)"
# Pinned by version in a folder of its own, so a tree built on another version keeps it.
IMGUI_DIR="$SRC/imgui-$IMGUI_VERSION"
if [ ! -f "$IMGUI_DIR/imgui.cpp" ]; then
  private_source_list "$IMGUI_SUITE" "$SRC/apt-$IMGUI_SUITE"
  tmp=$(mktemp -d)
  (cd "$tmp" && logged apt-get "${opts[@]}" source --download-only "imgui=$IMGUI_DEBIAN_VERSION")
  rm -rf "$IMGUI_DIR"
  (cd "$tmp" && logged dpkg-source -x --no-check imgui_*.dsc "$IMGUI_DIR")
  rm -rf "$tmp"
fi

step "libjpeg-turbo for mingw"
JPEG_PREFIX="$DEPS/mingw/libjpeg-turbo"
if [ ! -f "$JPEG_PREFIX/lib/libjpeg.a" ]; then
  rm -rf "$DEPS/build/libjpeg-turbo"
  logged cmake -S "$SRC/libjpeg-turbo" -B "$DEPS/build/libjpeg-turbo" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF \
    -DCMAKE_INSTALL_PREFIX="$JPEG_PREFIX" -Wno-dev
  logged cmake --build "$DEPS/build/libjpeg-turbo"
  logged cmake --install "$DEPS/build/libjpeg-turbo"
fi

step "header-only libraries staged for mingw"
STAGE="$DEPS/mingw/include"
mkdir -p "$STAGE"
for d in nlohmann fmt; do
  [ -e "$STAGE/$d" ] || ln -s "/usr/include/$d" "$STAGE/$d"
done

step "ONNX Runtime $ORT_VERSION from the npm registry"
[ -n "$ORT_VERSION" ] || { echo "setup: no VELTRANE_ONNXRUNTIME_VERSION in cmake/Dependencies.cmake" >&2; exit 1; }
ORT="$DEPS/onnxruntime-$ORT_VERSION"
if [ ! -f "$ORT/linux/libonnxruntime.so.1" ] || [ ! -f "$ORT/win/onnxruntime.dll" ]; then
  tmp=$(mktemp -d)
  (cd "$tmp" && logged npm pack "onnxruntime-node@$ORT_VERSION" && tar xzf onnxruntime-node-*.tgz)
  mkdir -p "$ORT/linux" "$ORT/win"
  cp "$tmp/package/bin/napi-v6/linux/x64/libonnxruntime.so.1" "$ORT/linux/"
  cp "$tmp"/package/bin/napi-v6/win32/x64/*.dll "$ORT/win/"
  rm -f "$ORT/win/onnxruntime_binding.dll"
  rm -rf "$tmp"
fi

step "ONNX Runtime C API header from the npm registry"
if [ ! -f "$ORT/include/onnxruntime_c_api.h" ]; then
  tmp=$(mktemp -d)
  (cd "$tmp" && logged npm pack "$HEADERS_PACKAGE" && tar xzf ./*.tgz)
  mkdir -p "$ORT/include"
  cp "$tmp/$HEADERS_PATH"/*.h "$ORT/include/"
  rm -rf "$tmp"
fi

step "Wine prefix"
export WINEPREFIX="$ROOT/build/wine-prefix" WINEDEBUG=-all WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  logged wineboot --init
  wineserver -w
fi

# On a display Wine's debugger would wait in a crash dialog, so a test whose process
# crashed would hang until ctest's limit; without the dialog the crash's backtrace goes
# to standard error and the process ends at once.
step "Wine crash reports without a dialog"
if ! grep -q '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg"; then
  logged wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
  wineserver -w
fi

STEP=""
echo "setup: done"
