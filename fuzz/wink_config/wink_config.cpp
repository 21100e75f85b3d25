// Any bytes as "wink.json": the reader never crashes, and whatever it accepts the
// writer writes so that it reads back as the same record; a threshold that overflows
// a 32-bit float is written as null, which makes the file read as the defaults.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "wink/wink_config.h"

using veltrane::wink::WinkConfig;

namespace {

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool same_record(const WinkConfig& a, const WinkConfig& b) {
  return a.enabled == b.enabled && a.keys == b.keys && a.mode == b.mode && a.label == b.label &&
         same_bits(a.trigger, b.trigger) && same_bits(a.release, b.release) && a.debounce == b.debounce &&
         a.require_ads == b.require_ads && a.ads_toggle == b.ads_toggle && a.require_focus == b.require_focus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = veltrane::wink::parse_wink_config(text);
  if (!parsed) return 0;
  // The reader never makes a NaN: JSON numbers are finite or overflow to an infinity.
  if (std::isnan(parsed->trigger) || std::isnan(parsed->release)) std::abort();

  const auto written = veltrane::wink::wink_config_text(*parsed);
  const auto again = veltrane::wink::parse_wink_config(written);
  if (std::isfinite(parsed->trigger) && std::isfinite(parsed->release)) {
    if (!again || !same_record(*again, *parsed)) std::abort();
    if (veltrane::wink::wink_config_text(*again) != written) std::abort();
  } else {
    if (written.find(": null,\n") == std::string::npos) std::abort();
    if (again) std::abort();
  }
  return 0;
}
