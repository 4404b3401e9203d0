// varnel/overview/timeline_chart.cpp: the Timeline chart element - its geometry, hit test, input
// and paint - and the hover card of the bar under the pointer.
#include "varnel/overview/timeline_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/format.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/preferences.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/prefs/value_colors.h"
#include "varnel/store/dates.h"
#include "varnel/views/date_text.h"
#include "varnel/views/task_row.h"

namespace varnel {

namespace {

using renderer::Face;
using ui::Spacing_Size;

constexpr int64_t bar_height = 15;
// Four pixels more than a bar. timeline_bar_at accepts 2 pixels above and below a bar, 2 + 15 + 2
// = 19, so the bands of neighbouring rows touch without overlapping.
constexpr int64_t row_pitch = 19;
// As wide as a bar is high: a single day at a narrow zoom, say 8 pixels, still gets a round mark
// that can be pointed at.
constexpr int64_t bar_min_width = 15;
constexpr int64_t title_min_width = 101;  // narrower bars show their id alone
// The wheel distance, summed over events, that makes one zoom step.
constexpr float wheel_zoom_step = 60;
// Indexed by the weekday of a day, where 0 is Sunday and 1 is Monday.
constexpr std::string_view weekday_letters = "SMTWTFS";

// Where the days lie in a chart laid out at `b`.
struct Geometry {
    // The day area's left edge, its right edge (exclusive) and its width in pixels.
    int64_t d0 = 0, d1 = 0, w = 0;
    double first = 0, days = 1;  // the visible window
    double ppd = 1;              // pixels per day

