#pragma once
// The central panel: for the Tracking tab the window's front end to the tracking
// engine (START/STOP, state, last error, frame rate, angles, yaw bar, setup hint), for
// the Settings tab its heading and scroll area.
#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

#include "app/app.h"

namespace veltrane::app {

void central_panel(ImGuiContext& context, App& app);

// The logo (16 chords of a broken ring, a cross-hair and a dot) and the heading.
void title_card(ImGuiContext& context);

// The START TRACKING / STOP button, its click, and the state dot and caption. `running`
// is the frame's copy.
void start_stop_card(ImGuiContext& context, bool running, App& app);

void error_card(ImGuiContext& context, std::string_view error);
void fps_card(ImGuiContext& context, float fps);

struct PoseAngles {
  float yaw, pitch, roll, out_yaw, out_pitch, out_roll;
};
void pose_table(ImGuiContext& context, const PoseAngles& angles);

// The bar for the output yaw and the marker's offset from its centre (points).
void yaw_bar(ImGuiContext& context, float out_yaw);
float yaw_marker_offset(float out_yaw);

// "+12.3d": the sign always, one decimal, then the letter d.
std::string format_angle(float degrees);

// What START TRACKING hands a new session: the settings and a full copy of the wink
// settings with the stamp of "wink.json" read now, and the shared handles.
SessionParams session_params(const App& app);

// The ring's chords as index pairs of drawn chords (16 of 24), for the logo.
std::array<int, 16> logo_chords();

}  // namespace veltrane::app
