#include "app/app.h"

#include <imgui_internal.h>

#include <cfloat>
#include <chrono>
#include <system_error>
#include <thread>

#include "app/theme.h"
#include "app/tracking_view.h"
#include "ui/help/help.h"
#include "ui/shell/points.h"

namespace veltrane::app {
namespace {

using ui::shell::pt;

constexpr float top_bar_height = 36.0f;
constexpr float top_bar_margin_x = 12.0f;
constexpr float tab_caption_size = 12.0f;
constexpr float tab_underline_width = 2.0f;
constexpr auto repaint_interval = std::chrono::milliseconds(16);

// The Help window's content area; the window's own limits add its title bar and margins.
constexpr ImVec2 help_default_content{440.0f, 420.0f};
constexpr float help_max_content_height = 540.0f;
constexpr ImVec2 help_least_content{96.0f, 32.0f};
constexpr ImVec2 help_first_position{24.0f, 48.0f};
constexpr const char* help_title = "Help";

constexpr ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

void top_bar(App& app, ImGuiContext& context) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float height = pt(top_bar_height);
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(pt(top_bar_margin_x), 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, pt(1.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::card_fill.vec4());
  ImGui::PushStyleColor(ImGuiCol_Border, palette::border.vec4());
  ImGui::Begin("##top_bar", nullptr, panel_flags | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
  // The separator line along the bar's lower edge.
  const Stroke line = widget_visuals(WidgetState::NonInteractive).outline;
  const float y = viewport->Pos.y + height - pt(line.width) * 0.5f;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(viewport->Pos.x, y), ImVec2(viewport->Pos.x + viewport->Size.x, y),
                                      line.color.u32(), pt(line.width));
  tab_bar(context, app.tab, app.help_open);
  ImGui::End();
}

void central(App& app, ImGuiContext& context) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float top = pt(top_bar_height);
  ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x, viewport->Pos.y + top));
  ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, std::max(0.0f, viewport->Size.y - top)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pt(ImVec2(theme::window_margin, theme::window_margin)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, palette::panel_fill.vec4());
  ImGui::Begin("##central_panel", nullptr, panel_flags);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  central_panel(context, app);
  ImGui::End();
}

// What the Help window's size limit needs to keep a resize inside the area.
struct HelpResize {
  ImRect area;
  ImVec2 least;
  ImGuiID left_edge, top_edge, lower_left_grip;
};

// The size limit of the Help window: as large as the area leaves on the side that moves.
// A drag of the left or top edge (or the lower-left grip) grows the window that way with
// its other edge fixed; every other change grows it to the right and down.
void keep_in_area(ImGuiSizeCallbackData* data) {
  const auto& r = *static_cast<const HelpResize*>(data->UserData);
  const ImRect now(data->Pos, data->Pos + data->CurrentSize);
  const ImGuiID active = ImGui::GetActiveID();
  const bool from_left = active != 0 && (active == r.left_edge || active == r.lower_left_grip);
  const bool from_top = active != 0 && active == r.top_edge;
  const ImVec2 room(from_left ? now.Max.x - r.area.Min.x : r.area.Max.x - now.Min.x,
                    from_top ? now.Max.y - r.area.Min.y : r.area.Max.y - now.Min.y);
  data->DesiredSize = ImMax(ImMin(data->DesiredSize, room), ImMin(r.least, room));
}

// The Help window's rectangle (pixels) before this frame's Begin: as it stands (the
// window, when it exists), as the interface memory restores it, or where it first opens.
ImRect help_geometry(const ImGuiWindow* window, ImVec2 chrome) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 first_size = pt(help_default_content) + chrome;
  if (window) return ImRect(window->Pos, window->Pos + window->SizeFull);
  if (const ImGuiWindowSettings* saved = ImGui::FindWindowSettingsByID(ImHashStr(help_title))) {
    const ImVec2 pos = viewport->Pos + ImVec2(saved->Pos.x, saved->Pos.y);
    const ImVec2 size = saved->Size.x > 0 && saved->Size.y > 0 ? ImVec2(saved->Size.x, saved->Size.y) : first_size;
    return ImRect(pos, pos + size);
  }
  const ImVec2 pos = viewport->Pos + pt(help_first_position);
  return ImRect(pos, pos + first_size);
}

