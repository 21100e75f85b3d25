#pragma once
// The wink action's settings: the record, its file "wink.json" beside the executable,
// the reader that never fails outward and the writer's fixed layout.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::wink {

// How the configured keys follow a wink.
enum class WinkMode : std::uint8_t { Hold = 0, Tap = 1, Toggle = 2 };

// The names in the file and on screen, in the order of the values.
inline constexpr std::array<std::string_view, 3> WINK_MODE_NAMES = {"Hold", "Tap", "Toggle"};

std::string_view wink_mode_name(WinkMode mode);
// The mode of that exact name; otherwise the error "unknown variant `name`, expected one of ...".
std::expected<WinkMode, std::string> wink_mode_from_name(std::string_view name);

// Field order is the order of the keys in the file.
struct WinkConfig {
  bool enabled = true;
  std::vector<std::uint16_t> keys = {42};  // Left Shift
  WinkMode mode = WinkMode::Hold;
  std::string label = "Left Shift";
  float trigger = 0.32f;
  float release = 0.2f;
  std::uint32_t debounce = 1;
  bool require_ads = true;
  bool ads_toggle = false;
  bool require_focus = true;

  bool operator==(const WinkConfig&) const = default;
};

inline constexpr std::string_view WINK_CONFIG_FILE_NAME = "wink.json";

// The executable's folder joined with "wink.json"; the relative "wink.json" when the
// folder is unknown. Computed afresh on every call.
std::filesystem::path wink_config_path();

// The file's last-write stamp (platform::last_write_stamp), absent when the file cannot
// be examined. Taken with a session's copy of the settings, it is what the session's
// wink worker tells a later save of the file by.
using WinkConfigStamp = std::optional<std::uint64_t>;
WinkConfigStamp wink_config_stamp();

// The record in the file, or the default record when the file is missing, unreadable
// or malformed in any way. Reports nothing.
WinkConfig load_wink_config();

// The file's text read as a record; the error says what was wrong (never shown to
// the user: the loader falls back to the defaults).
std::expected<WinkConfig, std::string> parse_wink_config(std::string_view text);

// The record in the file's fixed layout: two-space indentation, all ten fields in
// order, no line end after the closing brace.
std::string wink_config_text(const WinkConfig& config);

// The shortest decimal text that the reader (through a 64-bit float) reads back as the
// same 32-bit float, always with a point ("0.32", "1.0", "1.0e-7"); "null" for a value
// that is not finite.
std::string shortest_float_text(float value);

// Writes the record's text to wink_config_path(), replacing the file in one step
// where the system allows it. The error is the system's text.
std::expected<void, std::string> save_wink_config(const WinkConfig& config);

}  // namespace veltrane::wink
