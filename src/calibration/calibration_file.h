#pragma once
// The user's measured head range and its file "calibration.json" beside the
// executable: written by the calibration overlay, read by every tracking session.
#include <array>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::calibration {

// Raw head angles (degrees) at the screen centre and the gains per axis and side.
// A side gain of 0 means that side could not be measured; a `*_rel` of 0 means the
// two sides cannot be told apart. Either way the symmetric gain applies.
struct Calibration {
  float center_yaw = 0.0f;
  float center_pitch = 0.0f;
  float center_roll = 0.0f;
  float gain_yaw = 0.0f;
  float gain_pitch = 0.0f;
  float gain_roll = 0.0f;
  float gain_yaw_left = 0.0f;
  float gain_yaw_right = 0.0f;
  float gain_pitch_up = 0.0f;
  float gain_pitch_down = 0.0f;
  float pitch_top_rel = 0.0f;
  float yaw_left_rel = 0.0f;
  bool operator==(const Calibration&) const = default;
};

struct CalibrationField {
  std::string_view key;
  float Calibration::*value;
};

// The twelve fields in file order; each field's name is its JSON key.
inline constexpr std::array<CalibrationField, 12> calibration_fields{{
    {"center_yaw", &Calibration::center_yaw},
    {"center_pitch", &Calibration::center_pitch},
    {"center_roll", &Calibration::center_roll},
    {"gain_yaw", &Calibration::gain_yaw},
    {"gain_pitch", &Calibration::gain_pitch},
    {"gain_roll", &Calibration::gain_roll},
    {"gain_yaw_left", &Calibration::gain_yaw_left},
    {"gain_yaw_right", &Calibration::gain_yaw_right},
    {"gain_pitch_up", &Calibration::gain_pitch_up},
    {"gain_pitch_down", &Calibration::gain_pitch_down},
    {"pitch_top_rel", &Calibration::pitch_top_rel},
    {"yaw_left_rel", &Calibration::yaw_left_rel},
}};
// The first this many fields must be present in a file; the rest read as 0.
inline constexpr std::size_t required_calibration_fields = 6;

inline constexpr std::string_view calibration_file_name = "calibration.json";

// The executable's folder joined with "calibration.json", or "./calibration.json"
// (the working directory) when that folder cannot be found. Worked out at each call.
std::filesystem::path calibration_path();

// The file's text as the reader accepts it: an object with the six required keys
// (and any of the other six) in any order, or an array of 6 to 12 numbers in field
// order. Anything else, a byte-order mark, bytes that are not UTF-8, a NUL byte, a
// known key twice, or a value that is not a number or gives no finite float, gives
// nothing.
std::optional<Calibration> parse_calibration(std::string_view text);
// Reads the whole file and parses it; a file that cannot be read gives nothing.
std::optional<Calibration> read_calibration_file(const std::filesystem::path& path);
// The calibration in force for this executable: the file at calibration_path().
// Never reports why there is none.
std::optional<Calibration> load_calibration();

// The file's exact text: fourteen lines, two-space indent, no final line feed, each
// value the shortest decimal that reads back as the same float ("null" when not finite).
std::string calibration_text(const Calibration& calibration);
// The shortest text of one value as the file writes it: "1.0", "-0.0", "0.45", "1e-7",
// "1.5e+13", "null".
std::string calibration_number_text(float value);
// Writes the text to the path in one whole-file write that creates the file or replaces
// its contents. The error is the system's own text for why it could not be written
// ("Access denied.").
std::expected<void, std::string> write_calibration_file(const std::filesystem::path& path,
                                                        const Calibration& calibration);
// The overlay's save: write_calibration_file at calibration_path().
std::expected<void, std::string> save_calibration(const Calibration& calibration);

}  // namespace veltrane::calibration
