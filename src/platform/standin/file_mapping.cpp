/*
 * Emulates named shared memory inside one process: a name maps to a byte buffer kept alive by
 * every handle and view that refers to it. create makes or joins the buffer, open_read joins only
 * an existing one, and map hands out a pointer into it together with its own reference, so a view
 * outlives the mapping handle.
 */
#include "platform/file_mapping.h"

#include <vector>

#include "platform/standin/objects.h"

namespace veltrane::platform {
namespace {

struct MappingState {
  // The bytes start zeroed, as a new system mapping's do.
  explicit MappingState(std::size_t size) : bytes(size) {}
  std::vector<std::byte> bytes;
};

constexpr std::uint32_t file_not_found = 2;
constexpr std::uint32_t access_denied = 5;

}  // namespace

MappedView::MappedView(MappedView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      keepalive_(std::exchange(other.keepalive_, nullptr)) {}

MappedView& MappedView::operator=(MappedView&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    keepalive_ = std::exchange(other.keepalive_, nullptr);
  }
  return *this;
}

MappedView::~MappedView() { release(); }

void MappedView::release() {
  // The keepalive is the view's own Ref; deleting it drops its share of the buffer, which is freed
  // once no handle or view is left.
  delete static_cast<standin::Object*>(keepalive_);
  keepalive_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

std::expected<FileMapping, SystemError> FileMapping::create(std::string_view name, std::size_t size, NameApi) {
  auto [state, existed] =
      standin::names<MappingState>().find_or_create(name, [&] { return std::make_shared<MappingState>(size); });
  return FileMapping(OwnedHandle(new standin::Ref<MappingState>(state)), existed);
}

std::expected<FileMapping, SystemError> FileMapping::open_read(std::string_view name) {
  auto state = standin::names<MappingState>().find(name);
  if (!state) return std::unexpected(SystemError{file_not_found, "The system cannot find the file specified."});
  return FileMapping(OwnedHandle(new standin::Ref<MappingState>(state)), true);
}

std::expected<MappedView, SystemError> FileMapping::map(Access, std::size_t size) const {
  auto& ref = *static_cast<standin::Ref<MappingState>*>(static_cast<standin::Object*>(handle_.get()));
  // Asking for more than the buffer holds fails; the access argument is not checked.
  if (size > ref.state->bytes.size()) return std::unexpected(SystemError{access_denied, "Access is denied."});
  return MappedView(ref.state->bytes.data(), size, new standin::Ref<MappingState>(ref.state));
}

}  // namespace veltrane::platform
