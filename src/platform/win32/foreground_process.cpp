#include "platform/foreground_process.h"

#include <windows.h>

#include <algorithm>
#include <array>

namespace veltrane::platform {
namespace {

// A path longer than this many UTF-16 units fails the query; the game's never is.
constexpr DWORD image_path_units = 260;

}  // namespace

std::optional<std::u16string> foreground_process_image() {
  const HWND window = GetForegroundWindow();
  if (window == nullptr) return std::nullopt;
  DWORD process_id = 0;
  GetWindowThreadProcessId(window, &process_id);
  if (process_id == 0) return std::nullopt;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return std::nullopt;
  std::array<wchar_t, image_path_units> buffer{};
  DWORD length = image_path_units;
  const BOOL queried = QueryFullProcessImageNameW(process, 0, buffer.data(), &length);
  // Closed before the result is looked at, whatever it is.
  CloseHandle(process);
  if (queried == 0 || length == 0) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), std::min(length, image_path_units));
}

}  // namespace veltrane::platform
