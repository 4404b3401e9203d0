// tests/ui/demo_tree.cpp: the demonstration tree.
#include "demo_tree.h"

#include "ui/box.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/label.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/scroll.h"

namespace ui_test {

using namespace ui;

// Builds a small sample page that tests can lay out, draw and scroll. build_demo makes parents
// before their children, starting at the context's root, and hands row_paint and card_paint to the
// boxes that draw themselves. A row's index travels inside its user pointer, so row_paint can work
// out the stripe and dot colours without storage that would have to outlive the build. The dialog
// comes last and is left out when the options say so.
static void row_paint(Box* row, Painter* painter) {
    const Theme& t = *painter->theme;
    const int64_t index = int64_t(reinterpret_cast<intptr_t>(row->user));
    // Row 0 takes bg_app, row 1 bg_subtle, and so on in turn; the hover colour is blended over
    // that, provided the row has state.
    Color fill = index % 2 ? t.bg_subtle : t.bg_app;
    if (row->state) fill = color_blend(fill, t.bg_hover, row->state->hover_t);
    paint_rect(painter, rect_inset(row->bounds, 1), fill, theme_radius(t, Spacing_Size::SM));
    // Rect takes left, right, top, bottom, so this is an 8 by 8 square. In a row 36 high it leaves
    // 14 above and 14 below, and the radius of 4 makes it round.
    const Rect dot{row->bounds.l + 10, row->bounds.l + 18, row->bounds.t + 14, row->bounds.t + 22};
    const Color tones[] = {0xFF7BBEDC, 0xFF8BCA9E, 0xFFE2AA73, 0xFFBEA5E8, 0xFFCD5C65};
    paint_rect(painter, dot, tones[index % 5], 4);
}

static void card_paint(Box* card, Painter* painter) {
    paint_rect_outline(painter, card->bounds, 1, painter->theme->border_ui, theme_radius(*painter->theme, Spacing_Size::LG));
}

Element* build_demo(Context* ctx, const Demo_Options& options) {
    Panel* page = panel_make(ctx->root, "page", false, Spacing_Size::MD, Spacing_Size::LG);
    page->flags.add(Element_Flag::V_Fill);

    Panel* header = panel_make(page, "header", true, Spacing_Size::MD);
    label_make(header, "title", "Toolkit core", Text_Style::Title, false, false);
    Panel* sub = panel_make(header, "sub", false, Spacing_Size::XS, Spacing_Size::SM);
    label_make(sub, "caption", frame_format(ctx, "%lld rows in a scroll view", (long long)options.rows),
               Text_Style::Caption, false, true);
    label_make(sub, "hint", "Tab moves the focus", Text_Style::Caption, false, true);

    Panel* buttons = panel_make(page, "buttons", true, Spacing_Size::SM);
    button_make(buttons, "default", "Default", Button_Variant::Default);
    button_make(buttons, "primary", "Primary", Button_Variant::Primary);
    button_make(buttons, "ghost", "Ghost", Button_Variant::Ghost);
    button_make(buttons, "danger", "Danger", Button_Variant::Danger);
    button_make(buttons, "off", "Disabled", Button_Variant::Primary)->flags.add(Element_Flag::Disabled);

    Scroll_View* list = scroll_view_make(page, "list", {Scroll_Axis::Vertical}, Scroll_Bar_Policy::Reserved, 100000);
    list->flags.add(Element_Flag::V_Fill).add(Element_Flag::H_Fill);
    list->copy_scroll = true;
    Panel* rows = panel_make(list, "rows", false, Spacing_Size::None);
    for (int64_t i = 0; i < options.rows; i++) {
        // The index in the key keeps the ids of the rows apart; a repeated key under one parent
        // would stop the build.
        Box* row = box_make(rows, frame_format(ctx, "row-%lld", (long long)i), 0, 36, {Element_Flag::H_Fill},
                            row_paint, reinterpret_cast<void*>(intptr_t(i)));
        row->input.mouse_down = input_accept_left;
        // An empty key gives the line no id of its own, so the labels inside derive theirs from
        // the row.
        Panel* line = panel_make(row, "", true, Spacing_Size::MD, Spacing_Size::SM);
        line->control.find_by_point = [](Element*, int64_t, int64_t) -> Element* { return nullptr; };  // the row takes the pointer
        box_make(line, "", 14, 16);  // room for the dot
        label_make(line, "name", frame_format(ctx, "Task %04lld", (long long)(i + 1)), Text_Style::Body, true, false);
        // i % 3 is 0 for rows 0, 3 and 6, so every third row reads "in-progress".
        label_make(line, "status", i % 3 ? "ready" : "in-progress", Text_Style::Body, false, true);
    }

    if (options.dialog) {
        Dialog_Result d = dialog_make(ctx, "confirm", true, Dialog_Style::Centered, {360, 150}, {false, true, true});
        // The result can come without a dialog, and then there is nothing to hang the card on.
        if (d.dialog) {
            Box* card = box_make(d.dialog, "card", 0, 0, {}, card_paint);
            Panel* body = panel_make(card, "body", false, Spacing_Size::MD, Spacing_Size::XL);
            label_make(body, "heading", "Archive 3 closed tasks?", Text_Style::Heading, false, false);
            label_make(body, "text", "They move into the archive folder.", Text_Style::Body, false, true);
            Panel* actions = panel_make(body, "actions", true, Spacing_Size::SM);
            button_make(actions, "archive", "Archive", Button_Variant::Primary);
            button_make(actions, "cancel", "Cancel", Button_Variant::Ghost);
        }
    }
    return list;
}

}  // namespace ui_test
