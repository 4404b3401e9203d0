// ui/wrapped_label.cpp: wrapped labels - the widest hard line as the width, the wrapped
// height for a width, and one text run per line.
#include "ui/wrapped_label.h"

#include <unordered_map>
#include <vector>

#include "ui/context.h"
#include "ui/paint.h"

namespace ui {

// The line breaks of lasting texts, by text, font and width. A long text measured several
// times a frame (by its panel, its scroll view and its own layout) is broken once.
struct Kept_Key {
    const Context* ctx = nullptr;
    // Compared by address and length, not by content: a text changed in place would still find its
    // old line breaks.
    const char* text = nullptr;
    size_t size = 0;
    Text_Style style = Text_Style::Body;
    bool bold = false;
    int64_t width = 0;
    // Part of the key so that a theme with another size for the style does not reuse these breaks.
    float font_size = 0;
    bool operator==(const Kept_Key&) const = default;
};
struct Kept_Key_Hash {
    // Only spreads the keys; equality decides. Sizes 13.1 and 13.2 both give 52 here and still get
    // separate entries.
    size_t operator()(const Kept_Key& k) const {
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.text)) * 0x9e3779b97f4a7c15ull;
        h ^= uint64_t(k.size) + (uint64_t(k.width) << 20) + (uint64_t(k.style) << 8) + uint64_t(k.bold);
        h ^= uint64_t(k.font_size * 4) << 40;
        h ^= uint64_t(reinterpret_cast<uintptr_t>(k.ctx));
        return size_t(h);
    }
};
struct Kept_Lines {
    std::vector<Text_Line> lines;
    int64_t height = 0;
};
constexpr size_t kept_lines_max = 256;

// Breaks the text at `width` (0: hard breaks only) into the label's lines; returns their
// height. The line breaking fills a vector, which the label copies into the frame arena.
static int64_t measure(Wrapped_Label* w, int64_t width) {
    // One scratch vector and one table per thread, so neither needs a lock.
    static thread_local std::vector<Text_Line> scratch;
    static thread_local std::unordered_map<Kept_Key, Kept_Lines, Kept_Key_Hash> kept;
    const std::vector<Text_Line>* lines = &scratch;
    int64_t height = 0;
    if (w->lasting_text) {
        const Kept_Key key{w->ctx, w->text.data(), w->text.size(), w->style, w->bold, width,
                           style_size(w->ctx->theme, w->style)};
        auto found = kept.find(key);
        if (found == kept.end()) {
            // A full table is emptied as a whole, before the new entry goes in, so the entry used
            // below is not dropped.
            if (kept.size() >= kept_lines_max) kept.clear();
            Kept_Lines entry;
            entry.height = text_lines_measure(w->ctx, w->text, w->style, w->bold, width, &entry.lines);
            found = kept.emplace(key, std::move(entry)).first;
        }
        lines = &found->second.lines;
        height = found->second.height;
    } else {
        height = text_lines_measure(w->ctx, w->text, w->style, w->bold, width, &scratch);
    }
    // Each measure replaces the lines of the one before, whatever width that one had.
    w->lines.count = 0;
    frame_array_reserve(w->ctx, &w->lines, int64_t(lines->size()));
    for (const Text_Line& line : *lines) frame_array_push(w->ctx, &w->lines, line);
    return height;
}

static int64_t wrapped_width(Element* e) {
    auto* w = static_cast<Wrapped_Label*>(e);
    int64_t widest = 0;
    // The "<=" lets an empty text, or the empty line after a final break, through once.
    for (int64_t from = 0; from <= int64_t(w->text.size());) {
        const Hard_Line hard = hard_line_at(w->text, from);
        const std::string_view line = w->text.substr(size_t(from), size_t(hard.end - from));
        widest = std::max(widest, text_size_styled(w->ctx, w->style, line, w->bold).width);
        // Stops after the last line, and also if the position would not advance, which would loop
        // for ever.
        if (hard.next <= from || hard.end >= int64_t(w->text.size())) break;
        from = hard.next;
    }
    return widest;
}

// With no width given, the height counts hard breaks only.
static int64_t wrapped_height(Element* e) { return measure(static_cast<Wrapped_Label*>(e), 0); }

static int64_t wrapped_height_for_width(Element* e, int64_t width) {
    return measure(static_cast<Wrapped_Label*>(e), width);
}

// Measured again because earlier height queries may have left lines for another width; painting
// needs those of the final bounds.
static void wrapped_layout(Element* e) { measure(static_cast<Wrapped_Label*>(e), rect_width(e->bounds)); }

static void wrapped_paint(Element* e, Painter* painter) {
    auto* w = static_cast<Wrapped_Label*>(e);
    const Theme& t = *painter->theme;
    const bool dim = w->low || element_flag_in_chain(w, Element_Flag::Disabled);
    // One height for all lines, which lets the visible range be computed by division.
    const int64_t line_height = text_size_styled(w->ctx, w->style, "M", w->bold).line_height;
    const Rect saved = painter->clip;
    painter->clip = rect_intersect(saved, w->clip);
    // Only the lines inside the clip: a long text in a scroll view shows a few of many.
    const Rect visible = painter->clip;
    // An empty clip leaves the range empty. A line height of 0 skips the division below and keeps
    // every line.
    int64_t first = 0, last = rect_empty(visible) ? 0 : w->lines.count;
    if (line_height > 0 && last > 0) {
        const int64_t top = w->bounds.t;
        first = std::clamp<int64_t>((visible.t - top) / line_height - 1, 0, w->lines.count);
        last = std::clamp<int64_t>((visible.b - top) / line_height + 2, first, w->lines.count);
    }
    for (int64_t i = first; i < last; i++) {
        const Text_Line& line = w->lines[i];
        // Lines are offsets into the text, so the caller's text must still be alive and unchanged
        // here.
        paint_text_styled_top(painter, w->style, w->text.substr(size_t(line.start), size_t(line.end - line.start)),
                              w->bounds.l, w->bounds.t + i * line_height, dim ? t.text_low : t.text_hi, w->bold);
    }
    // Puts back the clip that was narrowed above, for whatever is painted next.
    painter->clip = saved;
}

static Inspect_Properties wrapped_inspect(Element* e) {
    Inspect_Properties p;
    p.role = "text";
    p.name = static_cast<Wrapped_Label*>(e)->text;
    return p;
}

static const Element_Type wrapped_label_type{"Wrapped_Label", false,
                                             Control_Receiver{.get_width = wrapped_width,
                                                              .get_height = wrapped_height,
                                                              .get_height_for_width = wrapped_height_for_width,
                                                              .layout = wrapped_layout,
                                                              .paint = wrapped_paint,
                                                              .inspect = wrapped_inspect},
                                             {}};

// Does not set lasting_text: a caller that wants its breaks kept sets it on the returned label
// before the first measure.
Wrapped_Label* wrapped_label_make(Element* parent, std::string_view key, std::string_view text, Text_Style style,
                                  bool bold, bool low) {
    auto* w = element_make_in_scope<Wrapped_Label>(parent->ctx, parent, key, {}, wrapped_label_type);
    w->text = text;
    w->style = style;
    w->bold = bold;
    w->low = low;
    frame_array_reserve(w->ctx, &w->lines, 8);
    return w;
}

}  // namespace ui
