#pragma once
#include <string>
#include <utility>

#include <fmt/format.h>

namespace veltrane::tracking::pipeline {

// The error value of the tracking engine, the inference set-up and the wink worker:
// one text, a phrase naming the failing step followed by its cause. A cause that is
// itself an EngineError contributes its whole text, so texts nest.
class EngineError {
 public:
  explicit EngineError(std::string text) : text_(std::move(text)) {}

  template <class... Args>
  static EngineError make(fmt::format_string<Args...> phrase, Args&&... args) {
    return EngineError(fmt::format(phrase, std::forward<Args>(args)...));
  }

  const std::string& text() const { return text_; }
  bool operator==(const EngineError&) const = default;

 private:
  std::string text_;
};

}  // namespace veltrane::tracking::pipeline

template <>
struct fmt::formatter<veltrane::tracking::pipeline::EngineError> : fmt::formatter<std::string_view> {
  auto format(const veltrane::tracking::pipeline::EngineError& error, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(error.text(), ctx);
  }
};
