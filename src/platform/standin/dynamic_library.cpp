#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace veltrane::platform {

std::expected<DynamicLibrary, SystemError> DynamicLibrary::load(const std::filesystem::path& file) {
  // dlopen treats a name with a slash as a path and a bare name as a search, as the
  // Windows loader does.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return std::unexpected(SystemError{0, reason != nullptr ? reason : "the library cannot be loaded"});
  }
  return DynamicLibrary(handle);
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* DynamicLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

std::string library_file_name(std::string_view name, std::string_view abi_version) {
  return "lib" + std::string(name) + ".so." + std::string(abi_version);
}

}  // namespace veltrane::platform
