#pragma once
// What the shell keeps of a window between runs, in one per-user file named after the
// application: the toolkit's interface memory and, in a section of the shell's own,
// the window's placement (its normal rectangle in pixels and whether it was maximised).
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
  bool operator==(const Placement&) const = default;
};

// The placement slot the toolkit's settings read into and write from. `saved` is set by
// a load that found the section and by the shell before each save.
struct PlacementSlot {
  std::optional<Placement> saved;
};

// Adds the "[Shell][Placement]" section handler to the context; the slot must
// outlive the context.
void register_placement_handler(ImGuiContext& context, PlacementSlot& slot);

// "<folder>/<app>/<app>.ini" in the user's local application data folder; absent when
// the system names no such folder or the name cannot be a file name.
std::optional<std::filesystem::path> settings_path(std::string_view app_name);

}  // namespace veltrane::ui::shell
