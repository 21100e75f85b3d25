// Stands in for the dummy "TrackIR.exe": writes, on the standard output it inherited,
// how many arguments it got and its working folder, and exits at once.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/console.h"
#include "platform/win32/wide.h"

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments != nullptr) LocalFree(arguments);
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, folder);
  const std::string text = "TrackIR dummy: arguments=" + std::to_string(count - 1) +
                           " folder=" + veltrane::platform::win32::narrow(std::wstring_view(folder, length)).value_or("?") +
                           "\n";
  return veltrane::platform::write_stdout(text) ? 0 : 1;
}
