#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/system_error.h"

namespace veltrane::platform {

// A library loaded into the process at run time, with its exports looked up by name.
// Unloaded when the last owner lets go; a caller that must keep it for the rest of the
// process (the inference runtime) simply never destroys its owner.
class DynamicLibrary {
 public:
  // A path with a folder part loads exactly that file (its own dependencies are looked
  // for beside it first); a bare file name goes through the system's library search
  // (LoadLibraryW on Windows, dlopen in the stand-in).
  static std::expected<DynamicLibrary, SystemError> load(const std::filesystem::path& file);

  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();

  // The address of an export (GetProcAddress or dlsym); null when there is none.
  void* symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

// The file name under which the platform installs a library: "name.dll" on Windows,
// where the name carries no version; "libname.so.<abi version>" in the stand-in.
std::string library_file_name(std::string_view name, std::string_view abi_version);

}  // namespace veltrane::platform
