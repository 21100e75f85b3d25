#pragma once
// The Settings tab's body, drawn inside the central panel's scroll area: the tracking
// and channel-shaping settings, Recalibrate and the wink settings, drawn every frame
// from the application record and written straight back into it. A wink change saves
// "wink.json" in the frame it happens.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/app.h"
#include "ui/tab_settings/key_choices.h"
#include "ui/tab_settings/tab_actions.h"
#include "wink/wink_config.h"

namespace veltrane::ui::tab_settings {

// The whole tab. `start` starts the overlay process on a Recalibrate click.
void show_settings_tab(ImGuiContext& context, app::TrackingSettings& settings, wink::WinkConfig& wink,
                       const ProcessStart& start = start_with_default_settings);
// The tab over the application record, as the central panel draws it.
void show_settings_tab(ImGuiContext& context, app::App& app);

// Body of the first grid: camera, scales, dead zone, smoothing.
void tracking_settings_grid(app::TrackingSettings& settings);
// Body of the channel-shaping grid: the fields below shaping_enabled.
void channel_shaping_grid(app::TrackingSettings& settings);

// A row caption: size 12 in text_muted, with the hover text as its tooltip.
void setting_label(std::string_view text, std::string_view hover);

// The Binding row: the combination that keys_label makes of `keys` (never `label`).
void wink_binding_label(const wink::WinkConfig& wink);
// The three key rows (caption and drop-down each) inside a two-column grid; a pick that
// differs from a row's choice takes its place and sets keys_changed.
void wink_key_picker(KeyChoices& choices, bool& keys_changed);
// The open list of row `row`'s drop-down: the pick of this frame, if any.
std::optional<std::int32_t> key_combo_list(std::size_t row, std::int32_t choice);
// The Mode row: "Hold", "Tap" and "Toggle" as selectable labels; a click on another
// mode than the current one sets it and wink_changed.
void wink_mode_radio(wink::WinkMode& mode, bool& wink_changed);

}  // namespace veltrane::ui::tab_settings
