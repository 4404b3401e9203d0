// ui/dialog.cpp: modal dialogs - making and opening them, the card layout with its initial
// focus, the scrim and card paint and the open and close animations.
#include "ui/dialog.h"

#include <cmath>

#include "ui/context.h"
#include "ui/id.h"
#include "ui/input.h"
#include "ui/paint.h"

namespace ui {

constexpr float centered_scrim = 0.48f, quake_scrim = 0.38f;
constexpr float centered_rise = 8.0f;
constexpr float card_lift = 0.06f;

static const Element_Type dialog_type{"Dialog", false,
                                      Control_Receiver{.layout = dialog_layout,
                                                       .paint = dialog_paint,
                                                       .paint_post = dialog_paint_post,
                                                       .inspect = dialog_inspect,
                                                       .find_by_point = dialog_find_by_point},
                                      {}};

bool dialog_shown(Context* ctx, std::string_view key, bool open) {
    // A closed dialog exists only while its closing fade runs
    if (open) return true;
    const Overlay_Session* before = overlay_session(ctx, id_derive(0, key));
    return before && before->animated && before->progress > 0;
}

Dialog_Result dialog_make(Context* ctx, std::string_view key, bool open, Dialog_Style style, Size preferred,
                          Overlay_Options options) {
    if (!dialog_shown(ctx, key, open)) return {};
    const uint64_t id = id_derive(0, key);
    const Overlay_Session* before = overlay_session(ctx, id);
    const bool was_visible = before && before->visible;
    // The dialog is an overlay under the root, made in its own scope
    auto* d = element_make_in_scope<Dialog>(ctx, ctx->root, key, {Element_Flag::Clip_Children}, dialog_type);
    overlay_init(ctx, d, ctx->viewport, {true, options.dismiss_outside, options.dismiss_escape});
    d->control = dialog_type.control;
    d->style = style;
    d->preferred = preferred;
    d->max_w_ratio = 0.8f;
    d->max_h_ratio = style == Dialog_Style::Quake ? 0.72f : 0.88f;
    // The persistent record
    Overlay_Session& s = *overlay_session(ctx, d->id);
    const bool off = ctx->motion_mode == Motion_Mode::Off;
    if (!s.animated) {
        s.animated = true;
        s.progress = off ? 1.0f : 0.0f;
    }
    if (was_visible || !open) {
        s.visible = open;
        if (!open) {
            d->flags.add(Element_Flag::Disabled);
            if (!ctx->overlays.empty()) ctx->overlays.pop_back();
            // The focus goes back to where it was when the dialog opened, unless an element
            // built before the dialog in this build has taken it meanwhile (the view's own
            // request for a card that moved while the dialog stood over it).
            if (was_visible && !context_element(ctx, ctx->focused_id)) ctx->focused_id = s.focus_return;
        }
    } else {
        s.focus_initialized = false;
        s.visible = true;
    }
    if (off) s.progress = open ? 1.0f : 0.0f;
    // A dismissal is reported; the dialog stays until the caller closes it.
    d->animated = true;
    d->progress = s.progress;
    const bool dismissed = context_event_take(ctx, d->id, Frame_Event_Kind::Dismissed) != nullptr;
    return {d, dismissed};
}

void dialog_layout(Element* e) {
    auto* d = static_cast<Dialog*>(e);
    Context* ctx = d->ctx;
    Element* child = d->children.head;
    if (!child) return;
    const Rect b = d->bounds;
    const int64_t w = rect_width(b), h = rect_height(b);
    const int64_t m = theme_padding(ctx->theme, Spacing_Size::SM);
    const int64_t max_w = std::min(std::max<int64_t>(w - 2 * m, 0), int64_t(float(w) * d->max_w_ratio));
    const int64_t max_h = std::min(std::max<int64_t>(h - 2 * m, 0), int64_t(float(h) * d->max_h_ratio));
    int64_t cw = d->preferred.w;
    if (child->control.get_width) {
        const int64_t want = child->control.get_width(child);
        if (want >= 1) cw = want;
    }
    cw = std::clamp<int64_t>(cw, 0, max_w);
    int64_t ch = d->preferred.h;
    if (child->control.get_height_for_width) {
        const int64_t want = child->control.get_height_for_width(child, cw);
        if (want >= 1) ch = want;
    } else if (child->control.get_height) {
        const int64_t want = child->control.get_height(child);
        if (want >= 1) ch = want;
    }
    ch = std::clamp<int64_t>(ch, 0, max_h);
    const int64_t x = b.l + (w - cw) / 2;
    int64_t y = b.t + (h - ch) / 2;
    if (d->style == Dialog_Style::Quake)
        y = b.t + ctx->top_bar_height +
            (ctx->theme.quake_top >= 1 ? ctx->theme.quake_top : theme_padding(ctx->theme, Spacing_Size::XS));
    d->popup_bounds = {x, x + cw, y, y + ch};
    element_layout(child, d->popup_bounds);
    // Initial focus, once per opening.
    Overlay_Session* s = overlay_session(ctx, d->id);
    if (s && s->visible && !s->focus_initialized) {
        std::vector<uint64_t>& stops = ctx->tab_scratch;
        stops.clear();
        collect_tab_stops(d, &stops);
        if (d->initial_focus != 0) ctx->focused_id = d->initial_focus;
        else if (!stops.empty()) ctx->focused_id = stops.front();
        s->focus_initialized = true;
    }
}

static float scrim_factor(Dialog_Style style) { return style == Dialog_Style::Quake ? quake_scrim : centered_scrim; }

void dialog_paint(Element* e, Painter* painter) {
    auto* d = static_cast<Dialog*>(e);
    const Theme& t = *painter->theme;
    // The scrim over the whole window
    const float a = scrim_factor(d->style);
    const Color scrim = t.scrim != 0 ? t.scrim : color_argb(uint32_t(a * 255.0f), 0, 0, 0);
    const float alpha = std::clamp(float(color_alpha(scrim)) / 255.0f * d->progress, 0.0f, 1.0f);
    const uint32_t scrim_alpha = uint32_t(alpha * 255.0f);
    if (scrim_alpha != 0 && !rect_empty(d->bounds)) paint_rect(painter, d->bounds, color_with_alpha(scrim, scrim_alpha), 0);
    // The card animation starts after the scrim
    d->command_start = painter->frame ? int64_t(painter->frame->prepared.commands.size()) : 0;
    // A theme's own surface paint replaces the shadow and the card
    if (t.surface_paint) {
        t.surface_paint(painter, d->popup_bounds, Surface_Kind::Dialog);
        return;
    }
    // Shadow and card; a card that would vanish into the darkened window is lifted
    overlay_shadow_paint(painter, d->popup_bounds);
    auto darken = [a](uint32_t c) { return uint32_t(float(c) - float(c) * a); };
    const Color behind = color_argb(color_alpha(t.bg_app), darken(color_red(t.bg_app)), darken(color_green(t.bg_app)),
                                    darken(color_blue(t.bg_app)));
    Color card = t.bg_ui;
    if (std::fabs(color_luma(card) - color_luma(behind)) < card_lift) card = color_blend(card, t.text_hi, card_lift);
    paint_rect(painter, d->popup_bounds, card, theme_radius(t, Spacing_Size::LG));
}

void dialog_paint_post(Element* e, Painter* painter) {
    auto* d = static_cast<Dialog*>(e);
    float progress = d->progress;
    if (const Overlay_Session* s = overlay_session(d->ctx, d->id)) progress = s->progress;
    if (!painter->frame) return;
    if (d->style == Dialog_Style::Centered) {
        overlay_fade_commands(painter, d->command_start, progress, centered_rise);
        return;
    }
    // Quake: the card unrolls downward from its top edge, without fading.
    const Theme& t = *painter->theme;
    const int64_t spread = t.overlay_shadow.spread;
    const Rect card = d->popup_bounds;
    const int64_t reveal =
        int64_t(float(std::max<int64_t>(t.overlay_shadow.offset_y, 0) + spread + rect_height(card)) * progress);
    const Rect shown{card.l - spread, card.r + spread, card.t, card.t + reveal};
    auto& commands = painter->frame->prepared.commands;
    for (size_t i = size_t(std::max<int64_t>(d->command_start, 0)); i < commands.size(); i++) {
        renderer::Command& c = commands[i];
        Rect clip = shown;
        if (c.has_clip)
            clip = rect_intersect(rect_xywh(c.clip_x, c.clip_y, c.clip_width, c.clip_height), shown);
        c.has_clip = true;
        c.clip_x = clip.l;
        c.clip_y = clip.t;
        c.clip_width = clip.r - clip.l;
        c.clip_height = clip.b - clip.t;
    }
}

Inspect_Properties dialog_inspect(Element*) {
    Inspect_Properties p;
    p.role = "dialog";
    return p;
}

Element* dialog_find_by_point(Element* e, int64_t x, int64_t y) {
    auto* d = static_cast<Dialog*>(e);
    const Rect card = d->popup_bounds;
    if (!rect_contains(card, x, y)) return nullptr;
    if (d->style == Dialog_Style::Quake && y >= card.t + int64_t(float(rect_height(card)) * d->progress)) return nullptr;
    for (Element* c = d->children.tail; c; c = c->node.prev)
        if (Element* h = element_find_by_point(c, x, y)) return h;
    return d;
}

}  // namespace ui
