#include "wink/wink_detection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace veltrane::wink {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct Frame {
  bool started;
  bool winking;
  std::uint32_t count;
};

std::vector<Frame> detect(const std::vector<float>& differences, std::uint32_t debounce = 1, float trigger = 0.32f,
                          float release = 0.2f) {
  WinkDetector detector;
  std::vector<Frame> frames;
  for (const float d : differences) {
    const bool started = detector.update(d, trigger, release, debounce);
    frames.push_back({started, detector.winking(), detector.count()});
  }
  return frames;
}

std::string trace(const std::vector<Frame>& frames) {
  std::string text;
  for (const Frame& f : frames) text += f.started ? 'S' : (f.winking ? 'w' : '.');
  return text;
}

TEST(WinkDetector, Sequences) {
  struct Case {
    const char* what;
    std::vector<float> differences;
    std::uint32_t debounce;
    const char* expected;  // S: a wink starts, w: it lasts, .: none
  };
  const Case cases[] = {
      {"defaults: starts at the second, holds at 0.25, ends at 0.15", {0.1f, 0.5f, 0.5f, 0.25f, 0.15f}, 1, ".Sww."},
      {"debounce 2 counts again after a low frame", {0.5f, 0.1f, 0.5f, 0.5f}, 2, "...S"},
      {"equal to trigger does not count", {0.32f, 0.32f, 0.33f}, 1, "..S"},
      {"equal to release does not end", {0.5f, 0.2f, 0.2f, 0.19f}, 1, "Sww."},
      {"a NaN neither counts nor ends", {nan, 0.5f, nan, 0.1f}, 1, ".Sw."},
      {"debounce 3 needs three in a row", {0.5f, 0.5f, 0.1f, 0.5f, 0.5f, 0.5f}, 3, ".....S"},
      // Taken as written, 0 would start a wink on every frame without one.
      {"debounce 0 counts as 1", {0.1f, 0.1f, 0.5f, 0.1f, 0.1f}, 0, "..S.."},
  };
  for (const Case& c : cases) EXPECT_EQ(trace(detect(c.differences, c.debounce)), c.expected) << c.what;
}

TEST(WinkDetector, CountRunsOnlyWhileNoWinkLasts) {
  const auto frames = detect({0.5f, 0.1f, 0.5f, 0.5f, 0.9f, 0.1f}, 2);
  const std::uint32_t counts[] = {1, 0, 1, 2, 2, 0};
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].count, counts[i]) << i;

  WinkDetector detector;
  detector.update(0.5f, 0.32f, 0.2f, 1);
  detector.reset();
  EXPECT_FALSE(detector.winking());
  EXPECT_EQ(detector.count(), 0u);
}

TEST(Aim, RightButtonIsBitFifteen) {
  EXPECT_TRUE(right_button_down(0x8000));
  EXPECT_TRUE(right_button_down(0x8001));
  EXPECT_TRUE(right_button_down(0xFFFF));
  EXPECT_FALSE(right_button_down(0x0001));  // pressed since the last query, not down now
  EXPECT_FALSE(right_button_down(0x7FFF));
  EXPECT_FALSE(right_button_down(0));
}

TEST(Aim, HoldFollowsTheButtonAndToggleFlipsOnEachNewPress) {
  struct Step {
    bool pressed;
    bool hold_aim;
    bool toggle_aim;
  };
  // Press across two frames, release, press again, release.
  const Step steps[] = {{false, false, false}, {true, true, true},   {true, true, true}, {false, false, true},
                        {true, true, false},   {false, false, false}, {true, true, true}};
  bool hold = false;
  bool toggle = false;
  bool prev = false;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    hold = next_aim(hold, steps[i].pressed, prev, false);
    toggle = next_aim(toggle, steps[i].pressed, prev, true);
    prev = steps[i].pressed;
    EXPECT_EQ(hold, steps[i].hold_aim) << i;
    EXPECT_EQ(toggle, steps[i].toggle_aim) << i;
  }
}

