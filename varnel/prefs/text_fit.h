// varnel/prefs/text_fit.h: labels cut to a width - at the end with "…" (titles, captions,
// values) or in the middle (paths, so that the start and the file or folder name stay). Each
// pass removes one character and measures again through the renderer's text-size cache.
#pragma once
#include <cstdint>
#include <string_view>

#include "renderer/renderer.h"
#include "ui/theme.h"

namespace ui {
struct Context;
}

namespace varnel {

// The width of one line of text in the face at the theme's font size for `size`.
int64_t text_width(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view text);

// The text when it fits `max_width` in the face at the theme's font size for `size`; else
// its longest prefix of whole characters, trailing white space removed, with "…" after it
// that fits; else "". A single character left is never shown as itself plus "…". New texts
// live in the frame's temporary arena.
std::string_view fit_text(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view text,
                          int64_t max_width);

// The text when it fits in the Body style; else the text with characters removed from its
// middle and "…" in their place (the part before it as long as the part after it, or one
// character longer), or "…" alone. Invalid bytes count as one character each.
std::string_view fit_text_middle(ui::Context* ctx, std::string_view text, int64_t max_width);

}  // namespace varnel