    // The left edge of a day's column. The right edge is taken as x_of(day + 1), so neighbouring
    // columns share one value and rounding leaves no seam. With d0 = 110, w = 700, first = 0 and
    // days = 14, day 3 starts at 110 + 150 = 260.
    int64_t x_of(double day) const { return d0 + int64_t((day - first) * double(w) / days); }
};

// Paint, hit test and panning all take their geometry from here, which keeps what is drawn and
// what is pointed at in step. The lower limits guard the divisions: a chart too narrow for its
// margins still has w = 1, a window without days counts as 1 day, and ppd is at least 1.
Geometry geometry_of(const Timeline& t, ui::Rect b) {
    Geometry g;
    g.d0 = b.l + timeline_label_width;
    g.d1 = std::max(b.r - timeline_right_margin, b.l + timeline_label_width + 1);
    g.w = g.d1 - g.d0;
    g.first = t.view_first;
    g.days = t.view_days > 0 ? t.view_days : 1;
    g.ppd = std::max(double(g.w) / g.days, 1.0);
    return g;
}

// One row needs 19 + 10 = 29 and is raised to 32; two rows take 48. chart_paint, timeline_bar_at
// and timeline_lane_height all add up these heights, so a change here moves all three together.
int64_t area_height(const Timeline_Area& a) { return std::max<int64_t>(32, row_pitch * a.rows + 10); }

// The last day is inclusive, hence e + 1. The 2 pixels taken off each side keep bars that meet at
// a day boundary apart: at 50 pixels a day from x = 110, days 0 to 1 span 110 to 210 and the bar
// 112 to 208. While the window moves, the bar's from and to replace first and last.
ui::Rect bar_rect(const Timeline& t, const Geometry& g, const Timeline_Bar& bar, int64_t area_top) {
    const int64_t s = t.moving ? bar.from : bar.first, e = t.moving ? bar.to : bar.last;
    const int64_t left = 2 + g.x_of(double(s));
    const int64_t right = std::max(g.x_of(double(e + 1)) - 2, left + bar_min_width);
    const int64_t top = area_top + 7 + row_pitch * bar.row;
    return {left, right, top, top + bar_height};
}

// Copies into the temporary arena, so that the view outlives the std::string it was made from.
std::string_view temp(std::string_view s) { return base::temp_arena().copy(s); }

// An unchecked cast: the element must have been made with chart_type.
Timeline_Chart* chart_of(ui::Element* e) { return static_cast<Timeline_Chart*>(e); }

// Looks the task up again in the current snapshot. The result can be null, and the callers test
// it.
const Task* bar_task(const App_State& app, const Timeline_Bar& bar) {
    const Project* p = snapshot_project(app.store.snapshot, bar.ref.project);
    return p ? project_task(*p, bar.ref.task) : nullptr;
}

// ---- receivers ----

int64_t chart_height(ui::Element* e) { return timeline_lane_height(chart_of(e)->lane); }
// The height depends on the lane's rows alone, so the width is ignored.
int64_t chart_height_for_width(ui::Element* e, int64_t) { return chart_height(e); }

// An event of the chart at the pointer.
void point_emit(ui::Element* e, ui::Frame_Event_Kind kind) {
    ui::Frame_Event event;
    event.id = e->id;
    event.kind = kind;
    event.point = e->ctx->mouse;
    ui::context_emit(e->ctx, event);
}

// Being pressed is not enough: until press_dragged is set the press may still become a click.
bool chart_dragging(const ui::Element* e) { return e->ctx->active_id == e->id && e->ctx->press_dragged; }

bool chart_mouse_down(ui::Element* e, ui::Mouse_Button button) {
    ui::Context* ctx = e->ctx;
    if (button == ui::Mouse_Button::Right) {
        point_emit(e, ui::Frame_Event_Kind::Context_Menu_Requested);
        return false;
    }
    if (button != ui::Mouse_Button::Left) return false;
    Timeline_Range& range = chart_of(e)->app->overview.timeline;
    // A drag is measured from the range end and the pointer position at the press, not from the
    // previous move, so the rounding to whole days does not add up over many small moves.
    range.drag_end = range.end;
    range.drag_x = ctx->mouse.x;
    return true;
}

bool chart_mouse_moved(ui::Element* e, int64_t x, int64_t) {
    ui::Context* ctx = e->ctx;
    if (ctx->active_id != e->id) return false;
    // The press belongs to the chart, but the range stays put until the press counts as a drag.
    if (!ctx->press_dragged) return true;
    Timeline_Chart* c = chart_of(e);
    Timeline_Range& range = c->app->overview.timeline;
    const Geometry g = geometry_of(*c->timeline, e->bounds);
    // Whole days: at 50 pixels a day, 120 pixels to the right are 2.4 days, rounded to 2, and the
    // end becomes drag_end - 2.
    const int64_t n = ui::round_half_away(double(x - range.drag_x) / g.ppd);
    // Dragging to the right shows earlier days.
    if (timeline_end_set(range, range.drag_end - n)) c->app->shell.rebuild = true;
    // The drag and the horizontal wheel set this; the Earlier, Later and Today tools move the same
    // end without it.
    range.direct = true;
    return true;
}

bool chart_clicked(ui::Element* e) {
    // Letting go after a drag must not open the task that happens to lie under the pointer.
    if (e->ctx->press_dragged) return true;
    point_emit(e, ui::Frame_Event_Kind::Activated);
    return true;
}

bool chart_wheel(ui::Element* e, float delta_x, float delta_y) {
    Timeline_Chart* c = chart_of(e);
    App_State& app = *c->app;
    Timeline_Range& range = app.overview.timeline;
    const ui::Modifiers mods = e->ctx->current_modifiers;
    if (mods.has(ui::Modifier::Control) || mods.has(ui::Modifier::Super)) {
        // Small deltas are summed until they make a step: three events of 25 reach 75, which
        // passes 60 on the third and zooms once.
        range.wheel_zoom += delta_y;
        if (std::fabs(range.wheel_zoom) >= wheel_zoom_step) {
            const Timeline_Zoom zoom = timeline_zoom_step(range.zoom, range.wheel_zoom > 0 ? 1 : -1);
            // Cleared even when the zoom is already at its end, so that turning back starts from
            // zero. What went beyond the step, 15 of 75, is dropped.
            range.wheel_zoom = 0;
            if (zoom != range.zoom) {
                range.zoom = zoom;
                app.shell.rebuild = true;
                preferences_save(app);
            }
        }
        // Handled even when no step was reached; otherwise the view would scroll between two zoom
        // steps.
        return true;
    }
    // The horizontal part must clearly outweigh the vertical one, so that a slightly slanted
    // scroll still goes to the view: 10 across and 8 down does not pan, as 10 is not above 12.
    if (std::fabs(delta_x) > 1.5f * std::fabs(delta_y)) {
        const Geometry g = geometry_of(*c->timeline, e->bounds);
        // The range moves by whole days, so the fraction is carried in wheel_pan. At 50 pixels a
        // day a delta of 30 gives 0.6: no move, 0.6 kept. The next 30 gives 1.2: one day, 0.2
        // kept. Truncation works alike for negative deltas.
        const float v = float(double(delta_x) / g.ppd) + range.wheel_pan;
        const int64_t n = int64_t(std::trunc(v));
        range.wheel_pan = v - float(n);
        if (timeline_end_set(range, range.end + n)) app.shell.rebuild = true;
        range.direct = true;
        return true;
    }
    return false;  // the view scrolls
}

ui::Cursor chart_cursor(ui::Element* e) {
    // Tested first because timeline_chart_hovered is false during a drag, which would otherwise
    // show the arrow.
    if (chart_dragging(e)) return ui::Cursor::Resize_H;
    if (!timeline_chart_hovered(e)) return ui::Cursor::Arrow;
    Timeline_Chart* c = chart_of(e);
    Timeline_Bar bar;
    ui::Rect r;
    const ui::Point m = e->ctx->mouse;
    return timeline_bar_at(*c->timeline, c->lane, e->bounds, m.x, m.y, &bar, &r) ? ui::Cursor::Hand : ui::Cursor::Arrow;
}

ui::Inspect_Properties chart_inspect(ui::Element* e) {
    Timeline_Chart* c = chart_of(e);
    const Project* p = snapshot_project(c->app->store.snapshot, c->lane.project);
    const std::string name = p ? p->name : std::string();
    return {.role = "image",
            .name = ui::frame_format(e->ctx, "%s timeline", name.c_str()),
            .value = ui::frame_format(e->ctx, "%lld tasks in %lld areas", (long long)c->lane.bar_count(),
                                      (long long)c->lane.areas.size()),
            .has_value = true};
}

// ---- paint ----

// The header's columns: fills, rules, month names, weekday letters and day numbers.
void columns_paint(Timeline_Chart* c, ui::Painter* painter, const Geometry& g) {
    const Timeline& t = *c->timeline;
    ui::Context* ctx = c->ctx;
    const ui::Rect b = c->bounds;
    const int64_t bottom = b.b - 8, month_y = b.t + 11, day_y = b.t + 27;
    const std::span<const Timeline_Day> days = t.moving ? t.around : t.days;
    // The index of the first entry in the numbering that t.today and x_of use, where 0 is the
    // first day of t.days. It lets the loop run over either list with the same arithmetic.
    const int64_t base = t.moving ? t.around_first : 0;
    const ui::Rect saved = painter->clip;
    // In a moving window columns can be cut by the left edge, so the clip keeps them out of the
    // label column. The left rule is painted here because day 0 need not lie at that edge now.
    if (t.moving) {
        painter->clip = ui::rect_intersect(saved, {g.d0, g.d1, saved.t, saved.b});
        ui::paint_rect(painter, {g.d0, g.d0 + 1, b.t, bottom}, aurora.line);
    }
    // Numbers on every day from 24 pixels a day, on every other day from 16, else on Mondays: 28
    // days on 700 pixels are 25 each, 90 days fewer than 8.
    const int step = g.ppd >= 24 ? 1 : g.ppd >= 16 ? 2 : 7;
    // Today is always numbered, so close neighbours give way to it. With Monday labels and today a
    // Wednesday, Monday is 2 days away and loses its number.
    const int64_t near = step == 1 ? 0 : step == 2 ? 1 : 2;  // days around today left unnumbered
    // The smallest value lets every weekday letter through until a month name has been painted.
    int64_t label_end = std::numeric_limits<int64_t>::min();
    // Month names and weekday letters share one text line. The name starts 4 pixels in and
    // label_end lies 4 pixels past its end, and columns that start before it get no letter.
    const auto month_label = [&](int64_t x0, int64_t month) {
        const int64_t w = ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::XS, month_short_name(month),
                                              x0 + 4, month_y, aurora.ink);
        label_end = x0 + w + 8;
    };
    for (size_t k = 0; k < days.size(); k++) {
        const Timeline_Day& day = days[k];
        const int64_t i = base + int64_t(k);
        const int64_t x0 = g.x_of(double(i)), x1 = g.x_of(double(i + 1));
        if (t.moving && (x1 <= g.d0 || x0 >= g.d1)) continue;
        // Today and the weekends are shaded.
        if (i == t.today)
            ui::paint_rect(painter, {x0, x1, b.t + timeline_header_height, bottom}, ui::color_with_alpha(aurora.ink, 0x13));
        else if (day.weekend)
            ui::paint_rect(painter, {x0, x1, b.t + timeline_header_height, bottom}, ui::color_with_alpha(aurora.ink, 0x0A));
        // Rules: a tall one where a month starts, a day rule where the days are wide or on Mondays.
        const bool month_start = day.day == 1 && x0 > g.d0;
        const bool day_rule = g.ppd >= 16 || day.weekday == 1;
        // A month that starts right at the left edge gets no name here, since chart_paint already
        // writes the first day's month in the label column. Day 0 of a resting window still gets
        // its rule, from the very top of the chart.
        if (month_start || (i == 0 && !t.moving)) {
            ui::paint_rect(painter, {x0, x0 + 1, i == 0 ? b.t : b.t + 4, bottom}, aurora.line);
            if (month_start) month_label(x0, day.month);
        } else if (day_rule) {
            ui::paint_rect(painter, {x0, x0 + 1, b.t + timeline_header_height, bottom}, aurora.line);
        }
        // Labels on every day, every other day or on Mondays, and always on today.
        const bool pick = step == 1 || (step == 2 ? (t.serial + i) % 2 == 0 : day.weekday == 1);
        // With a number on every day near is 0, so every day but today passes the distance test;
        // today passes by the first test.
        if (i != t.today && !(pick && std::llabs(i - t.today) > near)) continue;
        const int64_t centre = (x0 + x1) / 2;
        // A column cut by an edge keeps its labels as long as its centre is inside the day area.
        if (t.moving && (centre < g.d0 || centre >= g.d1)) continue;
        if (g.ppd >= 24 && x0 >= label_end) {
            const std::string_view letter = weekday_letters.substr(size_t(day.weekday), 1);
            const int64_t w = text_width(ctx, Face::Mono, Spacing_Size::None, letter);
            ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::None, letter, centre - w / 2, month_y, aurora.muted);
        }
        const bool is_today = i == t.today;
        const Face face = is_today ? Face::Mono_Bold : Face::Mono;
        const std::string_view number = ui::frame_format(ctx, "%lld", (long long)day.day);
        const int64_t w = text_width(ctx, face, Spacing_Size::XS, number);
        // Centred, but pushed left to stay inside the chart on the right. The left limit is
        // applied last and wins when both cannot hold.
        const int64_t x = std::max(std::min(centre - w / 2, b.r - w), g.d0);
        ui::paint_text_line(painter, ctx, face, Spacing_Size::XS, number, x, day_y, is_today ? aurora.ink : aurora.muted);
    }
    painter->clip = saved;
}

