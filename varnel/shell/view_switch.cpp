// varnel/shell/view_switch.cpp: the view switches and their painting.
#include "varnel/shell/view_switch.h"

#include "ui/context.h"
#include "ui/tooltip.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/shell/shortcuts.h"
#include "varnel/shell/title_bar.h"
#include "varnel/shell/toolbar_icons.h"
#include "varnel/views/events.h"
#include "varnel/views/view.h"

namespace varnel {

namespace {

// Builds both view switches from one table and paints them from the current view. mode_button_make
// looks the view up in mode_buttons, makes its box and, when the box was activated, calls
// view_mode_set. The group's paint looks for the child that reports itself selected and puts the
// pill there, while each button's own paint draws its press fill, focus ring and label or glyph. A
// box paint receiver takes only the box and the painter, so this template binds the view at
// compile time and gives each table row its own function.
template <View_Mode mode>
void segment_paint(ui::Box* button, ui::Painter* painter) {
    mode_segment_paint(button, painter, mode);
}

struct Mode_Button {
    View_Mode mode;
    std::string_view word;  // of the key "mode-%s"
    std::string_view label;
    Shortcut_Id shortcut;   // named in the glyph's tooltip
    bool in_title;          // in "mode-switch"; else in "home-switch"
    ui::Box_Paint paint;
};

// By View_Mode.
constexpr Mode_Button mode_buttons[] = {
    {View_Mode::List, "list", "List", Shortcut_Id::View_List, true, segment_paint<View_Mode::List>},
    {View_Mode::Board, "board", "Kanban", Shortcut_Id::View_Board, true, segment_paint<View_Mode::Board>},
    {View_Mode::Home, "home", "Overview", Shortcut_Id::None, false, segment_paint<View_Mode::Home>},
    {View_Mode::Plan, "plan", "Plan", Shortcut_Id::View_Plan, true, segment_paint<View_Mode::Plan>},
    {View_Mode::Timeline, "timeline", "Timeline", Shortcut_Id::None, false, segment_paint<View_Mode::Timeline>},
};

// mode_button indexes the table by the enum's value, so a row out of place would give a view
// another view's label, key and paint; the assertion below stops the build instead.
constexpr bool mode_buttons_in_order() {
    for (size_t i = 0; i < std::size(mode_buttons); i++)
        if (int64_t(mode_buttons[i].mode) != int64_t(i)) return false;
    return true;
}
static_assert(mode_buttons_in_order(), "mode_buttons must follow View_Mode");

// A value outside the table, such as 7 with its five rows, falls back to row 0, List, so the
// reference always names a real entry.
const Mode_Button& mode_button(View_Mode mode) {
    const int64_t i = int64_t(mode);
    return mode_buttons[i >= 0 && i < int64_t(std::size(mode_buttons)) ? size_t(i) : 0];
}

// Build and paint both ask this, so the width a button gets and what is drawn in it agree. Home
// and Timeline have in_title false and keep their labels at every width.
bool glyph_only(const ui::Context* ctx, const Mode_Button& b) {
    return b.in_title && ui::rect_width(ctx->viewport) < view_labels_min_width;
}

ui::Panel* switch_make(ui::Element* parent, std::string_view key, App_State& app, std::initializer_list<View_Mode> modes) {
    ui::Panel* group = ui::panel_make(parent, key, true, ui::Spacing_Size::None, ui::Spacing_Size::XS);
    for (View_Mode mode : modes) mode_button_make(group, app, mode);
    return group;
}

}  // namespace

ui::Box* mode_button_make(ui::Element* parent, App_State& app, View_Mode mode) {
    ui::Context* ctx = parent->ctx;
    const Mode_Button& entry = mode_button(mode);
    const bool glyph = glyph_only(ctx, entry);
    // The label is measured in its selected form, the form mode_segment_paint draws for the
    // current view, so the button's width does not change when the selection moves.
    const int64_t width = glyph ? mode_icon_width
                                : ui::text_size_styled(ctx, ui::Text_Style::Caption, entry.label, true).width +
                                      2 * ui::theme_padding(ctx->theme, ui::Spacing_Size::LG);
    // Key and name come from different columns: Board has the key "mode-board" but the name
    // "Kanban view".
    const std::string_view key = ui::frame_format(ctx, "mode-%.*s", int(entry.word.size()), entry.word.data());
    const std::string_view name = ui::frame_format(ctx, "%.*s view", int(entry.label.size()), entry.label.data());
    ui::Box* b = ui::button_box_make(parent, key, width, mode_button_height, entry.paint, &app, name);
    b->inspect_props.selected = app.views.view_mode == mode;
    b->inspect_props.has_selected = true;
    if (glyph) {
        // Only title entries can be glyphs, and those three have a shortcut, so Shortcut_Id::None
        // does not get here.
        const std::string shortcut = shortcut_text(entry.shortcut);
        ui::tooltip_overlay(b, ui::frame_format(ctx, "%.*s %s", int(entry.label.size()), entry.label.data(),
                                                shortcut.c_str()));
    }
    if (event_take(b, ui::Frame_Event_Kind::Activated)) view_mode_set(app, mode);
    return b;
}

ui::Panel* build_mode_switch(ui::Element* well, App_State& app) {
    ui::Panel* group = switch_make(well, "mode-switch", app, {View_Mode::List, View_Mode::Board, View_Mode::Plan});
    group->control.paint = mode_switch_paint;
    return group;
}

ui::Panel* build_home_switch(ui::Element* row, App_State& app) {
    ui::Panel* group = switch_make(row, "home-switch", app, {View_Mode::Home, View_Mode::Timeline});
    group->control.paint = home_switch_paint;
    return group;
}

void mode_switch_paint(ui::Element* group, ui::Painter* painter) {
    // Only the first selected child gets the pill. While the current view belongs to the other
    // switch none is selected, and no pill is drawn.
    for (ui::Element* c = group->children.head; c; c = c->node.next) {
        if (!c->control.inspect || !c->control.inspect(c).selected) continue;
        pill_slide_paint(group, painter, c->bounds);
        return;
    }
}

void home_switch_paint(ui::Element* group, ui::Painter* painter) {
    // Painted before the sliding pill, which it would otherwise cover.
    paint_glow_rect(painter, group->bounds, ui::rect_height(group->bounds) / 2, aurora.surface, 6);
    mode_switch_paint(group, painter);
}

void mode_segment_paint(ui::Box* button, ui::Painter* painter, View_Mode mode) {
    // Relies on the user pointer being the App_State that mode_button_make hands to the box.
    const auto& app = *static_cast<const App_State*>(button->user);
    ui::Context* ctx = button->ctx;
    const bool selected = app.views.view_mode == mode;
    const ui::Rect b = button->bounds;
    const int64_t half = ui::rect_height(b) / 2;
    const ui::Element_State* s = button->state;
    // The clamp keeps the alpha within 255; a press_t of 0.5 gives 127.
    if (!selected && s && s->press_t > 0)
        ui::paint_rect(painter, b, ui::color_with_alpha(aurora.hover, uint32_t(255 * std::min(s->press_t, 1.0f))), half);
    if (button->id != 0 && ctx->focused_id == button->id && ctx->focus_from_keyboard) {
        // At the usual height of 24 the ring lies 2 inside with radius 12 - 2 = 10. On the
        // selected button it takes the surface colour, as ink would not show on the ink pill.
        ui::Rect ring = ui::rect_inset(b, 2);
        if (ui::rect_empty(ring)) ring = b;
        ui::paint_rect_outline(painter, ring, 1, selected ? aurora.surface : aurora.ink, std::max<int64_t>(half - 2, 0));
    }
    // Without a parent there is no group to ask where the pill is, so the cover is all or nothing.
    const float cover = button->parent ? pill_cover(button->parent, b, selected) : (selected ? 1.0f : 0.0f);
    const ui::Color color = pill_label_color(button, cover);
    const Mode_Button& entry = mode_button(mode);
    if (glyph_only(ctx, entry)) {
        view_mode_icon_paint(painter, mode, b, color);
        return;
    }
    // Measured with the same `selected` as it is drawn with, to stay centred: 40 wide in a button
    // from 100 to 180, it starts at (100 + 180 - 40) / 2 = 120.
    const int64_t w = ui::text_size_styled(ctx, ui::Text_Style::Caption, entry.label, selected).width;
    ui::paint_text_styled(painter, ctx, ui::Text_Style::Caption, entry.label, (b.l + b.r - w) / 2, (b.t + b.b) / 2, color,
                          selected);
}

}  // namespace varnel
