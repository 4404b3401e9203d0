// menu_bar/menu_bar.cpp: the menu bar's build (groups and letters, Alt in the frame's input,
// the bar, its titles and window buttons, the key bindings, the open popup, the focus watch)
// and its element procedures.
#include "menu_bar/menu_bar.h"

#include <algorithm>

#include "base/utf8.h"
#include "ui/context.h"
#include "ui/context_menu.h"
#include "ui/menu.h"
#include "ui/menu_item.h"
#include "ui/overlay.h"
#include "ui/paint.h"
#include "ui/scroll.h"
#include "ui/shortcut.h"
#include "ui/window_buttons.h"

namespace menu_bar {

namespace {

using ui::Spacing_Size;

// Builds a menu bar anew for each frame from a flat list of rows and reports the chosen row's
// command. What lasts between builds lies in State: the open and highlighted menus as 1-based
// numbers with 0 for none, and flags for focus and Alt. Handlers for mouse, keys and shortcuts
// mostly just change State and call poke, and the following build draws the result. Within a build
// the order matters: the focus to return to is saved, Alt is followed, the bar and then the popup
// are made, and last the focus is checked.
int64_t pad(const ui::Theme& t, Spacing_Size s) { return ui::theme_padding(t, s); }

// The letter keys lie together in ui::Key, the editing letters first: A..W is every letter.
bool key_is_letter(ui::Key key) { return key >= ui::Key::A && key <= ui::Key::W; }

// Closes the bar; the focus goes back to where it was unless the window lost it.
void close(ui::Context* ctx, State* s, bool focus_return) {
    s->revealed = false;
    s->open = 0;
    s->active = 0;
    s->keyboard = false;
    s->take_focus = false;
    s->focus_first = false;
    // focus_return was saved by build while the bar was idle, so it names the element focused
    // before the bar came into use.
    if (focus_return) ctx->focused_id = s->focus_return;
    // Events emitted while building are dropped at the end of the build, so a close decided
    // by the build itself asks for another frame as well.
    if (ctx->building) ctx->frame_requested = true;
    poke(ctx);
}

// What Alt released alone does: closes a bar in use, else highlights the first title.
void alt_tap(ui::Context* ctx, State* s) {
    if (s->open >= 1 || s->active >= 1) {
        close(ctx, s, true);
        return;
    }
    // With another overlay up, a tap of Alt leaves the bar alone.
    if (ctx->overlay_was_open) return;
    // Only a hidden bar needs revealing; for one that is shown anyway the flag stays false.
    s->revealed = s->hidden;
    s->active = 1;
    s->keyboard = true;
    // The titles of this build are not made yet, so build moves the focus once bar_make has run.
    s->take_focus = true;
}

// Finds a lone tap of Alt in the frame's input, taken in order. Alt going down by itself arms the
// tap, other keys, the pointer, the wheel or text disarm it, and the release acts if it is still
// armed. Both key events and modifier changes are followed, as either may report the tap.
void alt_follow(ui::Context* ctx, State* s) {
    using K = ui::Input_Event_Kind;
    for (const ui::Input_Event& e : ctx->input) {
        switch (e.kind) {
            case K::Key_Down:
                // A repeat changes nothing, so holding Alt cannot arm again a tap that something
                // else has disarmed.
                if (e.key != ui::Key::Alt) s->alt_armed = false;
                else if (!e.repeat) s->alt_armed = e.modifiers.without(ui::Modifier::Alt).empty();
                break;
            case K::Key_Up:
                if (e.key == ui::Key::Alt && s->alt_armed && !s->paused) alt_tap(ctx, s);
                // Disarming here also keeps a modifier change reported after the same release from
                // acting a second time.
                s->alt_armed = false;
                break;
            case K::Modifiers_Changed: {
                const bool alt = e.modifiers.has(ui::Modifier::Alt);
                const bool others = !e.modifiers.without(ui::Modifier::Alt).empty();
                // Alt has just gone down: the tap is armed unless another modifier is already
                // held.
                if (alt && !s->alt_down) {
                    s->alt_armed = !others;
                } else if (alt) {
                    if (others) s->alt_armed = false;
                } else if (s->alt_down) {
                    // Alt was down and now is not: this is the release, and it counts only if
                    // nothing came between.
                    if (s->alt_armed && !s->paused) alt_tap(ctx, s);
                    s->alt_armed = false;
                } else if (others) {
                    s->alt_armed = false;
                }
                s->alt_down = alt;
                break;
            }
            case K::Focus_Lost:
                s->alt_armed = false;
                // The release may never reach this window, so Alt is taken as up; otherwise the
                // next press would not look like a new one.
                s->alt_down = false;
                // The focus is not handed back here, since the window itself has lost it.
                if (s->open >= 1 || s->active >= 1) close(ctx, s, false);
                break;
            case K::Pointer_Down:
            case K::Wheel:
            case K::Text_Input:
            case K::Composition:
                s->alt_armed = false;
                break;
            default:
                break;
        }
    }
}

// ---- Alt+letter ----

struct Letter_Target {
    State* state = nullptr;
    // The menu's 1-based number, as in State::open.
    int64_t number = 0;
};

// Opens the target's menu from Alt+letter. It works on a hidden bar too, since build binds the
// letters before it decides whether to draw the bar.
bool letter_open(ui::Context* ctx, ui::Element*, void* user) {
    auto* target = static_cast<Letter_Target*>(user);
    State* s = target->state;
    s->revealed = s->hidden;
    s->open = s->active = target->number;
    s->keyboard = true;
    // popup_build gives the focus to the first row when it makes the popup.
    s->focus_first = true;
    poke(ctx);
    return true;
}

// True when the context's own shortcuts use exactly Alt with this key; letters_bind then leaves
// the letter to them. A chord with further modifiers, such as Ctrl+Alt, does not count.
bool context_has_alt_binding(const ui::Context* ctx, ui::Key key) {
    for (const ui::Shortcut_Binding& b : ctx->shortcuts)
        if (b.chord.key == key && b.chord.modifiers == ui::Modifiers{ui::Modifier::Alt}) return true;
    return false;
}

// Binds Alt+letter for the menus that have a letter. Build calls it for the root, and popup_build
// for the open popup. While the bar is paused nothing is bound.
void letters_bind(ui::Context* ctx, ui::Element* e, State* s, const ui::Frame_Array<Group>& groups) {
    if (s->paused) return;
    for (int64_t i = 0; i < groups.count; i++) {
        const Group& g = groups[i];
        if (g.letter < 0 || context_has_alt_binding(ctx, g.letter_key)) continue;
        // The binding keeps this pointer and uses it after the function has returned, so the
        // target cannot be a local.
        auto* target = static_cast<Letter_Target*>(ui::element_alloc(ctx, sizeof(Letter_Target), alignof(Letter_Target), "letter"));
        *target = {s, i + 1};
        ui::element_bind_shortcut(e, g.letter_key, {ui::Modifier::Alt}, letter_open, target);
    }
}

// ---- the bar and its titles ----

Bar* bar_of(ui::Element* e) {
    // The search starts at the element itself, and the type name is compared before the cast
    // because an ancestor can be of another type. Null means there is no bar above.
    for (; e; e = e->parent)
        if (e->struct_name == "Bar") return static_cast<Bar*>(e);
    return nullptr;
}

// Places the titles at the left edges and widths bar_make measured, over the full height of the
// bar, and tells the window chrome where the bar lies.
void bar_layout(ui::Element* e) {
    auto* bar = static_cast<Bar*>(e);
    const ui::Rect b = bar->bounds;
    for (int64_t i = 0; i < bar->titles.count; i++) {
        Title* title = bar->titles[i];
        ui::element_layout(title, {title->left, title->left + title->width, b.t, b.b});
    }
    if (bar->buttons) ui::element_layout(bar->buttons, b);
    ui::Window_Chrome& chrome = bar->ctx->window_chrome;
    chrome.top_bar = b;
    // Cleared first, so that a bar without titles leaves no hole from an earlier layout.
    chrome.top_bar_hole = {};
    if (bar->titles.count > 0) {
        const Title* first = bar->titles[0];
        const Title* last = bar->titles[bar->titles.count - 1];
        // One rectangle covers all titles, because bar_make sets them edge to edge. The order is
        // left, right, top, bottom.
        chrome.top_bar_hole = {first->left, last->left + last->width, b.t, b.b};
    }
}

void bar_background_paint(ui::Element* e, ui::Painter* painter) {
    const ui::Theme& t = *painter->theme;
    const ui::Rect b = e->bounds;
    ui::paint_rect(painter, b, t.bg_ui);
    // The border takes the bottom pixel row and is painted over the background; title_paint keeps
    // its box clear of it.
    ui::paint_rect(painter, {b.l, b.r, b.b - 1, b.b}, t.border_subtle);
}

ui::Inspect_Properties bar_inspect(ui::Element*) {
    ui::Inspect_Properties p;
    p.role = "menubar";
    p.name = "Menu bar";
    return p;
}

const ui::Element_Type bar_type{
    "Bar", true, ui::Control_Receiver{.layout = bar_layout, .paint = bar_background_paint, .inspect = bar_inspect}, {}};

// Opens a title's menu from the mouse: the title keeps the focus.
void title_open(Title* title) {
    State* s = bar_of(title)->bar_state;
    s->open = s->active = title->number;
    s->focus_first = false;
    // With the focus on a title, which lies within the bar, the focus watch in build lets the menu
    // stay open.
    title->ctx->focused_id = title->id;
    poke(title->ctx);
}

// Once a menu is open, moving over another title switches to that title's menu. With none open,
// hovering opens nothing, and the number check avoids opening the same menu on every move.
bool title_mouse_moved(ui::Element* e, int64_t, int64_t) {
    auto* title = static_cast<Title*>(e);
    const State* s = bar_of(title)->bar_state;
    if (s->open >= 1 && s->open != title->number) title_open(title);
    return true;
}

// The press is not taken, so that a drag onto a row and a release there choose the row.
bool title_mouse_down(ui::Element* e, ui::Mouse_Button button) {
    if (button == ui::Mouse_Button::Left) title_open(static_cast<Title*>(e));
    return false;
}

bool title_clicked(ui::Element* e) {
    auto* title = static_cast<Title*>(e);
    State* s = bar_of(title)->bar_state;
    // Clicking the title of the open menu closes it and gives the focus back.
    if (s->open == title->number) close(title->ctx, s, true);
    else title_open(title);
    return true;
}

bool title_key_down(ui::Element* e, ui::Key key) {
    // Left unhandled here although bar_key_down knows both keys; build binds them on the bar
    // itself while a title is highlighted and no menu is open.
    if (key == ui::Key::Space || key == ui::Key::Enter) return false;
    Bar* bar = bar_of(e);
    return bar && bar_key_down(bar, key);
}

void title_paint(ui::Element* e, ui::Painter* painter) {
    auto* title = static_cast<Title*>(e);
    const State* s = bar_of(title)->bar_state;
    ui::Context* ctx = title->ctx;
    const ui::Theme& t = *painter->theme;
    const int64_t xs = pad(t, Spacing_Size::XS);
    const ui::Rect b = title->bounds;
    // Half the XS padding is left free above and below, and one more pixel below for the bar's
    // border. With a padding of 4 that is 2 pixels above and 3 below.
    const ui::Rect box{b.l, b.r, b.t + xs / 2, b.b - xs / 2 - 1};
    const int64_t radius = ui::theme_radius(t, Spacing_Size::SM);
    if (s->open == title->number || s->active == title->number) {
        ui::paint_rect(painter, box, t.selection_bg, radius);
    } else if (title->state && title->state->hover_t > 0) {
        // The hover colour's own alpha is scaled by the hover progress, so the box fades in and
        // out.
        const float alpha = float(ui::color_alpha(t.bg_hover)) * title->state->hover_t;
        ui::paint_rect(painter, box, ui::color_with_alpha(t.bg_hover, uint32_t(alpha)), radius);
    }
    if (s->keyboard && s->open < 1 && ctx->focused_id == title->id) {
        const ui::Rect inner = ui::rect_inset(box, 2);
        const bool room = !ui::rect_empty(inner);
        // The ring sits 2 pixels inside the box with its radius reduced to match, 6 becoming 4. If
        // the inset leaves no room, the ring goes around the box itself.
        ui::paint_rect_outline(painter, room ? inner : box, 2, t.focus_ring, radius >= 3 ? radius - 2 : 0);
    }
    const ui::Text_Extent label = ui::text_size_styled(ctx, ui::Text_Style::Body, title->label);
    const int64_t x = b.l + pad(t, Spacing_Size::SM);
    const int64_t top = b.t + (ui::rect_height(b) - label.line_height) / 2;
    ui::paint_text_styled_top(painter, ui::Text_Style::Body, title->label, x, top, t.text_hi);
    // The letter is underlined only while the keyboard is in use or Alt is held.
    if (title->letter >= 0 && (s->keyboard || s->alt_down)) {
        const size_t at = size_t(title->letter);
        // The letter is a byte offset into the label; the width is held to at least one byte so
        // that the slice is not empty if decoding gives 0.
        const size_t width = size_t(std::max(base::utf8_decode(title->label, at).width, 1));
        // Measuring the text before the letter gives the underline's start: for a letter at offset
        // 2, the width of the first two bytes is added to x.
        const int64_t ux = x + ui::text_size_styled(ctx, ui::Text_Style::Body, title->label.substr(0, at)).width;
        const int64_t uw = ui::text_size_styled(ctx, ui::Text_Style::Body, title->label.substr(at, width)).width;
        const int64_t y = top + label.line_height - 1;
        ui::paint_rect(painter, {ux, ux + uw, y, y + 1}, t.text_hi);
    }
}

ui::Inspect_Properties title_inspect(ui::Element* e) {
    auto* title = static_cast<Title*>(e);
    ui::Inspect_Properties p;
    p.role = "menuitem";
    p.name = title->label;
    p.activatable = true;
    p.expanded = bar_of(title)->bar_state->open == title->number;
    p.has_expanded = true;
    return p;
}

const ui::Element_Type title_type{"Title", true,
                                  ui::Control_Receiver{.paint = title_paint, .inspect = title_inspect},
                                  ui::Input_Receiver{.mouse_moved = title_mouse_moved,
                                                     .mouse_down = title_mouse_down,
                                                     .clicked = title_clicked,
                                                     .key_down = title_key_down}};

// Shortcut handler that unpacks the key from the user pointer, where bar_key_bind stored the key's
// value itself. The pointer must not be dereferenced.
bool bar_keyboard_forward(ui::Context*, ui::Element* e, void* user) {
    return bar_key_down(static_cast<Bar*>(e), ui::Key(reinterpret_cast<uintptr_t>(user)));
}

// Binds a key without modifiers on the bar and passes it on to bar_key_down.
void bar_key_bind(Bar* bar, ui::Key key) {
    ui::element_bind_shortcut(bar, key, {}, bar_keyboard_forward, reinterpret_cast<void*>(uintptr_t(key)));
}

// Makes the bar under the root with one title for each group, in group order, so titles[i] has
// number i + 1. Build relies on this when it indexes titles and groups by the same number.
Bar* bar_make(ui::Context* ctx, State* s, const ui::Frame_Array<Group>& groups) {
    auto* bar = ui::element_make_in_scope<Bar>(ctx, ctx->root, "menu-bar", {ui::Element_Flag::H_Fill}, bar_type);
    bar->bar_state = s;
    // The popup's key handler and the check row's painter find the bar through this pointer.
    ctx->top_bar = bar;
    ctx->top_bar_height = bar_height;
    const ui::Theme& t = ctx->theme;
    int64_t left = ctx->viewport.l + pad(t, Spacing_Size::XS);
    ui::frame_array_reserve(ctx, &bar->titles, groups.count);
    for (int64_t i = 0; i < groups.count; i++) {
        const Group& g = groups[i];
        auto* title = ui::element_make_in_scope<Title>(ctx, bar, ui::frame_format(ctx, "title-%d", int(i)),
                                                       {ui::Element_Flag::Tab_Stop}, title_type);
        title->label = g.name;
        title->number = i + 1;
        title->letter = g.letter;
        title->letter_key = g.letter_key;
        title->left = left;
        // The label plus SM padding on both sides. With a padding of 8, a label 30 wide makes a
        // title of 46, and the next title starts 46 further right.
        title->width = ui::text_size_styled(ctx, ui::Text_Style::Body, g.name).width + 2 * pad(t, Spacing_Size::SM);
        left += title->width;
        ui::frame_array_push(ctx, &bar->titles, title);
    }
    bar->buttons = ui::window_buttons_make(bar, bar_height);
    return bar;
}

// ---- the popup ----

int64_t separator_width(ui::Element*) { return 0; }
// popup_build adds this same height, 2 * xs + 1, for each separator when it sizes the popup; the
// two must change together.
int64_t separator_height(ui::Element* e) { return 2 * pad(e->ctx->theme, Spacing_Size::XS) + 1; }
void separator_paint(ui::Element* e, ui::Painter* painter) {
    const ui::Theme& t = *painter->theme;
    const ui::Rect b = e->bounds;
    // The line is drawn through the middle and stops short of both edges by the SM padding.
    const int64_t y = (b.t + b.b) / 2, sm = pad(t, Spacing_Size::SM);
    ui::paint_rect(painter, {b.l + sm, b.r - sm, y, y + 1}, t.border_subtle);
}
const ui::Element_Type separator_type{
    "Separator", true,
    ui::Control_Receiver{.get_width = separator_width, .get_height = separator_height, .paint = separator_paint},
    {}};

// The state of the bar in this build, for the check row's painters.
const State* top_bar_state(ui::Context* ctx) {
    // The type name is checked before the cast, since the top bar need not be this one.
    if (!ctx->top_bar || ctx->top_bar->struct_name != "Bar") return nullptr;
    return static_cast<Bar*>(ctx->top_bar)->bar_state;
}

// Draws the check mark when the bar is not set to hidden. A hidden bar that is revealed for the
// moment still shows no mark.
void menu_check_paint(ui::Element* e, ui::Painter* painter) {
    const State* s = top_bar_state(e->ctx);
    if (!s || s->hidden) return;
    const ui::Theme& t = *painter->theme;
    // The mark is 10 pixels wide and ends at the MD padding from the row's right edge, in the
    // space popup_build reserves as check_room.
    const float x = float(e->bounds.r - pad(t, Spacing_Size::MD) - 10);
    const float y = float((e->bounds.t + e->bounds.b) / 2);
    const ui::Float2 points[] = {{x, y}, {x + 3.5f, y + 3.5f}, {x + 10, y - 3.5f}};
    ui::paint_polyline(painter, points, t.text_hi, false, 1.5f);
}

ui::Inspect_Properties menu_bar_toggle_inspect(ui::Element* e) {
    const State* s = top_bar_state(e->ctx);
    ui::Inspect_Properties p;
    p.role = "menuitemcheckbox";
    p.name = static_cast<ui::Menu_Item*>(e)->label;
    // The same condition as in menu_check_paint, so that what is reported agrees with what is
    // drawn.
    p.checked = s && !s->hidden;
    p.has_checked = true;
    p.activatable = true;
    return p;
}

// A left release while nothing holds a press: the end of a drag from a title onto the row.
bool menu_row_mouse_up(ui::Element* e, ui::Mouse_Button button) {
    // While an element holds the press, the release is left to it, and the row is not activated
    // here.
    if (button != ui::Mouse_Button::Left || e->ctx->active_id != 0) return false;
    ui::Frame_Event ev;
    ev.id = e->id;
    ev.kind = ui::Frame_Event_Kind::Activated;
    // popup_build takes this event by the row's id, just as it takes any other activation of the
    // row.
    ui::context_emit(e->ctx, ev);
    return true;
}

// Hands Left and Right to the bar, so the arrows switch menus while the focus is in the popup.
// Other keys are returned unhandled.
bool popup_key_forward(ui::Element* e, ui::Key key) {
    if (key != ui::Key::Left && key != ui::Key::Right) return false;
    ui::Context* ctx = e->ctx;
    if (!ctx->top_bar || ctx->top_bar->struct_name != "Bar") return false;
    return bar_key_down(static_cast<Bar*>(ctx->top_bar), key);
}

// Gives the whole inside of the popup, less the XS padding, to its first child. It is set only
// when the rows scroll, where that child is the scroll view.
void popup_layout(ui::Element* e) {
    ui::Element* child = e->children.head;
    if (!child) return;
    const ui::Rect inner = ui::rect_inset(e->bounds, pad(e->ctx->theme, Spacing_Size::XS));
    ui::element_layout(child, ui::rect_empty(inner) ? e->bounds : inner);
}

// Builds the open menu's popup; returns the row chosen in this build, or -1. Sets `gone` when
// the popup was dismissed or could not be made.
int64_t popup_build(ui::Context* ctx, State* s, const Group& g, const Title* title, std::span<const Row> rows,
                    const ui::Frame_Array<Group>& groups, bool* gone) {
    const ui::Theme& t = ctx->theme;
    const int64_t xs = pad(t, Spacing_Size::XS);
    // A group's rows lie together in the list, so its first index and count are enough to cut them
    // out.
    const std::span<const Row> menu = rows.subspan(size_t(g.first), size_t(g.count));

    // The anchor is the 1-pixel row above the popup: the popup starts right under the bar.
    // The size: the widest row, the rows, the separators; no lower than the window allows.
    int64_t widest = 0, separators = 0;
    for (size_t i = 0; i < menu.size(); i++) {
        const Row& row = menu[i];
        // A check row is measured, and later made, without its shortcut; the mark takes that
        // place.
        const int64_t w = ui::menu_item_measure(ctx, row.title, row.check ? std::string_view() : row.shortcut) +
                          (row.check ? check_room : 0);
        widest = std::max(widest, w);
        // A separator asked for above the first row is ignored. The loop that makes the rows tests
        // the same condition, or the height would not fit the rows.
        if (i > 0 && row.separator) separators++;
    }
    const int64_t width = std::max(popup_min_width, widest + 2 * xs);
    // With an XS padding of 4 and rows 28 high, five rows and one separator take 8 + 140 + 9 =
    // 157.
    const int64_t content = 2 * xs + ui::menu_item_height * int64_t(menu.size()) + (2 * xs + 1) * separators;
    // The space below the bar less a small margin, but at least one row with its padding, even in
    // a very low window.
    const int64_t room = std::max(2 * xs + ui::menu_item_height, ui::rect_height(ctx->viewport) - xs - bar_height);
    const int64_t height = std::min(content, room);

    // The id contains the menu's number, so switching menus makes a different popup.
    const ui::Context_Menu_Result popup =
        ui::context_menu_make(ctx, ui::frame_format(ctx, "menu-bar-menu-%d", int(s->open)), title->left,
                              ctx->viewport.t + bar_height - 1, true, {width, height});
    if (popup.dismissed || !popup.menu) {
        *gone = true;
        return -1;
    }
    ui::Context_Menu* popup_menu = popup.menu;
    popup_menu->input.key_down = popup_key_forward;
    // The letters are bound on the popup as well as on the root, so Alt+letter can switch from an
    // open menu to another.
    letters_bind(ctx, popup_menu, s, groups);
    ui::Element* parent = popup_menu;
    // The rows do not all fit: they go into a scroll view, and the popup's layout is replaced to
    // give that view the inside of the popup.
    if (content > height) {
        popup_menu->control.layout = popup_layout;
        ui::Scroll_View* scroll =
            ui::scroll_view_make(popup_menu, "scroll", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
        // The scroll view is no stop for Tab, and it shows no focus ring of its own.
        scroll->flags.remove(ui::Element_Flag::Tab_Stop);
        scroll->hide_focus_ring = true;
        parent = ui::menu_make(scroll, "rows", Spacing_Size::None);
    }

    int64_t chosen = -1;
    for (size_t i = 0; i < menu.size(); i++) {
        const Row& row = menu[i];
        if (i > 0 && row.separator)
            ui::element_make_in_scope<ui::Element>(ctx, parent, ui::frame_format(ctx, "separator-%d", int(i)), {},
                                                   separator_type);
        ui::Menu_Item* item = ui::menu_item_make(parent, ui::frame_format(ctx, "item-%d", int(i)), row.title,
                                                 row.check ? std::string_view() : row.shortcut);
        item->input.mouse_up = menu_row_mouse_up;
        if (row.check) {
            item->control.paint_post = menu_check_paint;
            item->control.inspect = menu_bar_toggle_inspect;
        }
        if (i == 0 && s->focus_first) {
            ctx->focused_id = item->id;
            // Cleared once used; otherwise each build would pull the focus back to the first row.
            s->focus_first = false;
        }
        // The event is taken before chosen is tested, so every row's activation is used up even
        // when an earlier row has already won.
        if (ui::context_event_take(ctx, item->id, ui::Frame_Event_Kind::Activated) && chosen < 0) chosen = int64_t(i);
    }
    return chosen;
}

// The focused element lies in the subtree of `e`, which this build made.
bool focus_within(ui::Context* ctx, const ui::Element* e) {
    const ui::Element* focused = ui::context_element(ctx, ctx->focused_id);
    // A null element, such as the popup when no menu is open, counts as not holding the focus.
    return e && focused && ui::element_within(focused, e);
}

}  // namespace

// Emits an event under poke_id that carries no details. The caller has already changed the State;
// the event is there to bring about the build that shows it.
void poke(ui::Context* ctx) {
    ui::Frame_Event ev;
    ev.id = poke_id;
    ev.kind = ui::Frame_Event_Kind::Value_Changed;
    ui::context_emit(ctx, ev);
}

// Joins neighbouring rows with the same menu name into groups and picks their letters. Rows for
// File, File and Edit give File with first 0 and count 2, and Edit with first 2 and count 1. Rows
// of one menu must be adjacent, as a name that comes back later starts a second group.
ui::Frame_Array<Group> groups_make(ui::Context* ctx, std::span<const Row> rows) {
    ui::Frame_Array<Group> groups;
    for (size_t i = 0; i < rows.size(); i++) {
        if (groups.count > 0 && groups[groups.count - 1].name == rows[i].menu) {
            groups[groups.count - 1].count++;
            continue;
        }
        ui::frame_array_push(ctx, &groups, Group{rows[i].menu, int64_t(i), 1});
    }
    // Letters: every menu but the application menu first, then the application menu.
    bool taken[ui::key_count] = {};
    for (int pass = 0; pass < 2; pass++) {
        for (int64_t i = 0; i < groups.count; i++) {
            Group& g = groups[i];
            // Pass 0 skips the application menu and pass 1 takes nothing else, so that menu gets a
            // letter the others left free.
            if ((g.name == application_menu) != (pass == 1)) continue;
            for (size_t at = 0; at < g.name.size();) {
                // At least one byte, so that the loop moves on even if decoding gives a width of
                // 0.
                const int width = std::max(base::utf8_decode(g.name, at).width, 1);
                ui::Key key = ui::Key::Unknown;
                // Takes the first single-byte character that is a letter key still free. Once File
                // has F, Format passes over its own F and tries the next character. A name with
                // none free keeps the group's default letter.
                if (width == 1 && ui::key_parse(g.name.substr(at, 1), &key) && key_is_letter(key) && !taken[int(key)]) {
                    g.letter = int64_t(at);
                    g.letter_key = key;
                    taken[int(key)] = true;
                    break;
                }
                at += size_t(width);
            }
        }
    }
    return groups;
}

// Applies a key to the bar and returns whether it was used. Titles, the bar's shortcuts and the
// open popup all lead here, so the keys act alike from each of them.
bool bar_key_down(Bar* bar, ui::Key key) {
    State* s = bar->bar_state;
    ui::Context* ctx = bar->ctx;
    const int64_t n = bar->titles.count;
    // The menu that Left and Right step from: the open one, or else the highlighted title.
    const int64_t b = s->open >= 1 ? s->open : s->active;
    switch (key) {
        case ui::Key::Space:
        case ui::Key::Enter:
        case ui::Key::Down:
            // These keys open the highlighted menu; with a menu already open, or nothing
            // highlighted, they are left to others.
            if (s->open >= 1 || s->active < 1) return false;
            s->open = s->active;
            s->focus_first = true;
            poke(ctx);
            return true;
        case ui::Key::Left:
        case ui::Key::Right: {
            if (b < 1 || n < 1) return false;
            // Steps through 1 to n and wraps at both ends. With n = 3, Left from 1 gives (1 - 2 +
            // 3) % 3 + 1 = 3, and Right from 3 gives 3 % 3 + 1 = 1.
            const int64_t next = key == ui::Key::Left ? ((b - 2 + n) % n) + 1 : (b % n) + 1;
            s->active = next;
            if (s->open < 1) {
                s->keyboard = true;
            } else {
                // With a menu open, the neighbouring menu opens in its place and the focus goes to
                // its first row.
                s->open = next;
                s->focus_first = true;
            }
            // The highlighted title follows with the focus, so that the focus watch keeps the bar.
            if (s->open < 1 && next <= n) ctx->focused_id = bar->titles[next - 1]->id;
            poke(ctx);
            return true;
        }
        case ui::Key::Escape:
            if (s->open < 1 && s->active < 1) return false;
            close(ctx, s, true);
            return true;
        default:
            // Any other key may be a title's letter, pressed without Alt. groups_make gives no
            // letter twice, so at most one title matches.
            for (int64_t i = 0; i < n; i++) {
                const Title* title = bar->titles[i];
                if (title->letter < 0 || title->letter_key != key) continue;
                s->open = s->active = title->number;
                s->focus_first = true;
                poke(ctx);
                return true;
            }
            return false;
    }
}

// Runs the bar for one frame and returns the command of the row chosen in this build, or -1 if
// there is none.
int32_t build(ui::Context* ctx, State* s, std::span<const Row> rows) {
    if (!s->drawn) return -1;
    const ui::Frame_Array<Group> groups = groups_make(ctx, rows);
    // Saved before alt_follow, which may put the bar in use, and only while the bar is idle, so
    // that a title or a menu row is not remembered as the place to return to.
    if (s->open < 1 && s->active < 1) s->focus_return = ctx->focused_id;
    alt_follow(ctx, s);
    // Comes before the return for a hidden bar, so that Alt+letter can open a menu of a bar that
    // is not drawn.
    letters_bind(ctx, ctx->root, s, groups);
    if (s->hidden && !s->revealed) return -1;

    Bar* bar = bar_make(ctx, s, groups);
    // Plain keys are bound only while a title is highlighted with no menu open, so they do not
    // take typing from the rest of the window.
    if (s->active >= 1 && s->open < 1) {
        for (ui::Key key : {ui::Key::Left, ui::Key::Right, ui::Key::Down, ui::Key::Enter, ui::Key::Space, ui::Key::Escape})
            bar_key_bind(bar, key);
        for (int64_t i = 0; i < groups.count; i++)
            if (groups[i].letter >= 0) bar_key_bind(bar, groups[i].letter_key);
    }
    // The upper bound matters because the rows, and with them the number of titles, can differ
    // from the last build.
    if (s->take_focus && s->active >= 1 && s->active <= bar->titles.count) ctx->focused_id = bar->titles[s->active - 1]->id;
    s->take_focus = false;

    // The open menu.
    int32_t command = -1;
    ui::Overlay* popup = nullptr;
    if (s->open >= 1 && s->open <= groups.count) {
        const Group& g = groups[s->open - 1];
        bool gone = false;
        const int64_t chosen = popup_build(ctx, s, g, bar->titles[s->open - 1], rows, groups, &gone);
        // Fetched after popup_build, so that the focus watch below can tell whether the focus is
        // in the menu.
        popup = ui::overlay_top(ctx);
        if (gone) {
            close(ctx, s, true);
        } else if (chosen >= 0) {
            // Closing comes first, so the focus is already back in its old place when the caller
            // receives the command.
            close(ctx, s, true);
            // The chosen index counts within the group: with first = 4 and chosen = 2, the command
            // is that of rows[6].
            command = rows[size_t(g.first + chosen)].command;
        }
    }

    // The focus watch: the bar lets go once the focus has gone elsewhere.
    if (!s->focus_first) {
        const bool menu_open = s->open >= 1;
        const bool focused = ctx->focused_id != 0;
        // An open menu tolerates having no focus at all and closes only when the focus is outside
        // both bar and popup. A highlighted title needs the focus inside the bar. Closing leaves
        // the focus where it went.
        if ((menu_open && focused && !focus_within(ctx, bar) && !focus_within(ctx, popup)) ||
            (!menu_open && s->active >= 1 && !focus_within(ctx, bar)))
            close(ctx, s, false);
    }
    return command;
}

}  // namespace menu_bar