void bar_paint(Timeline_Chart* c, ui::Painter* painter, const Timeline_Bar& bar, ui::Rect r, bool hovered) {
    ui::Context* ctx = c->ctx;
    const int64_t w = ui::rect_width(r);
    // Half the shorter side, at most 7, so that the ends are round and a narrow bar does not get
    // corners larger than itself.
    const int64_t radius = std::min<int64_t>(w, bar_height) / 2;
    const ui::Color done_fill = ui::color_with_alpha(aurora.ink, 0x13);
    switch (bar.kind) {
        case Timeline_Kind::Done: ui::paint_rect(painter, r, done_fill, radius); break;
        case Timeline_Kind::Canceled: {
            const ui::Color edge = ui::color_blend(aurora.surface, aurora.muted, 0.45f);
            if (ui::color_alpha(edge) != 0)
                ui::paint_rect_outline(painter, {r.l + 1, r.r - 1, r.t + 1, r.b - 1}, 1, edge,
                                       std::min<int64_t>(w - 2, 13) / 2);
            break;
        }
        case Timeline_Kind::Running:
            // The surface goes under the wash so that the rules and shading of the columns do not
            // show through.
            ui::paint_rect(painter, r, aurora.surface, radius);
            ui::paint_rect(painter, r, aurora.accent_wash, radius);
            ui::paint_rect_outline(painter, r, 2, ui::color_blend(aurora.surface, aurora.accent, 0.55f), radius);
            break;
        case Timeline_Kind::Idle: {
            // Solid for seven tenths, then fading out: still open, no end yet.
            const int64_t solid = r.l + 7 * w / 10;
            const ui::Rect saved = painter->clip;
            // The full rounded shape is painted but cut at the solid part: the left end stays
            // round and the cut is straight, where the gradient takes over in the same colour. For
            // a bar 100 wide the cut is at 70.
            painter->clip = ui::rect_intersect(saved, {r.l, solid, r.t, r.b});
            ui::paint_rect(painter, r, done_fill, radius);
            painter->clip = saved;
            ui::paint_linear_gradient(painter, {solid, r.r, r.t, r.b}, false, done_fill, ui::color_with_alpha(done_fill, 0));
            break;
        }
    }
    // One pixel outside the bar, so it is painted before the clip is narrowed to the bar.
    if (hovered)
        ui::paint_rect_outline(painter, {r.l - 1, r.r + 1, r.t - 1, r.b + 1}, 2, aurora.ink,
                               std::min<int64_t>(w + 2, 17) / 2);

    // The marker, the id and, on a wide bar, the title.
    const ui::Rect saved = painter->clip;
    // The earlier clip stays in force, so text is also cut where the day area or the view ends.
    painter->clip = ui::rect_intersect(saved, r);
    const int64_t y = r.t + 7;
    int64_t id_x = r.l + 6;
    Face face = Face::Mono;
    ui::Color color = aurora.ink;
    if (bar.kind == Timeline_Kind::Canceled) color = aurora.muted;
    if (bar.kind == Timeline_Kind::Running) {
        ui::paint_rect(painter, ui::rect_xywh(r.l + 6, r.t + 4, 6, 6), aurora.accent, 3);
        // The marker covers 6 to 12 from the bar's left edge, which leaves 5 pixels before the id.
        id_x = r.l + 17;
        face = Face::Mono_Bold;
        color = aurora.accent_text;
    } else if (bar.kind == Timeline_Kind::Idle) {
        ui::paint_rect_outline(painter, ui::rect_xywh(r.l + 7, r.t + 5, 5, 5), 1, aurora.muted, 2);
        id_x = r.l + 18;
    }
    // An id is shown whole or not at all: on a bar of a day or two at the widest zoom a part
    // of one reads as another number.
    int64_t id_w = 0;
    if (bar.id >= 1) {
        const std::string_view id = ui::frame_format(ctx, "%lld", (long long)bar.id);
        id_w = text_width(ctx, face, Spacing_Size::None, id);
        // Compared with the clip, not the bar, so a bar partly out of view drops its id as well.
        // Setting the width back to 0 lets the title move up to the id's place.
        if (id_x >= painter->clip.l && id_x + id_w <= painter->clip.r)
            ui::paint_text_line(painter, ctx, face, Spacing_Size::None, id, id_x, y, color);
        else
            id_w = 0;
    }
    if (w >= title_min_width) {
        if (const Task* task = bar_task(*c->app, bar)) {
            // Six pixels after the id. The title is fitted to end 6 pixels before the clip's right
            // edge, so a bar that runs out of view shortens it in time.
            const int64_t x = id_x + id_w + 6;
            const std::string_view title = shown_text(ctx, task_display_title_view(task->fields, task_name(*task)));
            ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::None,
                                fit_text(ctx, Face::Sans, Spacing_Size::None, title, painter->clip.r - x - 6), x, y, aurora.muted);
        }
    }
    painter->clip = saved;
}

