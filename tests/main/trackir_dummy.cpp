// Stands in for the dummy "TrackIR.exe", and for any program a test wants started:
// writes, on the standard output it inherited, how many arguments it got and its
// working folder, then each argument on a line of its own on the standard error it
// inherited, and exits at once.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/console.h"
#include "platform/win32/wide.h"

int main() {
  using veltrane::platform::win32::narrow;
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string listed;
  for (int i = 1; arguments != nullptr && i < count; ++i) {
    listed += "TrackIR dummy argument: " + narrow(arguments[i]).value_or("?") + "\n";
  }
  if (arguments != nullptr) LocalFree(arguments);
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, folder);
  const std::string text = "TrackIR dummy: arguments=" + std::to_string(count - 1) +
                           " folder=" + narrow(std::wstring_view(folder, length)).value_or("?") + "\n";
  const bool written = veltrane::platform::write_stdout(text);
  if (!listed.empty() && !veltrane::platform::write_stderr(listed)) return 1;
  return written ? 0 : 1;
}
