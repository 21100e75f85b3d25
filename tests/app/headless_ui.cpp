/*
 * Drives the toolkit without a window and reads back what each frame drew. HeadlessUi owns its own
 * context with the program's fonts, feeds it mouse events and runs frames. read_frame rebuilds
 * text runs from each frame's draw lists by matching vertex quads against the font atlas's glyph
 * rectangles, and it keeps every vertex for colour searches. DrawnFrame::find works on that
 * result. shown_hover_text and hover_text_faults also read the current context's windows and
 * display size, so they must run while the HeadlessUi context is current.
 */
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

// Looked up by exact float equality, so a quad is recognised only where its UVs equal the atlas
// glyph's exactly.
struct GlyphKey {
  float u0, v0, u1, v1;
  bool operator<(const GlyphKey& o) const { return std::tie(u0, v0, u1, v1) < std::tie(o.u0, o.v0, o.u1, o.v1); }
};
struct GlyphInfo {
  unsigned int codepoint;
  float size;
};

// Only visible glyphs are listed, so a blank glyph never starts a run. Where two fonts have a
// glyph with the same UV rectangle, the font listed later wins.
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
  // Four bytes are enough for any UTF-8 sequence; the zero fill supplies the terminator.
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
      // Vertex i is taken as the top-left corner and vertex i + 2 as the bottom-right, which gives
      // the key into the glyph table.
      const auto found = table.find({v[i].uv.x, v[i].uv.y, v[i + 2].uv.x, v[i + 2].uv.y});
      // The other two corners must carry the mixed UVs of the same rectangle: (u1, v0) at i + 1
      // and (u0, v1) at i + 3.
      const bool glyph = found != table.end() && v[i + 1].uv.x == v[i + 2].uv.x && v[i + 1].uv.y == v[i].uv.y &&
                         v[i + 3].uv.x == v[i].uv.x && v[i + 3].uv.y == v[i + 2].uv.y;
      if (!glyph) continue;
      const ImVec2 min = v[i].pos;
      const ImVec2 max = v[i + 2].pos;
      const float size = found->second.size;
      // Same colour and size, a bottom edge within one font size, and a start no more than 0.3
      // size left of the previous glyph's right edge and less than 1.5 size past it. At 13 px a
      // gap of up to 19.5 px continues the run.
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
      // Together with the loop's ++i this skips the whole four-vertex quad; a non-glyph moves on
      // by only one vertex.
      i += 3;
    }
    // Runs are flushed at the end of each draw list, so a text never spans two lists.
    if (run) frame.texts.push_back(*run);
  }
  return frame;
}

}  // namespace

std::optional<DrawnText> DrawnFrame::find(std::string_view wanted) const {
  const std::string key = letters(wanted);
  for (const DrawnText& text : texts) {
    // An exact match wins over any earlier text that merely contains the wanted letters.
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
    // The 160-byte buffer holds only the fixed-width prefix; the text is appended unbounded.
    std::snprintf(line, sizeof line, "  %08X %4.1fpx (%6.1f,%6.1f)-(%6.1f,%6.1f) ", t.color, t.font_size, t.min.x,
                  t.min.y, t.max.x, t.max.y);
    out += line + t.text + "\n";
  }
  return out;
}

std::vector<ImVec2> DrawnFrame::points_of(app::Color color, ImVec2 min, ImVec2 max) const {
  std::vector<ImVec2> points;
  for (const ImDrawVert& vertex : vertices) {
    // The exact colour test leaves out vertices with any other alpha, such as the fringes of
    // anti-aliased shapes.
    if (vertex.col == color.u32() && vertex.pos.x >= min.x && vertex.pos.y >= min.y && vertex.pos.x <= max.x &&
        vertex.pos.y <= max.y) {
      points.push_back(vertex.pos);
    }
  }
  return points;
}

// The previous context is kept so the destructor can make it current again.
HeadlessUi::HeadlessUi(ImVec2 display, float scale) : previous_(ImGui::GetCurrentContext()) {
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Null file names keep the context from reading or writing layout and log files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The display is in pixels: 520 × 480 points at scale 1.5 gives 780 × 720.
  io.DisplaySize = ImVec2(display.x * scale, display.y * scale);
  // With a fixed step, time-based behaviour is counted in frames: 40 frames are about 0.67 s.
  io.DeltaTime = 1.0f / 60.0f;
  // The point scale is process-wide; the destructor puts it back to 1.
  ui::shell::set_point_scale(scale);
  ui::fonts::add_fonts(*io.Fonts, app::app_font_sizes(), scale);
  // The atlas is built here, before any frame's NewFrame.
  io.Fonts->Build();
}