void chart_paint(ui::Element* e, ui::Painter* painter) {
    Timeline_Chart* c = chart_of(e);
    const Timeline& t = *c->timeline;
    // Without days there is nothing to draw, and t.days[0] is read below.
    if (t.days.empty()) return;
    ui::Context* ctx = e->ctx;
    const ui::Rect b = e->bounds;
    const Geometry g = geometry_of(t, b);

    // The month of the first day names the label column.
    const std::string_view month = fit_text(ctx, Face::Sans_Bold, Spacing_Size::XS, month_short_name(t.days[0].month), 96);
    ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::XS, month, b.l + 10, b.t + 11, aurora.ink);
    columns_paint(c, painter, g);
    ui::paint_rect(painter, {b.l + 6, b.r - 6, b.t + timeline_header_height - 1, b.t + timeline_header_height}, aurora.line);

    Timeline_Bar hovered;
    ui::Rect hovered_rect;
    // The hit test runs once for the chart; the loop then compares each bar's ref with the one
    // found.
    const bool any_hovered = timeline_chart_hovered(e) &&
                             timeline_bar_at(t, c->lane, b, ctx->mouse.x, ctx->mouse.y, &hovered, &hovered_rect);

    // Only the areas and bars inside the clip are drawn: a lane of a busy project is far taller
    // than the view.
    const ui::Rect clip = painter->clip;
    int64_t top = b.t + timeline_header_height;
    for (size_t a = 0; a < c->lane.areas.size(); a++) {
        const Timeline_Area& area = c->lane.areas[a];
        const int64_t height = area_height(area);
        if (top >= clip.b || top + height <= clip.t) {
            // A skipped area still takes its height, or the areas after it would be drawn too high
            // and no longer match the hit test.
            top += height;
            continue;
        }
        // The first area has the header's line above it already.
        if (a > 0) ui::paint_rect(painter, {b.l + 6, b.r - 6, top, top + 1}, aurora.line);
        if (!area.name.empty())
            value_paint(painter, ctx, Face::Sans, Spacing_Size::XS, area.name, b.l + 10, b.l + 102, top + 14, aurora.ink,
                        aurora.surface);
        else
            ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS,
                                fit_text(ctx, Face::Sans, Spacing_Size::XS, "No area", 92), b.l + 10, top + 14,
                                aurora.muted);
        const ui::Rect saved = painter->clip;
        // Narrowed after the area's name is painted: the name stands in the label column, which
        // this clip shuts out to keep moving bars off it.
        if (t.moving) painter->clip = ui::rect_intersect(saved, {g.d0, g.d1, saved.t, saved.b});
        for (const Timeline_Bar& bar : area.bars) {
            const ui::Rect r = bar_rect(t, g, bar, top);
            if (r.t - 1 >= clip.b || r.b + 1 <= clip.t) continue;  // the hover ring's pixel included
            bar_paint(c, painter, bar, r, any_hovered && bar.ref == hovered.ref);
        }
        painter->clip = saved;
        top += height;
    }
}

