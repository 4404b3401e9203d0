// varnel/views/task_row_paint.cpp: painting task rows and cards - the surface with its running glow,
// selection outline and focus mark, the number, title lines and the caption line with the goal
// progress bar, the readiness ring, the "waits on" text and the values.
#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/motion.h"
#include "ui/paint.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/prefs/value_colors.h"
#include "varnel/views/task_row.h"

namespace varnel {

namespace {

using renderer::Face;
using ui::Color;
using ui::Rect;
using ui::Spacing_Size;

// Both cards and list rows fade their glow over this time, since each reads it through
// running_glow.
constexpr float running_glow_seconds = 0.3f;

int64_t gap(ui::Context* ctx, Spacing_Size s) { return ui::theme_gap(ctx->theme, s); }

// The width `text` takes on one line. Pass the face and size it will be painted in, as the callers
// place and cut text by this number.
int64_t measure(ui::Context* ctx, Face face, Spacing_Size size, std::string_view text) {
    return renderer::text_size(ctx->renderer, face, text, ui::theme_font_size(ctx->theme, size)).width;
}

// A 2-pixel outline inset by 1, its radius half the shorter side capped.
void row_outline(ui::Painter* painter, Rect b, Color color, int64_t cap) {
    if (ui::color_alpha(color) == 0) return;
    // A Rect is filled in the order l, r, t, b, so both horizontal edges come before the vertical
    // ones.
    const Rect r{b.l + 1, b.r - 1, b.t + 1, b.b - 1};
    // The cap applies after halving: a row 40 high leaves 38 here, and 19 is capped to 17, while
    // one 20 high leaves 18 and gets radius 9.
    const int64_t radius = std::min(std::min(ui::rect_width(r), ui::rect_height(r)) / 2, cap);
    ui::paint_rect_outline(painter, r, 2, color, radius);
}

int64_t short_radius(Rect b, int64_t cap) { return std::min(std::min(ui::rect_width(b), ui::rect_height(b)) / 2, cap); }

// The running glow's value: one track per row key, so every row of a task shares it.
float running_glow(Task_Row* row) {
    // The id starts from 0 and the key, not from row->id, so the track does not depend on where
    // the row sits. "ember" keeps it apart from ids derived from the same key for other uses.
    const uint64_t id = ui::id_derive(ui::id_derive(0, row->key), "ember");
    // The value moves towards 0 after the task stops running, so the painters test the value and
    // not row->running; testing the flag would cut the fade-out short.
    return ui::motion_value(row->ctx, id, row->running ? 1.0f : 0.0f, running_glow_seconds, ui::Motion_Curve::Ease_In_Out);
}

// With keyboard_ring set, focus that came from elsewhere, such as a click, shows no mark; without
// it any focus does.
bool row_focused(const Task_Row* row) {
    return row->ctx->focused_id == row->id && (!row->keyboard_ring || row->ctx->focus_from_keyboard);
}

// Multiplies the frame's global alpha while `fn` paints.
template <typename Fn>
void with_alpha(ui::Painter* painter, float alpha, Fn fn) {
    // The old alpha is multiplied, so nested calls combine, and it is put back from the copy:
    // dividing it out again would fail for an alpha of 0.
    const float kept = painter->frame->alpha;
    painter->frame->alpha = kept * alpha;
    fn();
    painter->frame->alpha = kept;
}

// The closed pill colour: panel laid at its own opacity over the backdrop's middle.
Color closed_pill_color() {
    // The result's alpha is that of one layer over another: a base alpha of 200 under a well at
    // 0.2 gives 200 + 55 * 0.2 = 211, and an opaque base stays 255.
    const Color base = ui::color_blend(aurora.tint, aurora.background, 0.6f);
    const float a = float(ui::color_alpha(aurora.well)) / 255.0f;
    return ui::color_with_alpha(ui::color_blend(base, aurora.well, a),
                                uint32_t(std::lround(ui::color_alpha(base) + (255 - ui::color_alpha(base)) * a)));
}

// Paints the card's surface by state, closed before dimmed before normal, and hands back the
// title's colour and the top inset. Each path sets both, and card_text relies on them.
void card_background(Task_Row* row, ui::Painter* painter, Color* text, int64_t* top) {
    const Rect b = row->bounds;
    const bool focused = row_focused(row);
    if (row->closed) {
        // Hover and press do not add up, the stronger one counts: a full press gives 0.08 * 255,
        // an alpha of 20. A row without state gets 0.
        const float h = std::min(1.0f, row->state ? std::max(row->state->hover_t * 0.05f, row->state->press_t * 0.08f) : 0);
        if (h > 0) ui::paint_rect(painter, b, ui::color_with_alpha(aurora.ink, uint32_t(h * 255)), short_radius(b, 9));
        ui::paint_rect(painter, {b.l, b.r, b.b - 1, b.b}, ui::color_with_alpha(aurora.ink, 22));
        // One outline serves both marks here, and selection decides its colour when the card is
        // also focused.
        if (row->selected || focused) row_outline(painter, b, row->selected ? aurora.ink : aurora.accent, 8);
        *text = row->caption.canceled ? aurora.muted : aurora.ink;
        *top = 8;
        return;
    }
    // A dimmed card returns before the glow, the selection outline and the focus mark, so it shows
    // none of them even when selected.
    if (row->dimmed) {
        ui::paint_rect(painter, b, ui::color_with_alpha(aurora.surface, 114), short_radius(b, 18));
        *text = aurora.muted;
        *top = 11;
        return;
    }
    const float v = running_glow(row);
    // no_glow takes away only the radial light; the running outline below still fades in with v.
    const bool radial = v > 0 && !row->no_glow;
    if (radial) {
        with_alpha(painter, v, [&] {
            // The light is centred 6 pixels above the bottom edge. A card 200 wide gets a radius
            // of 120, so it reaches 20 pixels past each side.
            const float cx = float(b.l + b.r) / 2, cy = float(b.b - 6), radius = 0.6f * float(ui::rect_width(b));
            const Rect area{int64_t(cx - radius), int64_t(cx + radius), b.t + 10, int64_t(cy + radius)};
            ui::paint_radial_gradient(painter, area, {cx, cy}, radius, ui::color_with_alpha(aurora.accent, 76),
                                      ui::color_with_alpha(aurora.accent, 0));
        });
    }
    // The surface goes over the radial light and under the outlines. Painted any later it would
    // cover the running and selection outlines.
    paint_glow_rect(painter, b, 18, hover_tint(row, aurora.surface), radial ? 0 : 12);
    if (v > 0)
        with_alpha(painter, v, [&] { row_outline(painter, b, ui::color_blend(aurora.surface, aurora.accent, 0.55f), 17); });
    // This uses the same rectangle and cap as the running outline, so it lies exactly over it.
    if (row->selected) row_outline(painter, b, row->running ? aurora.accent : aurora.ink, 17);
    if (focused) focus_glide_paint(row, painter, b);
    *text = aurora.ink;
    *top = 11;
}

void card_text(Task_Row* row, ui::Painter* painter, Color text, int64_t top) {
    ui::Context* ctx = row->ctx;
    const Rect b = row->bounds;
    // A closed card has no panel around its text, so it is inset by 4 pixels where the others take
    // 13.
    const int64_t L = row->closed ? b.l + 4 : b.l + 13, R = row->closed ? b.r - 4 : b.r - 13, T = b.t + top;
    const Rect kept = painter->clip;
    // The clip is narrowed within the one already set, so a card partly outside its parent's clip
    // does not paint past it. It is put back below whether or not anything was painted.
    painter->clip = {std::max(b.l + 2, kept.l), std::min(R + 2, kept.r), std::max(b.t, kept.t), std::min(b.b, kept.b)};
    if (!ui::rect_empty(painter->clip)) {
        // The number comes first because its painted width decides where the rest of the top line
        // may start.
        const int64_t n =
            ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::XS, row->number, L, T + 9, aurora.muted);
        const Task_Caption& c = row->caption;
        // What stands at the right of the top line starts after the number at the latest, and
        // is cut to the room left there.
        const int64_t g = gap(ctx, Spacing_Size::MD);
        const int64_t after_number = L + n + (n > 0 ? g : 0);
        if (row->closed) {
            const std::string_view done =
                c.canceled ? std::string_view("canceled")
                           : ui::frame_format(ctx, "done %.*s", int(c.finished.size()), c.finished.data());
            // Right-aligned while it fits. With R at 100, a text 70 wide and the number's end at
            // 45, x is 45 instead of 30 and the text is cut to 55.
            const int64_t x = std::max(R - measure(ctx, Face::Mono, Spacing_Size::None, done), after_number);
            ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::None,
                                fit_text(ctx, Face::Mono, Spacing_Size::None, done, R - x), x, T + 9, aurora.muted);
        } else {
            // Without a hardness this stays at R, and the area may then use the line up to one gap
            // before it.
            int64_t hardness_x = R;
            if (!c.hardness.empty()) {
                // A pill is wider than its text, so its padding has to be counted before the value
                // is aligned to the right edge.
                const int64_t w = measure(ctx, Face::Mono, Spacing_Size::None, c.hardness) +
                                  (value_colors_mode == Value_Colors::Pills ? value_pill_padding : 0);
                hardness_x = std::max(R - w, after_number);
                value_paint(painter, ctx, Face::Mono, Spacing_Size::None, c.hardness, hardness_x, R, T + 9,
                            aurora.muted, aurora.surface);
            }
            if (!c.area.empty())
                value_paint(painter, ctx, Face::Sans, Spacing_Size::XS, c.area, L + n + g, hardness_x - g, T + 9,
                            aurora.muted, aurora.surface);
        }
        const Face face = row->closed ? Face::Sans : Face::Sans_Bold;
        for (int64_t i = 0; i < row->line_count; i++)
            ui::paint_text_line(painter, ctx, face, Spacing_Size::MD, row->lines[i], L, T + 28 + title_line_height * i,
                                text);
        // The caption sits below the last title line: at T + 49 for one line, T + 69 for two. A
        // title without lines still takes the room of one.
        task_caption_paint(painter, ctx, c, L, R, T + 29 + title_line_height * std::max<int64_t>(row->line_count, 1),
                           text, aurora.muted, true, row->closed, row->closed ? closed_pill_color() : aurora.surface);
    }
    painter->clip = kept;
}

