#pragma once
#include <utility>

namespace veltrane::platform {

// Which of the system's two entry points receives an object's name: the wide one
// (the name goes as UTF-16) or the ANSI one (the name goes as bytes). The callers
// name the call the system on the other side expects.
enum class NameApi { Wide, Ansi };

// A move-only owner of one operating-system handle (a kernel object handle on
// Windows, the stand-in's own object otherwise). Closing is the implementation's.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(void* raw) : raw_(raw) {}
  OwnedHandle(OwnedHandle&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      raw_ = std::exchange(other.raw_, nullptr);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  void* get() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  void reset();

 private:
  void* raw_ = nullptr;
};

}  // namespace veltrane::platform