// timeline_popup_paint compares this name before it casts the hovered element, so the two strings
// must stay equal.
const ui::Element_Type chart_type{
    "Timeline_Chart", true,
    ui::Control_Receiver{.get_height = chart_height,
                         .get_height_for_width = chart_height_for_width,
                         .paint = chart_paint,
                         .get_cursor = chart_cursor,
                         .inspect = chart_inspect},
    ui::Input_Receiver{.mouse_moved = chart_mouse_moved,
                       .mouse_down = chart_mouse_down,
                       .mouse_wheel = chart_wheel,
                       .clicked = chart_clicked}};

// ---- the hover card ----

// "%s · %d %s" of the finished date and the days from start to finish, counting both; the
// date alone when the two do not read as dates in that order.
std::string_view finished_value(const Task_Fields& f, Date_Format format) {
    const std::string_view date = date_text(f.finished, format, Date_Form::Short);
    int64_t start = 0, end = 0;
    if (!date_parse(f.started, &start) || !date_parse(f.finished, &end) || end < start) return date;
    // The parsed dates are in nanoseconds and the divisor is one day, computed in 64 bits because
    // it does not fit in 32. From 3 June to 5 June the difference is 2 days and n is 3; equal
    // dates give 1.
    const int64_t n = (end - start) / (int64_t(86400) * 1000000000) + 1;
    return temp(base::format("%.*s \xC2\xB7 %lld %s", int(date.size()), date.data(), (long long)n, n == 1 ? "day" : "days"));
}

}  // namespace

