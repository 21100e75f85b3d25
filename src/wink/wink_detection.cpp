/*
 * Holds the per-frame logic of the wink worker. WinkDetector turns blink differences into wink
 * starts, and the aim and focus reads feed wink_gate. apply_wink_mode then drives a KeySink by
 * mode from the gate, the wink state and the start flag. The detector's fields and KeyState carry
 * state between frames, so each frame must update the detector, read the gates and then apply the
 * mode.
 */
#include "wink/wink_detection.h"

#include <algorithm>
#include <string>

#include "platform/foreground_process.h"
#include "platform/mouse_buttons.h"
#include "util/utf.h"

namespace veltrane::wink {
namespace {

constexpr std::uint16_t button_down_bit = 0x8000;
constexpr std::string_view game_image_part = "starcitizen";

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool WinkDetector::update(float difference, float trigger, float release, std::uint32_t debounce) {
  if (winking_) {
    // While winking, only the release threshold matters. update returns true only on the frame a
    // wink starts.
    if (difference < release) {
      winking_ = false;
      count_ = 0;
    }
    return false;
  }
  // With trigger 0.32 and debounce 2, differences 0.4 and 0.4 count 1 and then 2, so the wink
  // starts on the second frame. A frame at or below trigger resets the count to 0.
  count_ = difference > trigger ? count_ + 1 : 0;
  winking_ = count_ >= std::max<std::uint32_t>(debounce, 1);
  return winking_;
}

bool right_button_down(std::uint16_t async_state) { return (async_state & button_down_bit) != 0; }

bool next_aim(bool aim, bool pressed, bool prev_right_button, bool ads_toggle) {
  if (!ads_toggle) return pressed;
  // With toggling, only a rising edge (pressed now, not pressed on the last frame) flips aim;
  // holding the button keeps aim as it is.
  return pressed && !prev_right_button ? !aim : aim;
}

bool read_aim(bool& aim, bool prev_right_button, bool ads_toggle) {
  const bool pressed = right_button_down(platform::right_button_async_state());
  aim = next_aim(aim, pressed, prev_right_button, ads_toggle);
  return pressed;
}

bool wink_gate(bool require_ads, bool aim, bool focused) { return require_ads && !aim ? false : focused; }

std::optional<std::string_view> next_path_component_back(PathComponentsBack& split) {
  if (split.finished) return std::nullopt;
  const auto at = std::find_if(split.rest.rbegin(), split.rest.rend(), is_separator);
  if (at == split.rest.rend()) {
    split.finished = true;
    return split.rest;
  }
  const auto start = static_cast<std::size_t>(split.rest.rend() - at);  // just after the separator
  const std::string_view component = split.rest.substr(start);
  // start - 1 is the separator's index, so rest drops the separator. For "a/b" the component is
  // "b" and rest becomes "a".
  split.rest = split.rest.substr(0, start - 1);
  return component;
}

bool is_game_image(std::u16string_view image_path) {
  const std::string path = util::utf16_to_utf8_replacing(image_path);
  PathComponentsBack split{path};
  const std::optional<std::string_view> name = next_path_component_back(split);
  if (!name || name->empty()) return false;
  std::string lowered(*name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered.find(game_image_part) != std::string::npos;
}

bool game_has_focus() {
  const std::optional<std::u16string> image = platform::foreground_process_image();
  return image && is_game_image(*image);
}

void apply_wink_mode(WinkMode mode, bool gate, bool winking, bool started, std::span<const std::uint16_t> keys,
                     KeyState& state, KeySink& sink) {
  switch (mode) {
    case WinkMode::Hold:
      if (gate && winking && !state.down) {
        state.down = true;
        sink.press(keys);
      } else if (state.down && !(gate && winking)) {
        sink.release(keys);
        state.down = false;
      }
      return;
    case WinkMode::Tap:
      // A tap that the gate keeps out is lost, not kept for later.
      if (started && gate) {
        sink.press(keys);
        sink.pause(tap_hold_time);
        sink.release(keys);
      }
      return;
    case WinkMode::Toggle:
      // A second start while Toggle is on releases the keys. Losing the gate while it is on also
      // releases them, so the keys are not left down once the gate closes.
      if (started && gate && state.toggle_on) {
        sink.release(keys);
        state.toggle_on = false;
        state.down = false;
      } else if (started && gate) {
        sink.press(keys);
        state.toggle_on = true;
        state.down = true;
      } else if (state.toggle_on && !gate) {
        sink.release(keys);
        state.toggle_on = false;
        state.down = false;
      }
      return;
  }
}

}  // namespace veltrane::wink
