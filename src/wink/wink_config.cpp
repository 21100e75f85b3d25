/*
 * Finds, stamps, loads and saves the wink settings file, and maps modes to and from their names.
 * Loading reads the file through the platform layer and hands the text to parse_wink_config. Any
 * read failure, parse failure or allocation failure gives the default record. Saving renders
 * wink_config_text and passes it to the platform's replacing writer, which reports the system's
 * message on failure.
 */
#include "wink/wink_config.h"

#include <new>

#include "platform/file_replace.h"
#include "platform/file_stamp.h"
#include "platform/process_paths.h"

namespace veltrane::wink {

std::string_view wink_mode_name(WinkMode mode) {
  const auto index = static_cast<std::size_t>(mode);
  // A value outside the table, such as one cast from 7, reads as the first name, "Hold".
  return index < WINK_MODE_NAMES.size() ? WINK_MODE_NAMES[index] : WINK_MODE_NAMES[0];
}

std::expected<WinkMode, std::string> wink_mode_from_name(std::string_view name) {
  for (std::size_t i = 0; i < WINK_MODE_NAMES.size(); ++i) {
    // Names must match exactly, case included, so "hold" is rejected.
    if (WINK_MODE_NAMES[i] == name) return static_cast<WinkMode>(i);
  }
  std::string expected = "one of ";
  for (std::size_t i = 0; i < WINK_MODE_NAMES.size(); ++i) {
    if (i != 0) expected += ", ";
    expected += '`';
    expected += WINK_MODE_NAMES[i];
    expected += '`';
  }
  return std::unexpected("unknown variant `" + std::string(name) + "`, expected " + expected);
}

std::filesystem::path wink_config_path() {
  return platform::executable_folder_or_working_directory() / WINK_CONFIG_FILE_NAME;
}

WinkConfigStamp wink_config_stamp() { return platform::last_write_stamp(wink_config_path()); }

WinkConfig load_wink_config() {
  try {
    const auto text = platform::read_file_shared(wink_config_path());
    if (!text) return WinkConfig{};
    auto config = parse_wink_config(*text);
    return config ? std::move(*config) : WinkConfig{};
  } catch (const std::bad_alloc&) {
    // A file too large to hold in memory is as unreadable as a missing one.
    return WinkConfig{};
  }
}

std::expected<void, std::string> save_wink_config(const WinkConfig& config) {
  const auto written = platform::write_file_replacing(wink_config_path(), wink_config_text(config));
  if (!written) return std::unexpected(written.error().message);
  return {};
}

}  // namespace veltrane::wink
