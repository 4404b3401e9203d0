// ui/tooltip.cpp: tooltip timing (hover delay, keyboard focus, suppression after a press)
// and the tooltip popover with its text.
#include "ui/tooltip.h"

#include "ui/context.h"
#include "ui/id.h"
#include "ui/overlay.h"
#include "ui/paint.h"

namespace ui {

static const Element_Type tooltip_content_type{"Tooltip", false, Control_Receiver{.paint = tooltip_paint}, {}};

static bool id_within(Context* ctx, uint64_t id, const Element* e) {
    const Element* x = context_element(ctx, id);
    return x && element_within(x, e);
}

void tooltip_overlay(Element* e, std::string_view text) {
    // Only an element with an id and a text can have a tooltip.
    if (!e || e->id == 0 || text.empty()) return;
    Context* ctx = e->ctx;
    const Theme& theme = ctx->theme;
    // The box
    const int64_t p = theme_padding(theme, Spacing_Size::SM);
    const renderer::Text_Size size = renderer::text_size(ctx->renderer, theme_text_font(theme, Text_Style::Caption).face,
                                                         text, style_size(theme, Text_Style::Caption));
    const int64_t width = std::min(size.width + 2 * p, std::max<int64_t>(rect_width(ctx->viewport) - 2 * p, 1));
    const int64_t height = std::min(size.line_h + 2 * p, std::max<int64_t>(rect_height(ctx->viewport) - 2 * p, 1));
    // The tooltip's own id under the root
    const std::string_view key = frame_format(ctx, "tooltip-%llx", (unsigned long long)e->id);
    const uint64_t tip_id = id_derive(0, key);
    Tooltip_Session& s = ctx->tooltip_sessions.get_or_insert(tip_id);
    // What the user is doing with the element
    const bool kf = ctx->focus_from_keyboard && id_within(ctx, ctx->focused_id, e);
    const bool hov = ctx->mouse_inside && id_within(ctx, ctx->hovered_id, e);
    // A press on the element silences it until the pointer leaves
    const bool pressed = id_within(ctx, ctx->active_id, e);
    const bool new_press = ctx->press_count != s.press_count && id_within(ctx, ctx->press_target_id, e);
    const bool open_select = e->state && e->state->checked && e->struct_name == "Select";
    if (pressed || new_press || open_select) s.suppressed = true;
    else if (!hov) s.suppressed = false;
    // Shown after hovering or keyboard focus has lasted long enough; a press hides it.
    bool show = false;
    if (!hov && !kf) {
        s.active = false;
        s.pending = false;
    } else {
        const bool was_active = s.active;
        s.active = !s.suppressed;
        if (s.active && !was_active) s.active_since = ctx->time_seconds;
        if (s.suppressed) show = false;
        else if (kf) show = true;
        else show = ctx->time_seconds - s.active_since >= tooltip_delay_seconds;
        // Only the wait for the delay asks for frames: a tooltip that is shown or silenced
        // lets an idle window sleep.
        s.pending = !show && !s.suppressed;
    }
    // Remember this frame and the press count for the next one.
    s.last_seen = ctx->frame;
    s.press_count = ctx->press_count;
    // Nothing to place the tooltip against before the element has been laid out.
    if (!e->state || rect_empty(e->state->committed_bounds)) return;
    // Above the element, placed like a popover
    Popover_Placement placement;
    placement.anchor = e->state->committed_bounds;
    placement.width = width;
    placement.height = height;
    placement.side = Popover_Side::Above;
    placement.gap = theme_gap(theme, Spacing_Size::SM);
    Popover_Result r = popover_make(ctx, key, placement, show, {});
    if (!r.overlay) return;
    Overlay* o = r.overlay;
    o->tooltip = true;
    o->control.find_by_point = tooltip_find_by_point;
    if (!ctx->overlays.empty() && ctx->overlays.back().id == o->id) ctx->overlays.pop_back();
    auto* content = element_make_in_scope<Tooltip>(ctx, o, "content", {}, tooltip_content_type);
    content->text = text;
}

Element* tooltip_find_by_point(Element*, int64_t, int64_t) { return nullptr; }

void tooltip_paint(Element* e, Painter* painter) {
    auto* t = static_cast<Tooltip*>(e);
    const Theme& theme = *painter->theme;
    if (color_alpha(theme.text_hi) == 0 || t->text.empty()) return;
    const int64_t p = theme_padding(theme, Spacing_Size::SM);
    paint_text(painter, theme_text_font(theme, Text_Style::Caption).face, t->text, t->bounds.l + p, t->bounds.t + p,
               style_size(theme, Text_Style::Caption), theme.text_hi);
}

}  // namespace ui
