#pragma once
// The Settings tab's body, drawn inside the central panel's scroll area: the tracking
// and channel-shaping settings and the wink settings of the App.
#include <imgui.h>

namespace veltrane::app {
struct App;
}

namespace veltrane::ui::tab_settings {

void show_settings_tab(ImGuiContext& context, app::App& app);

}  // namespace veltrane::ui::tab_settings
