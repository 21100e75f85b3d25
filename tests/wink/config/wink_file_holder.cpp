// A second process that holds a file open while a test saves it:
//   wink_file_holder <file> <how> <ready_event> <release_event> <limit_ms>
// opens <file> (how: "read" reads with read, write and delete sharing, as the loader
// does; "deny-delete" reads and lets others read and write; "deny-write" reads and lets
// others only read; "write" opens for reading, writing and deleting with full sharing),
// sets <ready_event>, keeps the file open
// until <release_event> is set or <limit_ms> pass, then prints what it reads through
// its handle from the start and closes it.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/console.h"
#include "platform/named_event.h"
#include "platform/win32/wide.h"

using namespace veltrane::platform;

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 6) return 2;
  const std::wstring how = argv[2];
  DWORD access = GENERIC_READ;
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (how == L"deny-delete") {
    share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  } else if (how == L"deny-write") {
    share = FILE_SHARE_READ;
  } else if (how == L"write") {
    access = GENERIC_READ | GENERIC_WRITE | DELETE;
  } else if (how != L"read") {
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  const auto ready = NamedEvent::create(win32::narrow(argv[3]).value_or(""), NameApi::Wide);
  const auto release = NamedEvent::create(win32::narrow(argv[4]).value_or(""), NameApi::Wide);
  if (!ready || !release || !ready->set()) return 4;
  release->wait(std::chrono::milliseconds(std::stoi(argv[5])));

  std::string text;
  char buffer[4096];
  DWORD got = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got != 0) text.append(buffer, got);
  CloseHandle(file);
  write_stdout(text);
  return 0;
}
