/*
 * Runs every attempt in order and remembers the latest refusal. It fails only when no attempt was
 * taken; an empty list fails with the preset text.
 */
#include "inference/execution_providers.h"

namespace veltrane::inference {

std::expected<void, std::string> add_execution_providers(std::span<const ProviderAttempt> attempts) {
  bool any_taken = false;
  std::string last_refusal = "no execution provider was offered";
  for (const auto& attempt : attempts) {
    if (auto refusal = attempt()) {
      last_refusal = std::move(*refusal);
    } else {
      any_taken = true;
    }
  }
  if (!any_taken) return std::unexpected(std::move(last_refusal));
  return {};
}

}  // namespace veltrane::inference