Timeline_Chart* timeline_chart_make(ui::Element* parent, const Timeline* timeline, const Timeline_Lane& lane,
                                    App_State* app) {
    auto* c = ui::element_make_in_scope<Timeline_Chart>(parent->ctx, parent, "chart", {ui::Element_Flag::H_Fill}, chart_type);
    // The pointer is kept as it is, so the Timeline must live until the chart has been painted and
    // has handled its input.
    c->timeline = timeline;
    c->lane = lane;
    c->app = app;
    return c;
}

// The 48 are the 40 of the header and 8 at the bottom, where the column rules end. Areas of 1 and
// 3 rows give 48 + 32 + 67 = 147.
int64_t timeline_lane_height(const Timeline_Lane& lane) {
    int64_t h = 48;
    for (const Timeline_Area& a : lane.areas) h += area_height(a);
    return h;
}

// Walks down the areas as chart_paint does and tests the same bar_rect. The two results are
// written on a hit alone, so callers must look at the return value first.
bool timeline_bar_at(const Timeline& timeline, const Timeline_Lane& lane, ui::Rect bounds, int64_t x, int64_t y,
                     Timeline_Bar* bar, ui::Rect* rect) {
    if (!ui::rect_contains(bounds, x, y)) return false;
    const Geometry g = geometry_of(timeline, bounds);
    int64_t top = bounds.t + timeline_header_height;
    for (const Timeline_Area& area : lane.areas) {
        const int64_t h = area_height(area);
        if (y >= top && y < top + h) {
            for (const Timeline_Bar& b : area.bars) {
                const ui::Rect r = bar_rect(timeline, g, b, top);
                if (x >= r.l && x < r.r && y >= r.t - 2 && y < r.t + 17) {
                    *bar = b;
                    *rect = r;
                    return true;
                }
            }
            // No other area needs a look, as a bar's band stays inside its own: with 2 rows the
            // last band ends at 7 + 19 + 17 = 43 of 48.
            return false;
        }
        top += h;
    }
    return false;
}

