/*
 * Reads an environment variable, telling an unset variable apart from one whose bytes are not
 * valid UTF-8.
 */
#include "platform/environment.h"

#include <cstdlib>

#include "util/utf.h"

namespace veltrane::platform {

std::expected<std::string, EnvironmentError> environment_variable(std::string_view name) {
  // The name is copied so that it has the terminating zero getenv needs.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::unexpected(EnvironmentError::Unset);
  std::string text(value);
  if (!util::is_valid_utf8(text)) return std::unexpected(EnvironmentError::NotUnicode);
  return text;
}

}  // namespace veltrane::platform