void list_row_paint(Task_Row* row, ui::Painter* painter) {
    ui::Context* ctx = row->ctx;
    const Rect b = row->bounds;
    paint_glow_rect(painter, b, 18, hover_tint(row, aurora.surface), 12);
    const float v = running_glow(row);
    if (v > 0)
        with_alpha(painter, v, [&] {
            // Here the light starts from the middle of the left edge and is painted after the
            // surface, while a card's lies beneath it.
            paint_radial_glow(painter, b, 18, {float(b.l), float(b.t + b.b) / 2}, 0.55f * float(ui::rect_width(b)), 1.4f);
            row_outline(painter, b, ui::color_blend(aurora.surface, aurora.accent, 0.55f), 17);
        });
    // On a list row selection replaces the focus mark; a card that is neither closed nor dimmed
    // can show both.
    if (row->selected)
        row_outline(painter, b, row->running ? aurora.accent : aurora.ink, 17);
    else if (row_focused(row))
        focus_glide_paint(row, painter, b);

    // C is where title and caption start. The number is right-aligned to end one gap before it, so
    // ids of different lengths line up.
    const int64_t C = b.l + 12 + row->id_width;
    const int64_t n = measure(ctx, Face::Mono, Spacing_Size::XS, row->number);
    ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::XS, row->number, C - gap(ctx, Spacing_Size::LG) - n,
                        b.t + 19, aurora.muted);
    const Rect kept = painter->clip;
    // Set after the number is painted, so this narrower clip holds only for the title and the
    // caption.
    painter->clip = {std::max(b.l, kept.l), std::min(b.r - 8, kept.r), std::max(b.t, kept.t), std::min(b.b, kept.b)};
    if (!ui::rect_empty(painter->clip)) {
        for (int64_t i = 0; i < row->line_count; i++)
            ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::MD, row->lines[i], C,
                                b.t + 19 + title_line_height * i, aurora.ink);
        task_caption_paint(painter, ctx, row->caption, C, b.r - 12,
                           b.t + 20 + title_line_height * std::max<int64_t>(row->line_count, 1), aurora.ink,
                           aurora.muted, false, false, aurora.surface);
    }
    painter->clip = kept;
}

