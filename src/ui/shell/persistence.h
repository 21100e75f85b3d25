#pragma once
// What the shell keeps of a window between runs, in one per-user file named after the
// application: the toolkit's interface memory and, in a section of the shell's own,
// the window's placement (its normal rectangle in pixels, its inner size in points and
// whether it was maximised) and the scale the toolkit's window sizes were written at.
#include <imgui.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace veltrane::ui::shell {

struct Placement {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool maximized = false;
  // The client area's size in points, so the window keeps it at another scale; 0 in a
  // file that does not hold it, whose rectangle is then taken as pixels as it stands.
  float inner_width = 0.0f;
  float inner_height = 0.0f;
  bool operator==(const Placement&) const = default;
};

// The placement slot the toolkit's settings read into and write from. `saved` is set by
// a load that found the section and by the shell before each save; `scale` is the point
// scale the file's toolkit window sizes are in pixels at (0: a file that does not say,
// whose sizes are taken as pixels at the scale of the launch).
struct PlacementSlot {
  std::optional<Placement> saved;
  float scale = 0.0f;
};

// Multiplies the sizes of the toolkit's windows, and of their saved settings, by the
// factor (a new scale over the one they were made at), so they keep their size in
// points; positions stay as they are.
void rescale_window_sizes(ImGuiContext& context, float factor);

// Adds the "[Shell][Placement]" section handler to the context; the slot must
// outlive the context.
void register_placement_handler(ImGuiContext& context, PlacementSlot& slot);

// "<folder>/<app>/<app>.ini" in the user's local application data folder; absent when
// the system names no such folder or the name cannot be a file name.
std::optional<std::filesystem::path> settings_path(std::string_view app_name);

}  // namespace veltrane::ui::shell
