// ui/tab.cpp: tab groups and their tabs - measure, the fill with the selection bar, the
// focus ring and the label.
#include "ui/tab.h"

#include "ui/context.h"
#include "ui/paint.h"
#include "ui/panic.h"

namespace ui {

// Builds a row of tabs on the shared choice group and paints each tab. tab_group_make ties the
// group to an integer the application owns, and tab_group_option_make adds a tab that points to
// its group and to the same integer. Clicks, Space and Enter on a tab go through choice_choose,
// and the group's own keys through choice_group_key. Painting and inspection ask the choice code
// whether a tab is selected, so a tab keeps no copy of that state. The group has to exist before
// its tabs.
constexpr int64_t tab_bar_height = 3;  // the selected tab's accent bar

static bool tab_group_key(Element* e, Key key) {
    return choice_group_key(static_cast<Tab_Group*>(e), key, false, true);
}

static Inspect_Properties tab_group_inspect(Element*) {
    Inspect_Properties p;
    p.role = "tablist";
    return p;
}

static const Element_Type tab_group_type{"Tab_Group", false,
                                         Control_Receiver{.get_width = panel_width,
                                                          .get_height = panel_height,
                                                          .get_height_for_width = panel_height_for_width,
                                                          .layout = panel_layout,
                                                          .paint_post = choice_group_paint_post,
                                                          .inspect = tab_group_inspect},
                                         Input_Receiver{.key_down = tab_group_key}};

Tab_Group* tab_group_make(Element* parent, int64_t* value) {
    if (!value) panic("tab group requires an app-owned value");
    // Tab_Stop sits on the group and the tabs are made without flags, so focus traversal stops
    // once for the whole row.
    auto* g = element_make_in_scope<Tab_Group>(parent->ctx, parent, "tabs", {Element_Flag::Tab_Stop}, tab_group_type);
    g->horizontal = true;
    g->gap = Spacing_Size::XS;
    g->padding = Spacing_Size::None;
    g->value = value;
    frame_array_reserve(g->ctx, &g->options, 4);
    return g;
}

// Returns true whatever choice_choose did, so a click on the tab already chosen counts as handled
// too.
static bool tab_choose(Element* e) {
    auto* t = static_cast<Tab*>(e);
    choice_choose(t->tab_group, t, true);
    return true;
}

static bool tab_key(Element* e, Key key) {
    if (key != Key::Space && key != Key::Enter) return false;
    return tab_choose(e);
}

// Measured with the same style and flag as the label in tab_paint; if the two differed, the label
// would no longer fit its padding.
static int64_t tab_width(Element* e) {
    return text_size_styled(e->ctx, Text_Style::Body, static_cast<Tab*>(e)->label, true).width +
           2 * theme_padding(e->ctx->theme, Spacing_Size::LG);
}

// Measures a fixed sample instead of the label, so tabs have equal heights even when one label is
// empty.
static int64_t tab_height(Element* e) {
    return text_size_styled(e->ctx, Text_Style::Body, "Tab", true).line_height +
           2 * theme_padding(e->ctx->theme, Spacing_Size::MD);
}

static void tab_paint(Element* e, Painter* painter) {
    auto* tab = static_cast<Tab*>(e);
    const Theme& t = *painter->theme;
    const Rect b = tab->bounds;
    const bool selected = choice_option_selected(tab);
    const float h = tab->state ? std::clamp(tab->state->hover_t, 0.0f, 1.0f) : 0.0f;
    const int64_t radius = theme_radius(t, Spacing_Size::SM);
    paint_rect(painter, b, color_blend(selected ? t.bg_ui : t.bg_app, t.bg_hover, h), radius);
    // Painted after the fill, over its lowest 3 pixels: a tab from y 10 to 40 gets its bar from 37
    // to 40.
    if (selected && rect_width(b) > 0)
        paint_rect(painter, {b.l, b.r, b.b - tab_bar_height, b.b}, t.accent_solid);
    if (choice_option_shows_focus(tab, tab->tab_group)) {
        const Rect ring = rect_inset(b, 2);
        // The ring lies 2 pixels further in, so its radius is 2 smaller to follow the tab's
        // corner, but not below zero.
        if (!rect_empty(ring)) paint_rect_outline(painter, ring, 2, t.focus_ring, std::max<int64_t>(radius - 2, 0));
    }
    if (!tab->label.empty()) {
        const Text_Extent size = text_size_styled(tab->ctx, Text_Style::Body, tab->label, true);
        paint_text_styled_top(painter, Text_Style::Body, tab->label, b.l + (rect_width(b) - size.width) / 2,
                              b.t + (rect_height(b) - size.line_height) / 2, selected ? t.text_hi : t.text_low, true);
    }
}

static Inspect_Properties tab_inspect(Element* e) {
    auto* tab = static_cast<Tab*>(e);
    Inspect_Properties p;
    p.role = "tab";
    p.name = tab->label;
    p.selected = choice_option_selected(tab);
    p.has_selected = true;
    p.activatable = true;
    return p;
}

static const Element_Type tab_type{
    "Tab", false,
    Control_Receiver{.get_width = tab_width,
                     .get_height = tab_height,
                     .paint = tab_paint,
                     .get_cursor = cursor_hand,
                     .inspect = tab_inspect},
    Input_Receiver{.mouse_down = input_accept_left, .clicked = tab_choose, .key_down = tab_key}};

Tab* tab_group_option_make(Tab_Group* group, std::string_view key, std::string_view label, int64_t option) {
    if (key.empty()) panic("tab group option key must be non-empty");
    auto* tab = element_make_in_scope<Tab>(group->ctx, group, element_unique_key(group, key), {}, tab_type);
    tab->label = label;
    tab->value = group->value;
    tab->option = option;
    tab->tab_group = group;
    choice_group_add(group, tab, "duplicate tab group option");
    return tab;
}

// The count is read before the new tab joins, so the first tab stands for 0 and the second for 1.
// Mixing with explicit numbers can collide: after a single tab numbered 1, the next one without a
// number is also 1 and stops the program.
Tab* tab_group_option_make(Tab_Group* group, std::string_view key, std::string_view label) {
    return tab_group_option_make(group, key, label, group->options.count);
}

}  // namespace ui
