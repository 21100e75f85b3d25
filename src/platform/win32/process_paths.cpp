#include "platform/process_paths.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace veltrane::platform {
namespace {

std::mutex override_mutex;
std::optional<std::optional<std::filesystem::path>> folder_override;

}  // namespace

std::optional<std::filesystem::path> executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::filesystem::path> executable_folder() {
  {
    std::lock_guard lock(override_mutex);
    if (folder_override) return *folder_override;
  }
  auto path = executable_path();
  if (!path || !path->has_parent_path()) return std::nullopt;
  return path->parent_path();
}

std::optional<std::filesystem::path> temp_folder() {
  // GetTempPath2W exists from Windows 11 on; older systems (and Wine 8) have only GetTempPathW.
  using TempPathFn = DWORD(WINAPI*)(DWORD, LPWSTR);
  static const TempPathFn temp_path = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto fn = kernel ? reinterpret_cast<TempPathFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTempPath2W")))
                     : nullptr;
    return fn ? fn : &GetTempPathW;
  }();
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = temp_path(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH + 1) return std::nullopt;
  return std::filesystem::path(std::wstring(buffer, length));
}

void override_executable_folder_for_testing(std::optional<std::filesystem::path> folder) {
  std::lock_guard lock(override_mutex);
  folder_override = std::move(folder);
}

void clear_executable_folder_override_for_testing() {
  std::lock_guard lock(override_mutex);
  folder_override.reset();
}

}  // namespace veltrane::platform