// Rows are packed from the front, so a task without a start date has Finished right after Created.
// Entries from the returned count on are left as they were.
int64_t timeline_card_rows(const Task_Fields& f, Date_Format format, Timeline_Card_Row rows[3]) {
    int64_t count = 0;
    if (!f.created.empty()) rows[count++] = {"Created", date_text(f.created, format, Date_Form::Short)};
    if (!f.started.empty()) rows[count++] = {"Started", date_text(f.started, format, Date_Form::Short)};
    if (!f.finished.empty() && (f.status == "done" || f.status == "canceled"))
        rows[count++] = {"Finished", finished_value(f, format)};
    return count;
}

ui::Rect timeline_card_place(ui::Rect chart, ui::Rect bar, int64_t content_height, int64_t clip_bottom) {
    const int64_t width = std::min<int64_t>(ui::rect_width(chart), timeline_card_width);
    const int64_t height = content_height + 48;
    // In a chart from 0 to 800 with a card of 300, a bar at 700 asks for 660 and gets 500; a bar
    // at 20 asks for -20 and gets 0.
    const int64_t left = std::min(std::max(chart.l, bar.l - 40), chart.r - width);
    const int64_t below = bar.b + 8;
    // A bar from 200 to 215 and a card 123 high: below it would run from 223 to 346, so with a
    // clip ending at 340 it starts at 200 - 8 - 123 = 69 instead.
    const int64_t top = below + height <= clip_bottom ? below : bar.t - 8 - height;
    return {left, left + width, top, top + height};
}

bool timeline_chart_hovered(const ui::Element* chart) {
    const ui::Context* ctx = chart->ctx;
    // An element without an id must not match a hovered_id of 0. Leaving drags out hides the card
    // and the hover ring while the range is being moved.
    return ctx->mouse_inside && chart->id != 0 && ctx->hovered_id == chart->id && !chart_dragging(chart);
}

