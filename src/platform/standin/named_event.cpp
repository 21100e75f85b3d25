/*
 * Emulates named manual-reset events within one process: each name shares a flag, a mutex and a
 * condition variable. set raises the flag and wakes every waiter, the flag stays raised through
 * waits until reset lowers it, and wait blocks up to the timeout for it.
 */
#include "platform/named_event.h"

#include <condition_variable>
#include <mutex>

#include "platform/standin/objects.h"

namespace veltrane::platform {
namespace {

struct EventState {
  std::mutex mutex;
  std::condition_variable changed;
  bool signalled = false;
};

constexpr std::uint32_t file_not_found = 2;

}  // namespace

std::expected<NamedEvent, SystemError> NamedEvent::create(std::string_view name, NameApi) {
  // Joining an existing name is not reported; both cases yield a handle to the same state.
  auto [state, existed] = standin::names<EventState>().find_or_create(name, [] { return std::make_shared<EventState>(); });
  return NamedEvent(OwnedHandle(new standin::Ref<EventState>(state)));
}

std::expected<NamedEvent, SystemError> NamedEvent::open_for_modify(std::string_view name) {
  auto state = standin::names<EventState>().find(name);
  if (!state) return std::unexpected(SystemError{file_not_found, "The system cannot find the file specified."});
  return NamedEvent(OwnedHandle(new standin::Ref<EventState>(state)));
}

bool NamedEvent::set() const {
  auto& event = standin::state_of<EventState>(handle_.get());
  {
    std::lock_guard lock(event.mutex);
    event.signalled = true;
  }
  // Waking after unlocking lets woken waiters take the mutex at once; each of them sees the flag,
  // since it was set under the lock.
  event.changed.notify_all();
  return true;
}

bool NamedEvent::reset() const {
  auto& event = standin::state_of<EventState>(handle_.get());
  std::lock_guard lock(event.mutex);
  event.signalled = false;
  return true;
}

NamedEvent::WaitResult NamedEvent::wait(std::chrono::milliseconds timeout) const {
  auto& event = standin::state_of<EventState>(handle_.get());
  std::unique_lock lock(event.mutex);
  // A zero wait is a poll, as on the system: a timed wait that has already expired
  // still costs the sleep of the timer's slack.
  if (timeout <= std::chrono::milliseconds(0)) return event.signalled ? WaitResult::Signalled : WaitResult::TimedOut;
  // The predicate guards against spurious wakeups and tells whether the flag was up when the wait
  // ended.
  return event.changed.wait_for(lock, timeout, [&] { return event.signalled; }) ? WaitResult::Signalled
                                                                                 : WaitResult::TimedOut;
}

}  // namespace veltrane::platform