HeadlessUi::~HeadlessUi() {
  ImGui::DestroyContext(context_);
  ImGui::SetCurrentContext(previous_);
  ui::shell::set_point_scale(1.0f);
}

// The context is made current on every frame, so several HeadlessUi objects can be used in turn.
const DrawnFrame& HeadlessUi::frame(const std::function<void()>& body) {
  ImGui::SetCurrentContext(context_);
  ImGui::NewFrame();
  body();
  ImGui::Render();
  // last_ is overwritten each frame, so the returned reference shows only the latest frame.
  last_ = read_frame(*ImGui::GetDrawData(), *ImGui::GetIO().Fonts);
  return last_;
}

void HeadlessUi::move_mouse(ImVec2 position) { ImGui::GetIO().AddMousePosEvent(position.x, position.y); }
void HeadlessUi::mouse_button(bool down) { ImGui::GetIO().AddMouseButtonEvent(ImGuiMouseButton_Left, down); }

const DrawnFrame& HeadlessUi::click(ImVec2 position, const std::function<void()>& body) {
  // The move gets its own frame, so the item under the pointer is known before the press arrives.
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
  // A second frame at the target lets the dragged window or grip settle before the release.
  frame(body);
  mouse_button(false);
  return frame(body);
}

std::string ShownHoverText::letters() const {
  std::string out;
  for (const DrawnText& line : lines) out += testing::letters(line.text);
  return out;
}

float ShownHoverText::widest() const {
  float widest = 0.0f;
  for (const DrawnText& line : lines) widest = std::max(widest, line.max.x - line.min.x);
  return widest;
}

// The first active, shown tooltip window among the current context's windows is taken.
std::optional<ShownHoverText> shown_hover_text(const DrawnFrame& frame) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  for (const ImGuiWindow* window : g.Windows) {
    if (!(window->Flags & ImGuiWindowFlags_Tooltip) || !window->Active || window->Hidden) continue;
    ShownHoverText shown{window->Pos, window->Pos + window->Size, {}};
    const ImRect rect(shown.min, shown.max);
    // Its lines are the last texts drawn (its window comes after every other); what
    // lies under it was drawn before.
    for (auto text = frame.texts.rbegin(); text != frame.texts.rend(); ++text) {
      // Stops at the first text, counting back from the end, that lies outside the window;
      // anything drawn earlier is not collected, even if it lies inside.
      if (!rect.Contains(ImRect(text->min, text->max))) break;
      shown.lines.push_back(*text);
    }
    std::sort(shown.lines.begin(), shown.lines.end(), [](const auto& a, const auto& b) { return a.min.y < b.min.y; });
    return shown;
  }
  return std::nullopt;
}

std::string hover_text_faults(const DrawnFrame& frame, std::string_view wanted) {
  const auto shown = shown_hover_text(frame);
  if (!shown) return "no hover text shown";
  std::string faults;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float scale = ui::shell::point_scale();
  // At scale 1 in a 300-pixel-wide display the wrap is min(360, 268) = 268.
  const float wrap = std::min(360.0f * scale, display.x - 32.0f * scale);
  char line[200];
  if (shown->letters() != letters(wanted)) faults += "shown \"" + shown->letters() + "\"; ";
  // A line may be up to one pixel wider than the wrap before it counts as a fault.
  if (shown->widest() > wrap + 1.0f) {
    std::snprintf(line, sizeof line, "a line %.1f px wide, wrap %.1f; ", shown->widest(), wrap);
    faults += line;
  }
  if (shown->min.x < -0.5f || shown->min.y < -0.5f || shown->max.x > display.x + 0.5f ||
      shown->max.y > display.y + 0.5f) {
    std::snprintf(line, sizeof line, "window (%.1f,%.1f)-(%.1f,%.1f) outside %.0fx%.0f; ", shown->min.x, shown->min.y,
                  shown->max.x, shown->max.y, display.x, display.y);
    faults += line;
  }
  for (const DrawnText& text : shown->lines) {
    // Unlike the window test above, each line's box must lie inside the display with no half-pixel
    // slack.
    if (text.min.x < 0.0f || text.min.y < 0.0f || text.max.x > display.x || text.max.y > display.y) {
      faults += "a line outside the client area: " + text.text + "; ";
    }
  }
  return faults;
}

ImVec2 centre_of(const DrawnText& text) { return (text.min + text.max) * 0.5f; }

// Only ' ' is removed; other whitespace stays and takes part in comparisons.
std::string letters(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

}  // namespace veltrane::testing
