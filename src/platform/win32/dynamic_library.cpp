#include "platform/dynamic_library.h"

#include <windows.h>

#include <system_error>
#include <utility>

namespace veltrane::platform {

std::expected<DynamicLibrary, SystemError> DynamicLibrary::load(const std::filesystem::path& file) {
  // With an explicit path, LOAD_WITH_ALTERED_SEARCH_PATH resolves the library's own
  // imports from its folder first, so a copy loaded from that folder takes its
  // companions from there too. A bare name takes the standard search.
  // The altered search is defined for absolute paths only, so a relative one (the
  // working directory's copy) is made absolute first.
  HMODULE module = nullptr;
  if (file.has_parent_path()) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(file, error);
    if (error) absolute = file;
    module = LoadLibraryExW(absolute.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  } else {
    module = LoadLibraryW(file.c_str());
  }
  if (module == nullptr) return std::unexpected(last_system_error());
  return DynamicLibrary(module);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DynamicLibrary::symbol(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string library_file_name(std::string_view name, std::string_view) {
  return std::string(name) + ".dll";
}

}  // namespace veltrane::platform
