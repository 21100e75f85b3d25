// Keeps Wine's desktop open while a test run goes on; tools/test.sh starts it before
// the Windows tests and ends it with the wineserver.
//
// Wine closes the desktop a second after its last user has gone, and the next program
// to need one starts it again as a child of its own. That child, explorer.exe, keeps
// the program's standard error, so ctest, reading the test's output to its end, waits
// until the desktop closes again: in a busy run, tens of seconds. Held by this program,
// the desktop is started once, with this program's standard error.
#include <windows.h>

#include <cstdio>

int main() {
  if (GetDesktopWindow() == nullptr) {
    std::fprintf(stderr, "hold_desktop: no desktop (error %lu)\n", GetLastError());
    return 1;
  }
  std::printf("holding the desktop\n");
  std::fflush(stdout);
  Sleep(INFINITE);
}
