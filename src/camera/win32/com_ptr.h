#pragma once
// Owns one reference of a COM interface.
#include <unknwn.h>

#include <utility>

namespace veltrane::camera::win32 {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      raw_ = std::exchange(other.raw_, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { reset(); }

  T* get() const { return raw_; }
  T* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  // For an out-parameter: drops the current reference first.
  T** put() {
    reset();
    return &raw_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (raw_ != nullptr) std::exchange(raw_, nullptr)->Release();
  }
  // The same object through another of its interfaces; empty when it has none.
  template <class U>
  ComPtr<U> query() const {
    ComPtr<U> other;
    if (raw_ != nullptr && FAILED(raw_->QueryInterface(__uuidof(U), other.put_void()))) other.reset();
    return other;
  }

 private:
  T* raw_ = nullptr;
};

}  // namespace veltrane::camera::win32
