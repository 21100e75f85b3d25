#include "platform/file_mapping.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/win32/wide.h"

namespace veltrane::platform {

MappedView::MappedView(MappedView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)), keepalive_(nullptr) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedView::~MappedView() { release(); }

void MappedView::release() {
  if (data_ != nullptr) UnmapViewOfFile(data_);
  data_ = nullptr;
  size_ = 0;
}

std::expected<FileMapping, SystemError> FileMapping::create(std::string_view name, std::size_t size, NameApi api) {
  const auto high = static_cast<DWORD>(static_cast<std::uint64_t>(size) >> 32);
  const auto low = static_cast<DWORD>(size & 0xFFFFFFFFu);
  HANDLE handle =
      api == NameApi::Wide
          ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, high, low, win32::widen(name).c_str())
          : CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, high, low, std::string(name).c_str());
  if (handle == nullptr) return std::unexpected(last_system_error());
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return FileMapping(OwnedHandle(handle), existed);
}

std::expected<FileMapping, SystemError> FileMapping::open_read(std::string_view name) {
  HANDLE handle = OpenFileMappingW(FILE_MAP_READ, FALSE, win32::widen(name).c_str());
  if (handle == nullptr) return std::unexpected(last_system_error());
  return FileMapping(OwnedHandle(handle), true);
}

std::expected<MappedView, SystemError> FileMapping::map(Access access, std::size_t size) const {
  void* view = MapViewOfFile(handle_.get(), access == Access::Write ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, size);
  if (view == nullptr) return std::unexpected(last_system_error());
  return MappedView(static_cast<std::byte*>(view), size, nullptr);
}

}  // namespace veltrane::platform
