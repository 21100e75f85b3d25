#pragma once
// The main window's colours: 8-bit red, green and blue, opaque unless stated.
#include <imgui.h>

#include <cstdint>

namespace veltrane::app {

struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  constexpr ImU32 u32() const {
    return static_cast<ImU32>(r) | (static_cast<ImU32>(g) << 8) | (static_cast<ImU32>(b) << 16) |
           (static_cast<ImU32>(a) << 24);
  }
  constexpr ImVec4 vec4() const { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
  constexpr bool operator==(const Color&) const = default;
};

namespace palette {
inline constexpr Color panel_fill{15, 17, 23};    // window and panel background
inline constexpr Color card_fill{26, 29, 39};     // top bar, boxes, bars, widget backgrounds
inline constexpr Color border{42, 45, 58};        // 1-point outlines
inline constexpr Color hover_fill{30, 34, 46};    // a hovered widget's background
inline constexpr Color active_fill{0, 80, 95};    // a pressed widget's background
inline constexpr Color accent{0, 188, 212};       // headings, live values, selected tab, selection
inline constexpr Color text_light{224, 228, 240}; // text without a colour of its own
inline constexpr Color text_muted{107, 114, 128}; // captions, hints, the idle state
inline constexpr Color status_green{34, 197, 94}; // START TRACKING, ACTIVE
inline constexpr Color status_red{239, 68, 68};   // STOP, error text
inline constexpr Color extreme_fill{8, 10, 14};   // text fields, slider rails
inline constexpr Color code_fill{20, 23, 33};     // code background
inline constexpr Color black{0, 0, 0};
}  // namespace palette

// The selection background: these four bytes taken as a premultiplied-alpha colour
// (the colour bytes are not scaled down by the alpha).
inline constexpr Color selection_premultiplied{0, 188, 212, 60};

// What a premultiplied colour leaves over an opaque background: src + dst·(1 − α).
constexpr Color premultiplied_over(Color source, Color destination) {
  auto channel = [&](std::uint8_t s, std::uint8_t d) {
    const int value = s + (d * (255 - source.a) + 127) / 255;
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);
  };
  return Color{channel(source.r, destination.r), channel(source.g, destination.g), channel(source.b, destination.b),
               255};
}

}  // namespace veltrane::app