// A fill of `width` from x on the bar's line.
void bar_fill(ui::Painter* painter, int64_t x, int64_t width, int64_t y, Color color) {
    // Narrow rooms and small shares come to a width of 0, which paints nothing.
    if (width < 1) return;
    ui::paint_rect(painter, {x, x + width, y - 3, y + 3}, color, std::min<int64_t>(width, 6) / 2);
}

// The goal's progress bar and its text; returns the new x.
int64_t goal_paint(ui::Painter* painter, ui::Context* ctx, const Task_Caption& c, int64_t x, int64_t right, int64_t y,
                   Color color) {
    const Goal_Progress& p = c.progress;
    // The bar is 40 wide at most and shrinks with the room; a `right` left of x gives 0 instead of
    // a negative width.
    const int64_t W = std::min<int64_t>(std::max<int64_t>(right - x, 0), 40);
    bar_fill(painter, x, W, y, ui::color_with_alpha(color, 35));
    if (p.total >= 1) {
        // With 3 of 8 done and 1 running in a bar of 40, D is 15, and U is 5 raised to 6 so that
        // the running part stays visible. W - D keeps the two within the bar.
        const int64_t D = W * p.done / p.total;
        const int64_t U = std::min(std::max(W * p.running / p.total, p.running >= 1 ? int64_t(6) : int64_t(0)), W - D);
        // The running colour is laid from x under the done part too, so no gap shows at the done
        // part's rounded end.
        if (U >= 1) bar_fill(painter, x, D + U, y, aurora.accent);
        if (D >= 1) ui::paint_rect(painter, {x, x + std::max<int64_t>(D, 6), y - 3, y + 3}, color, 3);
    }
    const int64_t g = gap(ctx, Spacing_Size::MD);
    int64_t next = x + W;
    if (x + W + g < right) {
        const int64_t room = right - (x + W + g);
        std::string text = goal_progress_text(p);
        // Too wide a text is shortened in steps: first "3 of 8 · 1 running", then "3/8 · 1
        // running", and last fit_text cuts what still does not fit.
        if (p.total >= 1 && measure(ctx, Face::Sans, Spacing_Size::XS, text) > room) {
            const std::string runs =
                p.running >= 1 ? base::format(" \u00b7 %lld running", static_cast<long long>(p.running)) : "";
            text = base::format("%lld of %lld%s", static_cast<long long>(p.done), static_cast<long long>(p.total),
                                runs.c_str());
            if (measure(ctx, Face::Sans, Spacing_Size::XS, text) > room)
                text = base::format("%lld/%lld%s", static_cast<long long>(p.done), static_cast<long long>(p.total),
                                    runs.c_str());
        }
        // `text` ends with this block, so what is painted is a copy held by the frame.
        const std::string_view cut = fit_text(ctx, Face::Sans, Spacing_Size::XS, ui::frame_copy(ctx, text), room);
        const int64_t w = ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS, cut, x + W + g, y, color);
        next = x + W + g + w;
    }
    return next + gap(ctx, Spacing_Size::LG);
}

