/*
 * Emulates a named mutex whose use is to tell whether the name is already held; the initial-owner
 * flag is ignored and the state carries nothing to lock.
 */
#include "platform/named_mutex.h"

#include "platform/standin/objects.h"

namespace veltrane::platform {
namespace {
struct MutexState {};
}  // namespace

std::expected<NamedMutex::Created, SystemError> NamedMutex::create(std::string_view name, bool, NameApi) {
  auto [state, existed] = standin::names<MutexState>().find_or_create(name, [] { return std::make_shared<MutexState>(); });
  return Created{NamedMutex(OwnedHandle(new standin::Ref<MutexState>(state))), existed};
}

}  // namespace veltrane::platform
