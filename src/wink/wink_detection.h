#pragma once
// The wink decision on the blink difference, the aim and focus gates, and what each
// key mode does with the configured keys.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "wink/wink_config.h"

namespace veltrane::wink {

// Hysteresis between `trigger` and `release`, with a count of frames above `trigger`
// before a wink starts. Comparisons with a NaN are false: a NaN frame never counts
// towards a wink and never ends one.
class WinkDetector {
 public:
  // Takes one frame's blink difference; gives whether a wink started on this frame.
  // A `debounce` of 0 counts as 1: taken as written, every frame without a wink would
  // start one, so keys would flicker with the eyes open.
  bool update(float difference, float trigger, float release, std::uint32_t debounce);
  void reset() { *this = WinkDetector(); }

  bool winking() const { return winking_; }
  std::uint32_t count() const { return count_; }

 private:
  bool winking_ = false;
  std::uint32_t count_ = 0;
};

// The right mouse button's state as the system reports it: down when bit 15 is set.
bool right_button_down(std::uint16_t async_state);

// The aim state after a frame on which the button is `pressed`: while held, or
// flipped by each new press when aiming toggles.
bool next_aim(bool aim, bool pressed, bool prev_right_button, bool ads_toggle);

// Reads the right mouse button, updates `aim` and gives the button's state, which
// the caller keeps as the next frame's previous state.
bool read_aim(bool& aim, bool prev_right_button, bool ads_toggle);

// Keys may reach the game now: not while aiming is required and absent; otherwise
// when the game has the focus.
bool wink_gate(bool require_ads, bool aim, bool focused);

// Splits a path at slashes and backslashes from its end: each call gives the next
// component, last first, and nothing once the text is used up. The first is the text
// after the last separator (empty when the text ends with one, the whole text when
// it has none).
struct PathComponentsBack {
  std::string_view rest;
  bool finished = false;
};
std::optional<std::string_view> next_path_component_back(PathComponentsBack& split);

// The focus rule on the foreground process's image path, as the system gives it in
// UTF-16: its file name, lower-cased in ASCII, contains "starcitizen". Unpaired
// surrogates read as U+FFFD.
bool is_game_image(std::u16string_view image_path);

// Whether the game's process owns the foreground window; false when any step of the
// query fails.
bool game_has_focus();

// Where the key modes send their keys and take their pause; the worker's goes to the
// system, a test's records.
class KeySink {
 public:
  virtual ~KeySink() = default;
  virtual void press(std::span<const std::uint16_t> keys) = 0;
  virtual void release(std::span<const std::uint16_t> keys) = 0;
  virtual void pause(std::chrono::milliseconds duration) = 0;
};

// How long a Tap keeps its keys down.
inline constexpr std::chrono::milliseconds tap_hold_time{30};

// What the worker remembers of its keys.
struct KeyState {
  bool down = false;       // key-downs sent and no key-ups yet
  bool toggle_on = false;  // Toggle mode switched on
};

// One frame's key step for the mode. `down` and `toggle_on` follow the rules also when
// `keys` is empty, and a Tap pauses all the same.
void apply_wink_mode(WinkMode mode, bool gate, bool winking, bool started, std::span<const std::uint16_t> keys,
                     KeyState& state, KeySink& sink);

}  // namespace veltrane::wink