// The readiness part: the ring and "can start", or "waits on …", then " · unblocks N".
int64_t readiness_paint(ui::Painter* painter, ui::Context* ctx, const Task_Caption& c, int64_t x, int64_t right,
                        int64_t y, Color color) {
    std::string_view u;
    if (c.unblocks >= 1) u = ui::frame_format(ctx, "unblocks %lld", static_cast<long long>(c.unblocks));
    // The separator is added only when "can start" or "waits on" stands before it.
    if (!u.empty() && (c.can_start || !c.waits.empty())) u = ui::frame_format(ctx, " \u00b7 %.*s", int(u.size()), u.data());
    // Measured first, so that the text before it is cut to leave this one its room.
    const int64_t uw = measure(ctx, Face::Sans, Spacing_Size::XS, u);
    int64_t end = x;
    if (c.can_start) {
        if (ui::color_alpha(color) != 0) ui::paint_rect_outline(painter, {x + 1, x + 7, y - 3, y + 3}, 2, color, 3);
        // The text starts 13 pixels in, after the ring. With x 0, right 100 and uw 40 it gets 47;
        // when uw takes nearly everything it still gets 1.
        const int64_t room = std::max(right - uw, x + 14) - x - 13;
        const std::string_view text = fit_text(ctx, Face::Sans, Spacing_Size::XS, "can start", room);
        end = x + 13 + ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS, text, x + 13, y, color);
    } else if (!c.waits.empty()) {
        const std::string_view text = waits_text(ctx, c.waits, std::max<int64_t>(right - x - uw, 1));
        end = x + ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS, text, x, y, color);
    }
    if (!u.empty() && end < right) {
        const std::string_view cut = fit_text(ctx, Face::Sans, Spacing_Size::XS, u, right - end);
        end += ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS, cut, end, y, color);
    }
    // With nothing painted x comes back unchanged, so the values that follow start without a stray
    // gap.
    return end > x ? end + gap(ctx, Spacing_Size::LG) : x;
}

}  // namespace

