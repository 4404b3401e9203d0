// ui/label.cpp: one-line labels - measure and paint.
#include "ui/label.h"

#include "ui/context.h"
#include "ui/paint.h"

namespace ui {

// Sizes and paints a one-line label, with the same text measurement behind its width, its height
// and its vertical centring, so that the three agree. label_type carries the receivers, and
// label_make fills in the fields they read.
static int64_t label_width(Element* e) {
    auto* l = static_cast<Label*>(e);
    return text_size_styled(l->ctx, l->style, l->text, l->bold).width;
}

static int64_t label_height(Element* e) {
    auto* l = static_cast<Label*>(e);
    return text_size_styled(l->ctx, l->style, l->text, l->bold).line_height;
}

static void label_paint(Element* e, Painter* painter) {
    auto* l = static_cast<Label*>(e);
    const Theme& t = *painter->theme;
    const bool dim = l->low || element_flag_in_chain(l, Element_Flag::Disabled);
    const int64_t line = text_size_styled(l->ctx, l->style, l->text, l->bold).line_height;
    // Centres the line: in bounds 40 high, a 20-pixel line starts 10 below the top. A line taller
    // than the bounds gives a negative offset and sticks out on both sides.
    const int64_t top = l->bounds.t + (rect_height(l->bounds) - line) / 2;
    paint_text_styled_top(painter, l->style, l->text, l->bounds.l, top, dim ? t.text_low : t.text_hi, l->bold);
}

static Inspect_Properties label_inspect(Element* e) {
    Inspect_Properties p;
    p.role = "text";
    p.name = static_cast<Label*>(e)->text;
    return p;
}

static const Element_Type label_type{
    "Label", true,
    Control_Receiver{.get_width = label_width, .get_height = label_height, .paint = label_paint, .inspect = label_inspect},
    {}};

Label* label_make(Element* parent, std::string_view key, std::string_view text, Text_Style style, bool bold, bool low) {
    auto* l = element_make_in_scope<Label>(parent->ctx, parent, key, {}, label_type);
    // The characters must outlive every later measure, paint and inspect of this element, which
    // read them through the view.
    l->text = text;
    l->style = style;
    l->bold = bold;
    l->low = low;
    return l;
}

}  // namespace ui