void help_window(App& app, ImGuiContext& context) {
  const ImGuiStyle& style = ImGui::GetStyle();
  // The title bar is the body font's height with the frame padding above and below.
  const float title_bar = ImGui::GetFontSize() + style.FramePadding.y * 2.0f;
  const ImVec2 margins = style.WindowPadding * 2.0f;
  const ImVec2 chrome(margins.x, margins.y + title_bar);
  const ImVec2 least = pt(help_least_content) + chrome;
  const ImVec2 most(FLT_MAX, pt(help_max_content_height) + chrome.y);

  // Kept below the top bar inside the client area, whatever the interface memory held or
  // however far the main window shrank, so its close button and resize grip stay in reach.
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImRect area(viewport->Pos + ImVec2(0.0f, pt(top_bar_height)), viewport->Pos + viewport->Size);
  ImGuiWindow* window = ImGui::FindWindowByName(help_title);
  const ImRect now = help_geometry(window, chrome);
  const ImRect fitted = fit_help_window(ImRect(now.Min, now.Min + ImClamp(now.GetSize(), least, most)), area);
  if (!window || fitted.Min != now.Min || fitted.GetSize() != now.GetSize()) {
    ImGui::SetNextWindowPos(fitted.Min);
    ImGui::SetNextWindowSize(fitted.GetSize());
  }
  // A drag of any edge or grip stops at the area's edge.
  HelpResize resize{area, ImMin(least, area.GetSize()), 0, 0, 0};
  if (window) {
    resize.left_edge = ImGui::GetWindowResizeBorderID(window, ImGuiDir_Left);
    resize.top_edge = ImGui::GetWindowResizeBorderID(window, ImGuiDir_Up);
    resize.lower_left_grip = ImGui::GetWindowResizeCornerID(window, 1);
  }
  ImGui::SetNextWindowSizeConstraints(resize.least, most, keep_in_area, &resize);
  ImGui::PushStyleColor(ImGuiCol_Text, palette::accent.vec4());
  const bool visible =
      ImGui::Begin(help_title, &app.help_open, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                                   ImGuiWindowFlags_NoCollapse);
  ImGui::PopStyleColor();
  if (visible) ui::help::help_contents(context);
  ImGui::End();
}

}  // namespace

std::expected<void, std::string> AppDependencies::start_detached_thread(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
    return {};
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
}

void App::update(ImGuiContext& context, ui::shell::Frame& frame) { update_app(*this, context, frame); }

ImRect fit_help_window(ImRect window, ImRect area) {
  const ImVec2 size = ImMin(window.GetSize(), area.GetSize());
  const ImVec2 pos = ImMax(ImMin(window.Min, area.Max - size), area.Min);
  return ImRect(pos, pos + size);
}

std::vector<float> app_font_sizes() { return {10.0f, 11.0f, 12.0f, 13.0f}; }

std::unique_ptr<App> create_app(ui::shell::CreationContext& creation, AppDependencies dependencies) {
  install_theme(creation.imgui);
  auto app = std::make_unique<App>();
  app->status = tracking::pipeline::make_tracker_status();
  app->output = dependencies.open_output();
  app->wink = wink::load_wink_config();
  app->dependencies = std::move(dependencies);
  return app;
}

void update_app(App& app, ImGuiContext& context, ui::shell::Frame& frame) {
  top_bar(app, context);
  central(app, context);
  if (app.help_open) help_window(app, context);
  // Every frame, whatever the state: the live values follow the tracker without input.
  frame.request_repaint_after(repaint_interval);
}

void tab_bar(ImGuiContext& context, Tab& tab, bool& help_open) {
  Row row(top_bar_height);
  row.item(pt(theme::interactive_height));
  tab_button(context, tab, Tab::Tracking, "Tracking");
  row.item(pt(theme::interactive_height));
  tab_button(context, tab, Tab::Settings, "Settings");
  // The rest of the bar, laid out from its right edge.
  const float width = ui::help::help_toggle_width();
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - ImGui::GetStyle().WindowPadding.x;
  ImGui::SameLine();
  ImGui::SetCursorScreenPos(ImVec2(right - width, row.top() + (row.height() - pt(theme::interactive_height)) * 0.5f));
  ui::help::help_toggle(context, help_open);
}

void tab_button(ImGuiContext&, Tab& current, Tab tab, const char* label) {
  // Read before the click: the captions show a switch from the next frame.
  const bool selected = current == tab;
  ButtonLook look;
  look.fill = Color{0, 0, 0, 0};
  look.text = selected ? palette::accent : palette::text_muted;
  look.text_size = tab_caption_size;
  look.outline = false;
  look.rounding = 0.0f;
  if (button(label, look)) current = tab;
  if (selected) {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), max, palette::accent.u32(), pt(tab_underline_width));
  }
}

}  // namespace veltrane::app
