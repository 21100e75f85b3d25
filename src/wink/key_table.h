#pragma once
// The keys a wink can send, by name and PC set-1 make code, and the text that names a
// key combination.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veltrane::wink {

struct KeyEntry {
  std::string_view key_name;
  std::uint16_t scan_code;
};

// The row numbers are what the key picker stores: the order is fixed.
inline constexpr std::array<KeyEntry, 55> KEY_TABLE{{
    {"Left Shift", 0x2A}, {"Left Ctrl", 0x1D}, {"Left Alt", 0x38}, {"Space", 0x39}, {"Tab", 0x0F},
    {"Enter", 0x1C},      {"Esc", 0x01},       {"A", 0x1E},        {"B", 0x30},     {"C", 0x2E},
    {"D", 0x20},          {"E", 0x12},         {"F", 0x21},        {"G", 0x22},     {"H", 0x23},
    {"I", 0x17},          {"J", 0x24},         {"K", 0x25},        {"L", 0x26},     {"M", 0x32},
    {"N", 0x31},          {"O", 0x18},         {"P", 0x19},        {"Q", 0x10},     {"R", 0x13},
    {"S", 0x1F},          {"T", 0x14},         {"U", 0x16},        {"V", 0x2F},     {"W", 0x11},
    {"X", 0x2D},          {"Y", 0x15},         {"Z", 0x2C},        {"1", 0x02},     {"2", 0x03},
    {"3", 0x04},          {"4", 0x05},         {"5", 0x06},        {"6", 0x07},     {"7", 0x08},
    {"8", 0x09},          {"9", 0x0A},         {"0", 0x0B},        {"F1", 0x3B},    {"F2", 0x3C},
    {"F3", 0x3D},         {"F4", 0x3E},        {"F5", 0x3F},       {"F6", 0x40},    {"F7", 0x41},
    {"F8", 0x42},         {"F9", 0x43},        {"F10", 0x44},      {"F11", 0x57},   {"F12", 0x58},
}};

// The names of the codes in list order, joined by " + "; "?" for a code no row holds,
// "(none)" for an empty list.
std::string keys_label(std::span<const std::uint16_t> scan_codes);

}  // namespace veltrane::wink
