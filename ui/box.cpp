// ui/box.cpp: boxes - measured from their preferred size or their first child, painted by
// the application's procedure.
#include "ui/box.h"

#include "ui/context.h"

namespace ui {

// Sizes a box axis by axis from its preferred size, falling back to the first child where that is
// 0 or less; further children do not count. Painting and inspection use the procedure and
// properties stored on the box, and the button form is an ordinary box given other receivers and
// properties afterwards.
static int64_t box_width(Element* e) {
    auto* b = static_cast<Box*>(e);
    if (b->preferred.w > 0) return b->preferred.w;
    return b->children.head ? element_width(b->children.head) : 0;
}

static int64_t box_height(Element* e) {
    auto* b = static_cast<Box*>(e);
    if (b->preferred.h > 0) return b->preferred.h;
    Element* c = b->children.head;
    if (!c) return 0;
    // The child's height can depend on its width, so the width is settled first: a preferred 200
    // measures the child at 200, otherwise its own width is used.
    const int64_t w = b->preferred.w > 0 ? b->preferred.w : element_width(c);
    return element_height_for_width(c, std::max<int64_t>(w, 0));
}

static int64_t box_height_for_width(Element* e, int64_t width) {
    auto* b = static_cast<Box*>(e);
    if (b->preferred.h > 0) return b->preferred.h;
    Element* c = b->children.head;
    return c ? element_height_for_width(c, std::max<int64_t>(width, 0)) : 0;
}

static void box_paint(Element* e, Painter* painter) {
    auto* b = static_cast<Box*>(e);
    if (b->paint_proc) b->paint_proc(b, painter);
}

static Inspect_Properties box_inspect(Element* e) { return static_cast<Box*>(e)->inspect_props; }

static const Element_Type box_type{
    "Box", false,
    Control_Receiver{.get_width = box_width, .get_height = box_height, .paint = box_paint, .inspect = box_inspect},
    {}};

Box* box_make(Element* parent, std::string_view key, int64_t width, int64_t height, Element_Flags flags,
              Box_Paint paint_proc, void* user) {
    auto* b = element_make_in_scope<Box>(parent->ctx, parent, key, flags, box_type);
    b->preferred = {width, height};
    b->paint_proc = paint_proc;
    b->user = user;
    // Only a box with neither size given follows the offered width. One made 100 by 0 keeps
    // measuring its child at 100 through box_height.
    if (width <= 0 && height <= 0) b->control.get_height_for_width = box_height_for_width;
    return b;
}

Box* button_box_make(Element* parent, std::string_view key, int64_t width, int64_t height, Box_Paint paint_proc,
                     void* user, std::string_view name) {
    Box* b = box_make(parent, key, width, height, {Element_Flag::Tab_Stop}, paint_proc, user);
    button_receivers_set(b);
    b->inspect_props.role = "button";
    b->inspect_props.name = name;
    b->inspect_props.activatable = true;
    return b;
}

}  // namespace ui
