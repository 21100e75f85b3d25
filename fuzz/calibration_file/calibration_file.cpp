// The calibration reader on arbitrary bytes: it never crashes, every value it accepts
// is finite (a number that overflows a 32-bit float rejects the file), and whatever it
// accepts the writer writes so that it reads back to the same bits.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calibration/calibration_file.h"

using namespace veltrane::calibration;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto calibration = parse_calibration(text);
  if (!calibration) return 0;

  for (const auto& field : calibration_fields) {
    if (!std::isfinite((*calibration).*field.value)) __builtin_trap();
  }
  const auto back = parse_calibration(calibration_text(*calibration));
  if (!back) __builtin_trap();
  for (const auto& field : calibration_fields) {
    if (std::bit_cast<std::uint32_t>((*back).*field.value) != std::bit_cast<std::uint32_t>((*calibration).*field.value)) {
      __builtin_trap();
    }
  }
  return 0;
}
