// varnel/prefs/text_fit.h: what the views show of a text that a file can make as long as it
// likes (its head, at most shown_text_limit bytes), and labels cut to a width - at the end with
// "…" (titles, captions, values) or in the middle (paths, so that the start and the file or
// folder name stay).
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/renderer.h"
#include "ui/theme.h"

namespace ui {
struct Context;
}

namespace varnel {

// The most bytes of one text that a view shows. A task file may hold a title (an area, a tag,
// a branch, a reason) of megabytes, and every text shown is shaped and broken into lines:
// past this a row, a card, the reader or a palette shows the text's head and "…", so that no
// file costs a frame more than this bound does. What is read and written is never cut.
constexpr size_t shown_text_limit = 4096;

// The text when it has at most shown_text_limit bytes; else its head of whole characters
// (base::text_head) with "…" after it; either in the frame element arena.
std::string_view shown_text(ui::Context* ctx, std::string_view text);
// The same as a string, for what is kept beyond the frame.
std::string shown_text_string(std::string_view text);

// The width of one line of text in the face at the theme's font size for `size`.
int64_t text_width(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view text);

// The text when it fits `max_width` in the face at the theme's font size for `size`; else
// its longest prefix of whole characters, trailing white space removed, with "…" after it
// that fits; else "". A single character left is never shown as itself plus "…". New texts
// live in the frame's temporary arena.
std::string_view fit_text(ui::Context* ctx, renderer::Face face, ui::Spacing_Size size, std::string_view text,
                          int64_t max_width);

// One text that fit_text will be asked to cut, in its face, to a width.
struct Fit_Ask {
    renderer::Face face = renderer::Face::Sans;
    std::string_view text;
    int64_t max_width = 0;
};
// Measures ahead, at the theme's font size for `size`, what fit_text measures for each ask:
// the whole texts' widths, then for each text wider than its width the first heads its cut
// tries, shaped on a few threads at once (renderer::text_widths), and the cut kept as fit_text
// keeps it. fit_text then gives what it gives without this, from the kept widths and cuts. A
// frame of many texts met for the first time (a board's cards) otherwise shaped each text and
// its heads one after another on the calling thread.
void fit_texts_ahead(ui::Context* ctx, ui::Spacing_Size size, std::span<const Fit_Ask> asks);

// Which heads of a text, each with "…" after it, are sure to be wider than `max_width`, told
// from the caret stops of the whole text, shaped once: cutting a long text back a character or
// a word at a time then measures only the last few heads instead of every one. A head
// measured alone differs from its place in the whole text only by the shaping at the cut, a
// few pixels, far below the slack allowed. Texts of up to 64 bytes have no stops and
// nothing is passed over, which is cheaper for them, unless the whole is wider than the width
// by more than the slack: then the stops pass over the heads a cut to a half would measure.
// `made`, when given, holds the stops renderer::text_stops gives the text, shaped ahead: they are
// taken instead of shaping the text again.
struct Head_Widths {
    Head_Widths(ui::Context* ctx, renderer::Face face, float px, std::string_view text, int64_t max_width,
                std::vector<renderer::Text_Stop>* made = nullptr);
    // Whether the constructor would shape the text for its stops.
    static bool needs_stops(ui::Context* ctx, renderer::Face face, float px, std::string_view text,
                            int64_t max_width);
    bool surely_wider(size_t head_length) const;

    std::vector<renderer::Text_Stop> stops;
    int64_t max_width = 0, ellipsis_width = 0;
};

// A cut that a kind of cutting found for a text at a face, size and width, kept so that a frame
// at rest measures nothing again: `cut` runs on a miss and its result is kept.
int64_t kept_cut(ui::Context* ctx, renderer::Face face, float px, int64_t max_width, int kind, std::string_view text,
                 const std::function<int64_t()>& cut);

// The text when it fits in the Body style; else the text with characters removed from its
// middle and "…" in their place (the part before it as long as the part after it, or one
// character longer), or "…" alone. Invalid bytes count as one character each.
std::string_view fit_text_middle(ui::Context* ctx, std::string_view text, int64_t max_width);

}  // namespace varnel
