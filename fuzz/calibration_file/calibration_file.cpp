// The calibration reader on arbitrary bytes: it never crashes, and whatever it accepts
// survives the writer. A calibration whose values are all finite is written and read
// back to the same bits; one with a value that overflowed to infinity is written with
// null and then not accepted.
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

  bool finite = true;
  for (const auto& field : calibration_fields) finite = finite && std::isfinite((*calibration).*field.value);
  const std::string written = calibration_text(*calibration);
  const auto back = parse_calibration(written);
  if (!finite) {
    if (written.find("null") == std::string::npos || back) __builtin_trap();
    return 0;
  }
  if (!back) __builtin_trap();
  for (const auto& field : calibration_fields) {
    if (std::bit_cast<std::uint32_t>((*back).*field.value) != std::bit_cast<std::uint32_t>((*calibration).*field.value)) {
      __builtin_trap();
    }
  }
  return 0;
}