TEST(Gate, AimIsRequiredOnlyWhenAsked) {
  struct Case {
    bool require_ads, aim, focused, gate;
  };
  const Case cases[] = {{true, false, true, false}, {true, true, true, true},   {true, true, false, false},
                        {false, false, true, true}, {false, false, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(wink_gate(c.require_ads, c.aim, c.focused), c.gate) << c.require_ads << c.aim << c.focused;
  }
}

std::vector<std::string> components(std::string_view text) {
  PathComponentsBack split{text};
  std::vector<std::string> parts;
  while (auto part = next_path_component_back(split)) parts.emplace_back(*part);
  return parts;
}

TEST(PathComponents, SplitAtBothSeparatorsLastFirst) {
  using V = std::vector<std::string>;
  EXPECT_EQ(components(R"(C:\Games\StarCitizen.exe)"), (V{"StarCitizen.exe", "Games", "C:"}));
  EXPECT_EQ(components("a/b\\c"), (V{"c", "b", "a"}));
  EXPECT_EQ(components("plain.exe"), (V{"plain.exe"}));
  EXPECT_EQ(components("folder\\"), (V{"", "folder"}));
  EXPECT_EQ(components("/x"), (V{"x", ""}));
  EXPECT_EQ(components(""), (V{""}));
}

TEST(Focus, TheImageFileNameDecides) {
  struct Case {
    std::u16string image;
    bool focused;
  };
  const Case cases[] = {
      {uR"(C:\Program Files\Roberts Space Industries\StarCitizen\LIVE\Bin64\StarCitizen.exe)", true},
      {uR"(Z:\tmp\starcitizen.exe)", true},
      {u"D:/games/STARCITIZEN_launcher.exe", true},  // contained anywhere in the name
      {uR"(C:\StarCitizen\notepad.exe)", false},      // the folder does not count
      {uR"(C:\StarCitizen\)", false},                 // no file name
      {u"StarCitizen.exe", true},
      {uR"(C:\Windows\explorer.exe)", false},
      {u"", false},
      // Lone surrogates read as U+FFFD and do not stop the rest from matching.
      {std::u16string(uR"(C:\)") + char16_t(0xD800) + u"StarCitizen.exe", true},
      {std::u16string(u"Star") + char16_t(0xDC00) + u"Citizen.exe", false},
      {u"\U0001F680StarCitizen.exe", true},
      // Only ASCII letters are lowered: a fullwidth S is not an S.
      {u"\uFF33tarCitizen.exe", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_game_image(c.image), c.focused) << std::string(c.image.begin(), c.image.end());
  }
}

// The key modes' sends, in order: "+" a press of the key list, "-" its release, "~" the pause.
class Recorder final : public KeySink {
 public:
  void press(std::span<const std::uint16_t> keys) override { log += "+" + codes(keys); }
  void release(std::span<const std::uint16_t> keys) override { log += "-" + codes(keys); }
  void pause(std::chrono::milliseconds duration) override { log += "~" + std::to_string(duration.count()); }
  std::string log;

 private:
  static std::string codes(std::span<const std::uint16_t> keys) {
    std::string text;
    for (const auto k : keys) text += std::to_string(k) + ",";
    return text;
  }
};

struct ModeRun {
  std::vector<std::string> sends;  // per frame
  std::vector<KeyState> states;
};

// Runs the detector (defaults) and the mode over the frames; `gates` opens or closes
// the gate per frame (open when shorter).
ModeRun run_mode(WinkMode mode, const std::vector<float>& differences, std::vector<bool> gates = {},
                 std::vector<std::uint16_t> keys = {42}) {
  WinkDetector detector;
  KeyState state;
  Recorder recorder;
  ModeRun run;
  for (std::size_t i = 0; i < differences.size(); ++i) {
    const bool gate = i < gates.size() ? gates[i] : true;
    const bool started = detector.update(differences[i], 0.32f, 0.2f, 1);
    recorder.log.clear();
    apply_wink_mode(mode, gate, detector.winking(), started, keys, state, recorder);
    run.sends.push_back(recorder.log);
    run.states.push_back(state);
  }
  return run;
}

using Sends = std::vector<std::string>;

TEST(KeyModes, HoldFollowsTheWinkAndTheGate) {
  EXPECT_EQ(run_mode(WinkMode::Hold, {0.1f, 0.5f, 0.5f, 0.25f, 0.15f}).sends, (Sends{"", "+42,", "", "", "-42,"}));
  // The gate closes during the wink and reopens before it ends: up, then down again.
  EXPECT_EQ(run_mode(WinkMode::Hold, {0.5f, 0.5f, 0.5f, 0.5f, 0.1f}, {true, false, true, true, true}).sends,
            (Sends{"+42,", "-42,", "+42,", "", "-42,"}));
  // A wink that starts behind a closed gate goes down when it opens.
  EXPECT_EQ(run_mode(WinkMode::Hold, {0.5f, 0.5f, 0.1f}, {false, true}).sends, (Sends{"", "+42,", "-42,"}));
}

TEST(KeyModes, HoldWithoutKeysStillFollowsTheWink) {
  const ModeRun run = run_mode(WinkMode::Hold, {0.5f, 0.5f, 0.1f}, {}, {});
  EXPECT_EQ(run.sends, (Sends{"+", "", "-"}));
  EXPECT_TRUE(run.states[0].down);
  EXPECT_TRUE(run.states[1].down);
  EXPECT_FALSE(run.states[2].down);
}

TEST(KeyModes, TapOncePerWinkAndLostBehindAClosedGate) {
  const ModeRun long_wink = run_mode(WinkMode::Tap, {0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0.1f, 0.5f});
  EXPECT_EQ(long_wink.sends, (Sends{"+42,~30-42,", "", "", "", "", "", "+42,~30-42,"}));
  for (const KeyState& s : long_wink.states) EXPECT_FALSE(s.down);
  // Gated out at its start: lost, not sent when the gate opens during the wink.
  EXPECT_EQ(run_mode(WinkMode::Tap, {0.5f, 0.5f}, {false, true}).sends, (Sends{"", ""}));
  // Without keys the pause still happens.
  EXPECT_EQ(run_mode(WinkMode::Tap, {0.5f}, {}, {}).sends, (Sends{"+~30-"}));
}

TEST(KeyModes, ToggleSwitchesOnWinksAndOffWithTheGate) {
  // On at the first wink, off at the second.
  const ModeRun two = run_mode(WinkMode::Toggle, {0.5f, 0.1f, 0.5f, 0.1f});
  EXPECT_EQ(two.sends, (Sends{"+42,", "", "-42,", ""}));
  EXPECT_TRUE(two.states[1].toggle_on && two.states[1].down);
  EXPECT_FALSE(two.states[3].toggle_on || two.states[3].down);
  // On, then the gate closes (aiming stops): off at once; the next gated wink is on again.
  const ModeRun closing = run_mode(WinkMode::Toggle, {0.5f, 0.1f, 0.1f, 0.5f}, {true, false, true, true});
  EXPECT_EQ(closing.sends, (Sends{"+42,", "-42,", "", "+42,"}));
  // Without keys the state still switches.
  const ModeRun empty = run_mode(WinkMode::Toggle, {0.5f}, {}, {});
  EXPECT_TRUE(empty.states[0].toggle_on && empty.states[0].down);
}

}  // namespace
}  // namespace veltrane::wink
