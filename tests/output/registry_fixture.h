#pragma once
// What the FreeTrack output tests share: the two client values and a log catcher.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "log/log.h"
#include "platform/registry.h"

namespace veltrane::output::test {

inline constexpr std::array<std::string_view, 2> client_keys = {
    "Software\\Freetrack\\FreetrackClient",
    "Software\\NaturalPoint\\NATURALPOINT\\NPClient Location",
};

// REG_SZ data as stored: UTF-16 little-endian code units and the terminating zero.
inline std::vector<std::byte> utf16_with_terminator(std::u16string_view text) {
  std::vector<std::byte> bytes;
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<std::byte>(unit & 0xFF));
    bytes.push_back(static_cast<std::byte>(unit >> 8));
  }
  bytes.insert(bytes.end(), 2, std::byte{0});
  return bytes;
}

// Nothing in the system removes the client values, so a test that expects them
// written or absent removes them first.
inline void remove_client_values() {
  for (const auto key : client_keys) ASSERT_TRUE(platform::delete_current_user_value(key, "Path"));
}

// Collects every log line for the test's life.
class LogCatcher {
 public:
  LogCatcher() {
    log::install({log::Filter::default_filter(), std::nullopt, [this](std::string_view line) {
                    std::lock_guard lock(mutex_);
                    lines_.emplace_back(line);
                  }});
  }
  ~LogCatcher() { log::install({log::Filter::default_filter(), std::nullopt, [](std::string_view) {}}); }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace veltrane::output::test
