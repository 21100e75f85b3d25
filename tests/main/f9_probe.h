#pragma once
// Windows only: waits until F9 is free for the next tracker. Under Wine a hot key whose
// thread has ended stays registered until the desktop closes, about a second after its
// last process has gone, and a test process that attached to the desktop itself would
// keep it open. So hotkey_probe.exe tries F9, as often as it takes, with pauses longer
// than that second between tries.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/eventually.h"
#include "support/test_folder.h"

namespace veltrane::main {

// The probe's exit code (0: F9 was free). Its standard streams are the null device:
// the desktop process that Wine may start for it inherits them, and would hold a pipe
// of the test's open.
inline DWORD probe_f9() {
  const std::filesystem::path probe = veltrane::testing::bin_folder() / "hotkey_probe.exe";
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null_device = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = null_device;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + probe.wstring() + L"\"";
  const BOOL started = CreateProcessW(probe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(null_device);
  if (!started) return 2;
  DWORD code = 3;
  if (WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 3);
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code;
}

// True once the probe could take F9; false when it still could not after the limit.
inline bool f9_free(std::chrono::seconds limit = std::chrono::seconds(20)) {
  return veltrane::testing::eventually([] { return probe_f9() == 0; }, limit, std::chrono::milliseconds(1500));
}

}  // namespace veltrane::main
