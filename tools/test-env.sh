# Sourced by tools/test.sh, and by a developer before running ctest by hand:
#   source tools/test-env.sh
# The Windows tests run in the project's own Wine prefix; the sanitizers skip the
# prebuilt ONNX Runtime's own reports.
_veltrane_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX="$_veltrane_root/build/wine-prefix"
export WINEDEBUG=-all
export WINEARCH=win64
export LSAN_OPTIONS="suppressions=$_veltrane_root/tests/lsan.supp"
export TSAN_OPTIONS="suppressions=$_veltrane_root/tests/tsan.supp halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1"
unset DISPLAY
unset _veltrane_root
