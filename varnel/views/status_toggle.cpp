// varnel/views/status_toggle.cpp: the toggle's measuring, input, painting and inspection.
#include "varnel/views/status_toggle.h"

#include <algorithm>

#include "ui/context.h"
#include "ui/motion.h"
#include "ui/paint.h"
#include "varnel/prefs/appearance.h"

namespace varnel {

namespace {

// Shows a caller's bool as a labelled switch and flips it in place. A click and the Space or Enter
// key both end in toggle_flip, which writes the bool and then emits the event. Painting reads the
// bool afresh and lets an animated value follow it, so a change made elsewhere slides the knob
// too. The toggle keeps no state of its own beyond two borrowed references, the label and the
// bool.
constexpr float knob_seconds = 0.14f;
constexpr int64_t knob_travel = 14;

Status_Toggle* toggle_of(ui::Element* e) { return static_cast<Status_Toggle*>(e); }

int64_t toggle_width(ui::Element* e) {
    return ui::text_size_styled(e->ctx, ui::Text_Style::Body, toggle_of(e)->label).width +
           ui::theme_gap(e->ctx->theme, ui::Spacing_Size::LG) + status_toggle_track_width;
}

int64_t toggle_height(ui::Element*) { return status_toggle_height; }

// Only accepts the left press; the flip waits for the click.
bool toggle_mouse_down(ui::Element*, ui::Mouse_Button button) { return button == ui::Mouse_Button::Left; }

bool toggle_flip(ui::Element* e) {
    Status_Toggle* t = toggle_of(e);
    // Without a bool to show, the toggle ignores clicks and keys, and it paints and reports itself
    // as off.
    if (!t->value) return false;
    *t->value = !*t->value;
    ui::Frame_Event event;
    event.id = e->id;
    event.kind = ui::Frame_Event_Kind::Toggled;
    // Read after the flip, so the event carries the new state.
    event.value = *t->value;
    ui::context_emit(e->ctx, event);
    return true;
}

bool toggle_key_down(ui::Element* e, ui::Key key) {
    if (key != ui::Key::Space && key != ui::Key::Enter) return false;
    return toggle_flip(e);
}

void toggle_paint(ui::Element* e, ui::Painter* painter) {
    Status_Toggle* t = toggle_of(e);
    const ui::Rect b = e->bounds;
    const int64_t cy = b.t + (b.b - b.t) / 2;
    ui::paint_text_styled(painter, e->ctx, ui::Text_Style::Body, t->label, b.l, cy, aurora.ink);

    const bool value = t->value && *t->value;
    // The motion is keyed by a child id of this element, so each toggle animates apart from the
    // others. The clamp keeps the blend and the knob's offset within their ranges.
    const float on = std::clamp(ui::motion_value(e->ctx, ui::element_child_id(e, "on"), value ? 1.0f : 0.0f,
                                                 knob_seconds, ui::Motion_Curve::Ease_In_Out),
                                0.0f, 1.0f);
    const float hover = e->state ? e->state->hover_t : 0;
    // Off, the track holds 15% ink, or 22% when fully hovered. The next blend moves it towards
    // pure ink as the switch turns on, so hovering no longer shows once it is fully on.
    const float o = std::clamp(0.15f + 0.07f * hover, 0.0f, 1.0f);
    const ui::Color track = ui::color_blend(ui::color_blend(aurora.surface, aurora.ink, o), aurora.ink, on);
    ui::paint_rect(painter, {b.r - 34, b.r - 2, cy - 9, cy + 9}, track, 9);
    const int64_t k = ui::round_half_away(double(on) * double(knob_travel));
    // The 14 pixel knob keeps a 2 pixel gap inside the 32 pixel track at both ends: it spans r -
    // 32 to r - 18 when off and r - 18 to r - 4 when on, which is why the travel is 14.
    ui::paint_rect(painter, {b.r + k - 32, b.r + k - 18, cy - 7, cy + 7}, aurora.surface, 7);

    // Without the test against 0, an element with id 0 would match a focused_id of 0.
    if (e->id != 0 && e->ctx->focused_id == e->id && e->ctx->focus_from_keyboard) {
        // The outline lies one pixel inside the rect given: around {r - 36, r, cy - 11, cy + 11}.
        ui::paint_rect_outline(painter, {b.r - 37, b.r + 1, cy - 12, cy + 12}, 2, aurora.ink, 12);
    }
}

ui::Inspect_Properties toggle_inspect(ui::Element* e) {
    Status_Toggle* t = toggle_of(e);
    ui::Inspect_Properties p;
    p.role = "checkbox";
    p.name = t->label;
    p.checked = t->value && *t->value;
    p.has_checked = true;
    p.activatable = true;
    return p;
}

const ui::Element_Type status_toggle_type{
    "Status_Toggle", true,
    ui::Control_Receiver{.get_width = toggle_width,
                         .get_height = toggle_height,
                         .paint = toggle_paint,
                         .get_cursor = ui::cursor_hand,
                         .inspect = toggle_inspect},
    ui::Input_Receiver{.mouse_down = toggle_mouse_down, .clicked = toggle_flip, .key_down = toggle_key_down}};

}  // namespace

// The bool must outlive the element, as input and painting go through the pointer.
Status_Toggle* status_toggle_make(ui::Element* parent, std::string_view key, std::string_view label, bool* value) {
    auto* t = ui::element_make_in_scope<Status_Toggle>(parent->ctx, parent, key,
                                                       {ui::Element_Flag::Tab_Stop, ui::Element_Flag::V_Fill},
                                                       status_toggle_type);
    t->label = label;
    t->value = value;
    return t;
}

}  // namespace varnel
