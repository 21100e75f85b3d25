#pragma once
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace veltrane::inference {

// Adding one execution provider to a session's options: nothing when the runtime took
// it, else the runtime's refusal.
using ProviderAttempt = std::function<std::optional<std::string>()>;

// Adds the providers in order of preference. A provider the runtime refuses (DirectML
// on a machine or library without it) is skipped without a word and the session runs
// on those that were taken; only when the runtime took none of them does the step
// fail, with the last refusal as the cause.
std::expected<void, std::string> add_execution_providers(std::span<const ProviderAttempt> attempts);

}  // namespace veltrane::inference
