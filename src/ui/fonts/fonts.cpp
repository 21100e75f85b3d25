#include "ui/fonts/fonts.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace veltrane::ui::fonts {
namespace data {
extern const unsigned char dejavu_sans[];
extern const std::size_t dejavu_sans_size;
extern const unsigned char dejavu_sans_mono[];
extern const std::size_t dejavu_sans_mono_size;
}  // namespace data

namespace {

// Basic Latin and Latin-1, General Punctuation; zero-terminated, as the toolkit wants.
constexpr ImWchar glyph_ranges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0};

struct Baked {
  Face face;
  float size;  // points
  ImFont* font;
};

struct AtlasFonts {
  float scale = 1.0f;
  std::vector<Baked> fonts;
};

// Keyed by atlas: each window (and each headless test context) has its own. Touched
// only from the window's thread.
std::map<const ImFontAtlas*, AtlasFonts>& registry() {
  static auto* fonts = new std::map<const ImFontAtlas*, AtlasFonts>();
  return *fonts;
}

ImFont* add(ImFontAtlas& atlas, Face face, float pixels) {
  ImFontConfig config;
  // The bytes are the program's own constants: the atlas must neither free nor copy them.
  config.FontDataOwnedByAtlas = false;
  config.OversampleH = 2;
  config.OversampleV = 1;
  const bool mono = face == Face::Monospace;
  auto* bytes = const_cast<unsigned char*>(mono ? data::dejavu_sans_mono : data::dejavu_sans);
  const auto size = static_cast<int>(mono ? data::dejavu_sans_mono_size : data::dejavu_sans_size);
  return atlas.AddFontFromMemoryTTF(bytes, size, pixels, &config, glyph_ranges);
}

}  // namespace

void add_fonts(ImFontAtlas& atlas, std::span<const float> sizes, float scale) {
  std::vector<float> wanted(sizes.begin(), sizes.end());
  wanted.push_back(body_size);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  // The body size first: the atlas's first font is every window's default.
  std::stable_partition(wanted.begin(), wanted.end(), [](float size) { return size == body_size; });

  atlas.Clear();
  AtlasFonts baked{.scale = scale, .fonts = {}};
  for (const float size : wanted) {
    for (const Face face : {Face::Proportional, Face::Monospace}) {
      baked.fonts.push_back({face, size, add(atlas, face, std::round(size * scale))});
    }
  }
  registry()[&atlas] = std::move(baked);
}

ImFont* font(Face face, float size) {
  const auto found = registry().find(ImGui::GetIO().Fonts);
  if (found == registry().end()) return nullptr;
  ImFont* best = nullptr;
  float best_distance = 0.0f;
  for (const Baked& baked : found->second.fonts) {
    if (baked.face != face) continue;
    const float distance = std::fabs(baked.size - size);
    if (!best || distance < best_distance) {
      best = baked.font;
      best_distance = distance;
    }
  }
  return best;
}

float baked_scale() {
  const auto found = registry().find(ImGui::GetIO().Fonts);
  return found == registry().end() ? 1.0f : found->second.scale;
}

}  // namespace veltrane::ui::fonts
