/*
 * Stores the window placement in the toolkit's settings file by registering a handler for a
 * "[Shell][Placement]" section, bound to a caller-owned PlacementSlot. On load, read_open clears
 * the slot, read_line fills it key by key, and apply_all drops a rectangle with no area. On save,
 * write_all emits the section only when the slot holds a placement. Separately, the file rescales
 * the toolkit's window sizes when the point scale changes and builds the per-user settings path.
 */
#include "ui/shell/persistence.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/environment.h"

namespace veltrane::ui::shell {
namespace {

constexpr const char* type_name = "Shell";
constexpr const char* entry_name = "Placement";

void* read_open(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
  // A section with any other name returns null, so the toolkit skips its lines.
  if (std::strcmp(name, entry_name) != 0) return nullptr;
  auto* slot = static_cast<PlacementSlot*>(handler->UserData);
  // Clearing first means a key missing from the file keeps its default of zero. For example, a
  // file with no Scale line leaves scale at 0, which means the file does not say.
  slot->saved = Placement{};
  slot->scale = 0.0f;
  return slot;
}

void read_line(ImGuiContext*, ImGuiSettingsHandler*, void* entry, const char* line) {
  auto* slot = static_cast<PlacementSlot*>(entry);
  Placement& placement = *slot->saved;
  int l = 0, t = 0, r = 0, b = 0, maximized = 0;
  float w = 0.0f, h = 0.0f, scale = 0.0f;
  // The keys are tried in turn, and a line matching none of them is ignored. For example,
  // "InnerSize=0.5,600" is unusable, so both sizes become 0 and the rectangle is then taken as
  // pixels.
  if (std::sscanf(line, "InnerSize=%f,%f", &w, &h) == 2) {
    // A size that cannot be a window's leaves the rectangle to say it.
    const bool usable = std::isfinite(w) && std::isfinite(h) && w >= 1.0f && h >= 1.0f && w <= 100000.0f &&
                        h <= 100000.0f;
    placement.inner_width = usable ? w : 0.0f;
    placement.inner_height = usable ? h : 0.0f;
  } else if (std::sscanf(line, "Scale=%f", &scale) == 1) {
    // "Scale=1.5" is kept, while "Scale=32" or "Scale=nan" becomes 0.
    slot->scale = std::isfinite(scale) && scale >= 0.25f && scale <= 16.0f ? scale : 0.0f;
  } else if (std::sscanf(line, "Rect=%d,%d,%d,%d", &l, &t, &r, &b) == 4) {
    placement.left = l;
    placement.top = t;
    placement.right = r;
    placement.bottom = b;
  } else if (std::sscanf(line, "Maximized=%d", &maximized) == 1) {
    placement.maximized = maximized != 0;
  }
}

// A section with an empty or inverted rectangle is not a placement.
void apply_all(ImGuiContext*, ImGuiSettingsHandler* handler) {
  auto* slot = static_cast<PlacementSlot*>(handler->UserData);
  // This runs once after the whole file is read. For example, Rect=100,100,100,500 has zero width,
  // so the placement is dropped and the window keeps the size and position from its options; scale
  // is kept either way.
  if (slot->saved && (slot->saved->right <= slot->saved->left || slot->saved->bottom <= slot->saved->top)) {
    slot->saved.reset();
  }
}

void write_all(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
  const auto* slot = static_cast<const PlacementSlot*>(handler->UserData);
  if (!slot->saved) return;
  const Placement& p = *slot->saved;
  // Rect and Maximized are always written. InnerSize and Scale are written only when positive,
  // matching read_line, which treats their absence as 0.
  out->appendf("[%s][%s]\nRect=%d,%d,%d,%d\nMaximized=%d\n", type_name, entry_name, p.left, p.top, p.right,
               p.bottom, p.maximized ? 1 : 0);
  if (p.inner_width > 0.0f && p.inner_height > 0.0f) {
    out->appendf("InnerSize=%.2f,%.2f\n", p.inner_width, p.inner_height);
  }
  if (slot->scale > 0.0f) out->appendf("Scale=%.4f\n", slot->scale);
  // The blank line ends the section before the next handler's output.
  out->append("\n");
}

}  // namespace

// The swap of contexts is needed because AddSettingsHandler works on the current context;
// restoring the previous one afterwards leaves the caller's state as it was.
void register_placement_handler(ImGuiContext& context, PlacementSlot& slot) {
  ImGuiSettingsHandler handler;
  handler.TypeName = type_name;
  handler.TypeHash = ImHashStr(type_name);
  handler.ReadOpenFn = read_open;
  handler.ReadLineFn = read_line;
  handler.ApplyAllFn = apply_all;
  handler.WriteAllFn = write_all;
  handler.UserData = &slot;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(&context);
  ImGui::AddSettingsHandler(&handler);
  ImGui::SetCurrentContext(previous);
}

void rescale_window_sizes(ImGuiContext& context, float factor) {
  // Written as !(factor > 0) so that NaN returns as well; a factor of exactly 1 changes nothing.
  if (!(factor > 0.0f) || factor == 1.0f) return;
  for (ImGuiWindowSettings* settings = context.SettingsWindows.begin(); settings != nullptr;
       settings = context.SettingsWindows.next_chunk(settings)) {
    if (settings->WantDelete) continue;
    // The saved sizes are shorts, so each is clamped to 32767 before rounding. For example, 800 ×
    // 1.5 = 1200, while 30000 × 2 becomes 32767.
    settings->Size = ImVec2ih(static_cast<short>(std::lround(std::min(settings->Size.x * factor, 32767.0f))),
                              static_cast<short>(std::lround(std::min(settings->Size.y * factor, 32767.0f))));
  }
  for (ImGuiWindow* window : context.Windows) {
    // Child windows and windows that save nothing are not resized. For the rest, both sizes are
    // truncated, so 401 × 1.5 = 601.5 becomes 601.
    if (window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoSavedSettings)) continue;
    window->SizeFull = ImTrunc(window->SizeFull * factor);
    window->Size = ImTrunc(window->Size * factor);
  }
}

std::optional<std::filesystem::path> settings_path(std::string_view app_name) {
  // An empty name, or one holding a path separator or a character Windows forbids in file names,
  // cannot name the folder and file.
  if (app_name.empty() || app_name.find_first_of("\\/:*?\"<>|") != std::string_view::npos) return std::nullopt;
  auto folder = platform::environment_variable("LOCALAPPDATA");
  if (!folder || folder->empty()) return std::nullopt;
  const std::string name(app_name);
  // Going through char8_t makes the path read these bytes as UTF-8.
  const std::u8string folder_u8(folder->begin(), folder->end());
  const std::u8string name_u8(name.begin(), name.end());
  // For example, "App" gives <folder>/App/App.ini.
  return std::filesystem::path(folder_u8) / name_u8 / (name_u8 + u8".ini");
}

}  // namespace veltrane::ui::shell