void ember_paint(ui::Painter* painter, int64_t x, int64_t y) {
    // The halo has radius 11 around the dot's centre at x + 4, so it ends at x + 15, where the
    // callers' text begins.
    ui::paint_radial_gradient(painter, {x - 7, x + 15, y - 11, y + 11}, {float(x) + 4, float(y)}, 11,
                              ui::color_with_alpha(aurora.accent, 76), ui::color_with_alpha(aurora.accent, 0));
    if (ui::color_alpha(aurora.accent) != 0) ui::paint_rect(painter, {x, x + 8, y - 4, y + 4}, aurora.accent, 4);
}

// Paints from left to right, moving x on after each part: the error, then either the running time
// and branch, or the goal or readiness, the values and the branch. A running task shows no
// readiness and no values.
void task_caption_paint(ui::Painter* painter, ui::Context* ctx, const Task_Caption& c, int64_t x, int64_t right,
                        int64_t y, Color color, Color muted, bool card, bool closed, Color pill) {
    const int64_t g = gap(ctx, Spacing_Size::MD);
    const auto text_at = [&](Face face, std::string_view text, int64_t at, int64_t room, Color ink) {
        const std::string_view cut = fit_text(ctx, face, Spacing_Size::XS, text, room);
        return ui::paint_text_line(painter, ctx, face, Spacing_Size::XS, cut, at, y, ink);
    };
    if (!c.error.empty()) x += text_at(Face::Sans, c.error, x, right - x, muted) + g;
    bool branch_only = false;
    if (!c.running.empty()) {
        ember_paint(painter, x, y);
        const int64_t w = text_at(Face::Sans_Bold, c.running, x + 15, right - x - 15, aurora.accent_text);
        if (c.branch.empty()) return;
        x += 15 + w + g;
        branch_only = true;
    } else if (!c.branch.empty() && !closed) {
        // An open task with a branch shows the branch in place of its goal bar or readiness.
        branch_only = true;
    }
    if (!branch_only) {
        if (!closed) {
            if (c.goal)
                x = goal_paint(painter, ctx, c, x, right, y, color);
            else
                x = readiness_paint(painter, ctx, c, x, right, y, color);
            // An open card has its hardness and area on the top line, painted by card_text, so its
            // caption ends here.
            if (card) return;
        }
        std::string_view values[2];
        size_t count = 0;
        if (!card && !c.hardness.empty()) values[count++] = c.hardness;
        // A closed card's top line holds the done text instead of the area, so the area is shown
        // here.
        if ((!card || closed) && !c.area.empty()) values[count++] = c.area;
        if (count > 0 && x < right) {
            // The branch follows the values: drawn from the same x it would lie over them.
            const int64_t w =
                values_paint(painter, ctx, Face::Sans, Spacing_Size::XS, {values, count}, " \u00b7 ", x, right, y, muted, pill);
            if (w > 0) x += w + g;
        }
        // Past this point only a closed task can have a branch: an open one with a branch set
        // branch_only above.
        if (c.branch.empty()) return;
    }
    if (x < right) text_at(Face::Mono, c.branch, x, right - x, color);
}

void task_row_paint(ui::Element* e, ui::Painter* painter) {
    // The cast is unchecked, so this receiver may be set only on elements made as a Task_Row.
    auto* row = static_cast<Task_Row*>(e);
    if (!row->card) {
        list_row_paint(row, painter);
        return;
    }
    Color text = aurora.ink;
    int64_t top = 11;
    // The background has to come first: the text lies on it, and it decides the colour and top
    // that card_text takes.
    card_background(row, painter, &text, &top);
    card_text(row, painter, text, top);
}

}  // namespace varnel
