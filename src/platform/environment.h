#pragma once
#include <expected>
#include <string>
#include <string_view>

namespace veltrane::platform {

enum class EnvironmentError { Unset, NotUnicode };

// The variable's value as UTF-8, read strictly (the wide environment on Windows).
std::expected<std::string, EnvironmentError> environment_variable(std::string_view name);

}  // namespace veltrane::platform
