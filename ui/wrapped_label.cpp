// ui/wrapped_label.cpp: wrapped labels - the widest hard line as the width, the wrapped
// height for a width, and one text run per line.
#include "ui/wrapped_label.h"

#include <vector>

#include "ui/context.h"
#include "ui/paint.h"

namespace ui {

// Breaks the text at `width` (0: hard breaks only) into the label's lines; returns their
// height. The line breaking fills a vector, which the label copies into the frame arena.
static int64_t measure(Wrapped_Label* w, int64_t width) {
    static thread_local std::vector<Text_Line> scratch;
    const int64_t height = text_lines_measure(w->ctx, w->text, w->style, w->bold, width, &scratch);
    w->lines.count = 0;
    frame_array_reserve(w->ctx, &w->lines, int64_t(scratch.size()));
    for (const Text_Line& line : scratch) frame_array_push(w->ctx, &w->lines, line);
    return height;
}

static int64_t wrapped_width(Element* e) {
    auto* w = static_cast<Wrapped_Label*>(e);
    int64_t widest = 0;
    for (int64_t from = 0; from <= int64_t(w->text.size());) {
        const Hard_Line hard = hard_line_at(w->text, from);
        const std::string_view line = w->text.substr(size_t(from), size_t(hard.end - from));
        widest = std::max(widest, text_size_styled(w->ctx, w->style, line, w->bold).width);
        if (hard.next <= from || hard.end >= int64_t(w->text.size())) break;
        from = hard.next;
    }
    return widest;
}

static int64_t wrapped_height(Element* e) { return measure(static_cast<Wrapped_Label*>(e), 0); }

static int64_t wrapped_height_for_width(Element* e, int64_t width) {
    return measure(static_cast<Wrapped_Label*>(e), width);
}

static void wrapped_layout(Element* e) { measure(static_cast<Wrapped_Label*>(e), rect_width(e->bounds)); }

static void wrapped_paint(Element* e, Painter* painter) {
    auto* w = static_cast<Wrapped_Label*>(e);
    const Theme& t = *painter->theme;
    const bool dim = w->low || element_flag_in_chain(w, Element_Flag::Disabled);
    const int64_t line_height = text_size_styled(w->ctx, w->style, "M", w->bold).line_height;
    const Rect saved = painter->clip;
    painter->clip = rect_intersect(saved, w->clip);
    for (int64_t i = 0; i < w->lines.count; i++) {
        const Text_Line& line = w->lines[i];
        paint_text_styled_top(painter, w->style, w->text.substr(size_t(line.start), size_t(line.end - line.start)),
                              w->bounds.l, w->bounds.t + i * line_height, dim ? t.text_low : t.text_hi, w->bold);
    }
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
