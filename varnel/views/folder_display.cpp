// varnel/views/folder_display.cpp: the path label.
#include "varnel/views/folder_display.h"

#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/prefs/text_fit.h"

namespace varnel {

// Builds and paints a one-line path label that is cut in the middle when too long. The builder
// measures the text and stores the whole path as the box's inspect name, and the paint procedure
// reads it back from there, so changing that name changes what is drawn.
ui::Box* folder_path_make(ui::Element* parent, std::string_view key, std::string_view text) {
    const ui::Text_Extent size = ui::text_size_styled(parent->ctx, ui::Text_Style::Body, text);
    ui::Box* box = ui::box_make(parent, key, std::min(size.width, folder_path_width_max), size.line_height,
                                {ui::Element_Flag::H_Fill, ui::Element_Flag::V_Fill}, folder_path_paint);
    box->inspect_props.role = "text";
    box->inspect_props.name = text;
    return box;
}

void folder_path_paint(ui::Box* box, ui::Painter* painter) {
    const std::string_view text = box->inspect_props.name;
    const ui::Rect b = box->bounds;
    const ui::Rect clip = ui::rect_intersect(b, painter->clip);
    if (ui::rect_empty(clip)) return;
    // Fitted to the actual width at each paint, so a resized label is cut afresh from the whole
    // path.
    const std::string_view shown = fit_text_middle(box->ctx, text, ui::rect_width(b));
    const ui::Rect incoming = painter->clip;
    painter->clip = clip;
    ui::paint_text_styled(painter, box->ctx, ui::Text_Style::Body, shown, b.l, b.t + ui::rect_height(b) / 2,
                          painter->theme->text_low);
    painter->clip = incoming;
}

}  // namespace varnel
