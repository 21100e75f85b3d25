#include "platform/process_launch.h"

#include <windows.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/wide.h"

namespace veltrane::platform {
namespace {

// Inheritable duplicates of this process's standard streams, closed again once the
// child has its own copies. Duplicates, because the originals may not be inheritable.
class InheritableStreams {
 public:
  InheritableStreams() {
    const std::array<DWORD, 3> which{STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (std::size_t i = 0; i < which.size(); ++i) {
      HANDLE original = GetStdHandle(which[i]);
      if (original == nullptr || original == INVALID_HANDLE_VALUE) continue;
      HANDLE copy = nullptr;
      if (DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS)) {
        streams_[i] = copy;
        list_.push_back(copy);
      }
    }
  }
  ~InheritableStreams() {
    for (HANDLE handle : list_) CloseHandle(handle);
  }
  InheritableStreams(const InheritableStreams&) = delete;
  InheritableStreams& operator=(const InheritableStreams&) = delete;

  HANDLE input() const { return streams_[0]; }
  HANDLE output() const { return streams_[1]; }
  HANDLE error() const { return streams_[2]; }
  std::vector<HANDLE>& list() { return list_; }

 private:
  std::array<HANDLE, 3> streams_{};
  std::vector<HANDLE> list_;
};

// The list that restricts what the child inherits to the given handles.
class HandleListAttribute {
 public:
  explicit HandleListAttribute(std::vector<HANDLE>& handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    initialised_ = true;
    if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                  handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      list_ = list;
    }
  }
  ~HandleListAttribute() {
    if (initialised_) DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()));
  }
  HandleListAttribute(const HandleListAttribute&) = delete;
  HandleListAttribute& operator=(const HandleListAttribute&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<unsigned char> storage_;
  bool initialised_ = false;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// One argument as the child's command-line parser (CommandLineToArgvW and the C
// runtime's) reads it back: quoted when it is empty or holds blanks or quotes, with
// the backslashes before a quote (and before the closing quote) doubled.
void append_argument(std::wstring& command_line, std::wstring_view argument) {
  command_line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    command_line += argument;
    return;
  }
  command_line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      command_line.append(backslashes * 2 + 1, L'\\');
    } else {
      command_line.append(backslashes, L'\\');
    }
    backslashes = 0;
    command_line += c;
  }
  command_line.append(backslashes * 2, L'\\');
  command_line += L'"';
}

}  // namespace

std::expected<LaunchedProcess, SystemError> launch_process(const std::filesystem::path& program,
                                                           std::span<const std::string> arguments,
                                                           LaunchWindow window) {
  const std::wstring application = program.native();
  // The child's command line starts with its own quoted path, as every program expects.
  std::wstring command_line = L"\"" + application + L"\"";
  for (const auto& argument : arguments) append_argument(command_line, win32::widen(argument));

  InheritableStreams streams;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  DWORD flags = window == LaunchWindow::None ? CREATE_NO_WINDOW : 0;
  BOOL inherit = FALSE;
  std::optional<HandleListAttribute> attribute;
  if (!streams.list().empty()) {
    attribute.emplace(streams.list());
    if (attribute->get() != nullptr) {
      startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
      startup.StartupInfo.hStdInput = streams.input();
      startup.StartupInfo.hStdOutput = streams.output();
      startup.StartupInfo.hStdError = streams.error();
      startup.lpAttributeList = attribute->get();
      flags |= EXTENDED_STARTUPINFO_PRESENT;
      inherit = TRUE;
    }
  }

  PROCESS_INFORMATION info{};
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, inherit, flags, nullptr, nullptr,
                      &startup.StartupInfo, &info)) {
    return std::unexpected(last_system_error());
  }
  return LaunchedProcess{OwnedHandle(info.hProcess), OwnedHandle(info.hThread)};
}

}  // namespace veltrane::platform
