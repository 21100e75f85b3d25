#pragma once
#include <cstddef>
#include <expected>
#include <string_view>

#include "platform/handle.h"
#include "platform/system_error.h"

namespace veltrane::platform {

// A view of a named mapping in this process's memory; unmapped when destroyed.
// A view keeps the mapping's memory alive even after the mapping handle is closed.
class MappedView {
 public:
  MappedView() = default;
  MappedView(MappedView&& other) noexcept;
  MappedView& operator=(MappedView&& other) noexcept;
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;
  ~MappedView();

  std::byte* data() const { return data_; }
  std::size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  friend class FileMapping;
  MappedView(std::byte* data, std::size_t size, void* keepalive) : data_(data), size_(size), keepalive_(keepalive) {}
  void release();
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  void* keepalive_ = nullptr;  // the stand-in's shared storage; unused on Windows
};

// A named file mapping backed by the paging file.
class FileMapping {
 public:
  // Create-or-open with read and write access (CreateFileMappingW or CreateFileMappingA
  // on the paging file); a new mapping starts zero-filled.
  static std::expected<FileMapping, SystemError> create(std::string_view name, std::size_t size, NameApi api);
  // Open an existing mapping for reading (OpenFileMappingW with FILE_MAP_READ).
  static std::expected<FileMapping, SystemError> open_read(std::string_view name);

  enum class Access { Read, Write };
  // MapViewOfFile of the first `size` bytes.
  std::expected<MappedView, SystemError> map(Access access, std::size_t size) const;

  bool already_existed() const { return already_existed_; }

 private:
  FileMapping(OwnedHandle handle, bool existed) : handle_(std::move(handle)), already_existed_(existed) {}
  OwnedHandle handle_;
  bool already_existed_ = false;
};

}  // namespace veltrane::platform
