#include "app/headless_ui.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <map>
#include <tuple>

#include "app/app.h"
#include "ui/fonts/fonts.h"
#include "ui/shell/points.h"

namespace veltrane::testing {
namespace {

struct GlyphKey {
  float u0, v0, u1, v1;
  bool operator<(const GlyphKey& o) const { return std::tie(u0, v0, u1, v1) < std::tie(o.u0, o.v0, o.u1, o.v1); }
};
struct GlyphInfo {
  unsigned int codepoint;
  float size;
};

std::map<GlyphKey, GlyphInfo> glyph_table(const ImFontAtlas& atlas) {
  std::map<GlyphKey, GlyphInfo> table;
  for (const ImFont* font : atlas.Fonts) {
    for (const ImFontGlyph& g : font->Glyphs) {
      if (g.Visible) table[{g.U0, g.V0, g.U1, g.V1}] = {g.Codepoint, font->FontSize};
    }
  }
  return table;
}

void append_utf8(std::string& out, unsigned int c) {
  char buffer[5] = {};
  ImTextCharToUtf8(buffer, c);
  out += buffer;
}

DrawnFrame read_frame(const ImDrawData& data, const ImFontAtlas& atlas) {
  const auto table = glyph_table(atlas);
  DrawnFrame frame;
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    const ImVector<ImDrawVert>& v = list.VtxBuffer;
    frame.vertices.insert(frame.vertices.end(), v.begin(), v.end());
    std::optional<DrawnText> run;
    float run_right = 0;
    for (int i = 0; i + 3 < v.Size; ++i) {
      const auto found = table.find({v[i].uv.x, v[i].uv.y, v[i + 2].uv.x, v[i + 2].uv.y});
      const bool glyph = found != table.end() && v[i + 1].uv.x == v[i + 2].uv.x && v[i + 1].uv.y == v[i].uv.y &&
                         v[i + 3].uv.x == v[i].uv.x && v[i + 3].uv.y == v[i + 2].uv.y;
      if (!glyph) continue;
      const ImVec2 min = v[i].pos;
      const ImVec2 max = v[i + 2].pos;
      const float size = found->second.size;
      const bool continues = run && run->color == v[i].col && run->font_size == size &&
                             std::fabs(max.y - run->max.y) < size && min.x >= run_right - size * 0.3f &&
                             min.x - run_right < size * 1.5f;
      if (!continues) {
        if (run) frame.texts.push_back(*run);
        run = DrawnText{"", v[i].col, size, min, max};
      } else if (min.x - run_right > size * 0.22f) {
        run->text += ' ';
      }
      append_utf8(run->text, found->second.codepoint);
      run->min = ImMin(run->min, min);
      run->max = ImMax(run->max, max);
      run_right = max.x;
      i += 3;
    }
    if (run) frame.texts.push_back(*run);
  }
  return frame;
}

}  // namespace

std::optional<DrawnText> DrawnFrame::find(std::string_view wanted) const {
  const std::string key = letters(wanted);
  for (const DrawnText& text : texts) {
    if (letters(text.text) == key) return text;
  }
  // Labels side by side in one colour read as one text.
  for (const DrawnText& text : texts) {
    if (letters(text.text).find(key) != std::string::npos) return text;
  }
  return std::nullopt;
}

std::string DrawnFrame::describe() const {
  std::string out;
  for (const DrawnText& t : texts) {
    char line[160];
    std::snprintf(line, sizeof line, "  %08X %4.1fpx (%6.1f,%6.1f)-(%6.1f,%6.1f) ", t.color, t.font_size, t.min.x,
                  t.min.y, t.max.x, t.max.y);
    out += line + t.text + "\n";
  }
  return out;
}

std::vector<ImVec2> DrawnFrame::points_of(app::Color color, ImVec2 min, ImVec2 max) const {
  std::vector<ImVec2> points;
  for (const ImDrawVert& vertex : vertices) {
    if (vertex.col == color.u32() && vertex.pos.x >= min.x && vertex.pos.y >= min.y && vertex.pos.x <= max.x &&
        vertex.pos.y <= max.y) {
      points.push_back(vertex.pos);
    }
  }
  return points;
}

HeadlessUi::HeadlessUi(ImVec2 display, float scale) : previous_(ImGui::GetCurrentContext()) {
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = ImVec2(display.x * scale, display.y * scale);
  io.DeltaTime = 1.0f / 60.0f;
  ui::shell::set_point_scale(scale);
  ui::fonts::add_fonts(*io.Fonts, app::app_font_sizes(), scale);
  io.Fonts->Build();
}

HeadlessUi::~HeadlessUi() {
  ImGui::DestroyContext(context_);
  ImGui::SetCurrentContext(previous_);
  ui::shell::set_point_scale(1.0f);
}

const DrawnFrame& HeadlessUi::frame(const std::function<void()>& body) {
  ImGui::SetCurrentContext(context_);
  ImGui::NewFrame();
  body();
  ImGui::Render();
  last_ = read_frame(*ImGui::GetDrawData(), *ImGui::GetIO().Fonts);
  return last_;
}

void HeadlessUi::move_mouse(ImVec2 position) { ImGui::GetIO().AddMousePosEvent(position.x, position.y); }
void HeadlessUi::mouse_button(bool down) { ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, down); }

const DrawnFrame& HeadlessUi::click(ImVec2 position, const std::function<void()>& body) {
  move_mouse(position);
  frame(body);
  mouse_button(true);
  frame(body);
  mouse_button(false);
  return frame(body);
}

const DrawnFrame& HeadlessUi::drag(ImVec2 from, ImVec2 to, const std::function<void()>& body) {
  move_mouse(from);
  frame(body);
  mouse_button(true);
  frame(body);
  move_mouse(to);
  frame(body);
  frame(body);
  mouse_button(false);
  return frame(body);
}

ImVec2 centre_of(const DrawnText& text) { return (text.min + text.max) * 0.5f; }

std::string letters(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

}  // namespace veltrane::testing
