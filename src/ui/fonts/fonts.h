#pragma once
// The typefaces of every window: a proportional one (DejaVu Sans) and a monospace one
// (DejaVu Sans Mono), baked into the toolkit's font atlas at each size a window uses,
// with Basic Latin, Latin-1 and General Punctuation (so "—" and "•" draw).
//
// Sizes are in points. A window's fonts are baked at points × its scale (DPI / 96),
// so text stays sharp at any display scale; the shell rebuilds them on a DPI change.
#include <span>

struct ImFont;
struct ImFontAtlas;

namespace veltrane::ui::fonts {

enum class Face { Proportional, Monospace };

// The toolkit's body text size, and the default font of every window.
inline constexpr float body_size = 13.0f;

// Clears the atlas and adds both faces at every size (the body size always among
// them); the proportional face at the body size is added first, so it is the default.
// The atlas is built later by the renderer (or by the caller, for headless frames).
void add_fonts(ImFontAtlas& atlas, std::span<const float> sizes, float scale);

// The face at the size (points) in the current context's atlas: the baked size
// nearest to it. Null only when add_fonts was never called for that atlas.
ImFont* font(Face face, float size);

// The scale the current context's atlas was baked at (1 before add_fonts).
float baked_scale();

}  // namespace veltrane::ui::fonts