void timeline_popup_paint(ui::Element* column, ui::Painter* painter) {
    ui::Context* ctx = column->ctx;
    ui::Element* e = ui::context_element(ctx, ctx->hovered_id);
    // The hovered element can be anything in the window, so its type name is checked before
    // chart_of casts it.
    if (!e || e->struct_name != "Timeline_Chart" || !timeline_chart_hovered(e)) return;
    Timeline_Chart* c = chart_of(e);
    Timeline_Bar bar;
    ui::Rect br;
    if (!timeline_bar_at(*c->timeline, c->lane, e->bounds, ctx->mouse.x, ctx->mouse.y, &bar, &br)) return;
    const App_State& app = *c->app;
    const Project* project = snapshot_project(app.store.snapshot, bar.ref.project);
    const Task* task = bar_task(app, bar);
    if (!project || !task) return;
    const Task_Fields& f = task->fields;
    const Date_Format format = app.settings.date_format;

    Timeline_Card_Row rows[3];
    const int64_t count = timeline_card_rows(f, format, rows);

    const ui::Rect cb = e->bounds;
    // Needed before the card is placed, because the title's line count decides the height. It must
    // stay the same width that timeline_card_place computes.
    const int64_t width = std::min<int64_t>(ui::rect_width(cb), timeline_card_width);
    std::string_view lines[2];
    const int64_t line_count = title_lines(ctx, Face::Sans_Bold, Spacing_Size::SM, shown_text(ctx, task_display_title_view(f, task_name(*task))),
                                           width - 28, 2, lines);
    // Two title lines and three rows give 38 + 54 = 92, and the card is 48 taller, 140.
    const ui::Rect card = timeline_card_place(cb, br, row_pitch * line_count + 18 * count, painter->clip.b);
    const int64_t radius = ui::theme_radius(ctx->theme, Spacing_Size::MD);
    paint_glow_rect(painter, card, radius, aurora.surface, 16);
    ui::paint_rect_outline(painter, card, 1, aurora.line, radius);

    const ui::Rect saved = painter->clip;
    painter->clip = ui::rect_intersect(saved, ui::rect_inset(card, 2));
    const int64_t x0 = card.l + 14, limit = card.r - 14;
    // Project, id and area on the first line.
    int64_t x = x0;
    // Each piece moves x on by its painted width, and the next is fitted into what is left up to
    // limit.
    x += ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS,
                             fit_text(ctx, Face::Sans, Spacing_Size::XS, project->name, limit - x), x, card.t + 19,
                             aurora.muted);
    if (f.id >= 1) {
        x += 8;
        x += ui::paint_text_line(painter, ctx, Face::Mono, Spacing_Size::XS,
                                 fit_text(ctx, Face::Mono, Spacing_Size::XS, ui::frame_format(ctx, "%lld", (long long)f.id),
                                          limit - x),
                                 x, card.t + 19, aurora.muted);
    }
    if (!f.area.empty() && x + 8 < limit)
        value_paint(painter, ctx, Face::Sans, Spacing_Size::XS, f.area, x + 8, limit, card.t + 19, aurora.muted,
                    aurora.surface);
    for (int64_t i = 0; i < line_count; i++)
        ui::paint_text_line(painter, ctx, Face::Sans_Bold, Spacing_Size::SM, lines[i], x0, card.t + 39 + row_pitch * i,
                            aurora.ink);
    // The widest label sets where the values start, so that they line up in one column.
    int64_t label_w = 0;
    for (int64_t i = 0; i < count; i++) label_w = std::max(label_w, text_width(ctx, Face::Sans, Spacing_Size::XS, rows[i].label));
    for (int64_t i = 0; i < count; i++) {
        const int64_t y = card.t + 45 + row_pitch * line_count + 18 * i;
        ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS, rows[i].label, x0, y, aurora.muted);
        const int64_t vx = card.l + label_w + 26;
        ui::paint_text_line(painter, ctx, Face::Sans, Spacing_Size::XS,
                            fit_text(ctx, Face::Sans, Spacing_Size::XS, rows[i].value, limit - vx), vx, y, aurora.ink);
    }
    painter->clip = saved;
}

}  // namespace varnel
