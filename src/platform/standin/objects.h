#pragma once
// The stand-in's kernel objects: process-wide named objects that live while some
// handle holds them, as the system's named objects do.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace veltrane::platform::standin {

struct Object {
  virtual ~Object() = default;
};

// A handle's target: keeps the shared named state alive.
template <class State>
struct Ref final : Object {
  explicit Ref(std::shared_ptr<State> s) : state(std::move(s)) {}
  std::shared_ptr<State> state;
};

// Name table of one kind of object. find_or_create reports whether the name existed.
template <class State>
class Namespace {
 public:
  template <class Make>
  std::pair<std::shared_ptr<State>, bool> find_or_create(std::string_view name, Make make) {
    std::lock_guard lock(mutex_);
    auto& slot = names_[std::string(name)];
    if (auto existing = slot.lock()) return {existing, true};
    auto created = make();
    slot = created;
    return {created, false};
  }
  std::shared_ptr<State> find(std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = names_.find(std::string(name));
    return it == names_.end() ? nullptr : it->second.lock();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<State>, std::less<>> names_;
};

// Never destroyed: threads that outlive main may still close handles.
template <class State>
Namespace<State>& names() {
  static auto* table = new Namespace<State>();
  return *table;
}

template <class State>
State& state_of(void* handle) {
  return *static_cast<Ref<State>*>(static_cast<Object*>(handle))->state;
}

}  // namespace veltrane::platform::standin
