// varnel/overview/timeline_view.cpp: the Timeline view's build - the range and zoom tools in the
// row under the title bar, one card per project lane with its header and chart, the empty
// note, and what the tools and charts reported: moving the range, changing the zoom, opening
// a task or its item menu.
#include <algorithm>
#include <string>

#include "base/arena.h"
#include "base/format.h"
#include "ui/box.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/paint.h"
#include "ui/panel.h"
#include "ui/scroll.h"
#include "varnel/app_state.h"
#include "varnel/overview/dashboard.h"
#include "varnel/overview/home.h"
#include "varnel/overview/home_layout.h"
#include "varnel/overview/timeline.h"
#include "varnel/overview/timeline_chart.h"
#include "varnel/overview/timeline_view.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/preferences.h"
#include "varnel/store/dates.h"
#include "varnel/views/date_text.h"
#include "varnel/views/events.h"
#include "varnel/views/filter_row.h"
#include "varnel/views/pane.h"

namespace varnel {

namespace {

using renderer::Face;
using ui::Spacing_Size;

// Also the width of the two arrow tools, which makes them round.
constexpr int64_t tool_height = 24;
constexpr std::string_view range_sample = "28 Sep \xE2\x80\x93 28 Sep";  // the widest short range

enum class Tool_Kind : int64_t { Range = 0, Earlier = 1, Later = 2, Today = 3, Zoom = 4 };

// What tool_paint needs of a tool. It lives in the temporary arena and hangs on the box's user
// pointer; text is a view, so its characters must last until the paint.
struct Timeline_Tool {
    Tool_Kind kind = Tool_Kind::Range;
    std::string_view text;
    bool selected = false;
};

std::string_view temp(std::string_view s) { return base::temp_arena().copy(s); }

// Tool widths are taken from the bold text even where the regular face is painted.
int64_t caption_bold_width(ui::Context* ctx, std::string_view text) {
    return ui::text_size_styled(ctx, ui::Text_Style::Caption, text, true).width;
}

void tool_paint(ui::Box* box, ui::Painter* painter) {
    const auto* tool = static_cast<const Timeline_Tool*>(box->user);
    ui::Context* ctx = box->ctx;
    const ui::Rect b = box->bounds;
    const int64_t radius = ui::rect_height(b) / 2;
    // The range label is not a button, so it shows no hover.
    const float h = tool->kind == Tool_Kind::Range ? 0 : hover_amount(box);
    if (tool->selected)
        ui::paint_rect(painter, b, aurora.ink, radius);
    else if (h > 0)
        ui::paint_rect(painter, b, ui::color_with_alpha(aurora.hover, uint32_t(h * 255)), radius);
    const bool disabled = box->flags.has(ui::Element_Flag::Disabled);
    // The focus ring appears for keyboard focus alone, not after a click on the tool.
    if (box->id != 0 && ctx->focused_id == box->id && ctx->focus_from_keyboard && !disabled) {
        // An inset of 2 on each side would leave nothing of a box 4 pixels wide or high.
        const ui::Rect ring = ui::rect_width(b) > 4 && ui::rect_height(b) > 4 ? ui::rect_inset(b, 2) : b;
        ui::paint_rect_outline(painter, ring, 1, tool->selected ? aurora.surface : aurora.ink, std::max<int64_t>(radius - 2, 0));
    }
    const ui::Color fg = tool->selected ? aurora.surface : ui::color_blend(aurora.muted, aurora.ink, h);
    const float cx = float(b.l + b.r) / 2, cy = float(b.t + radius);
    if (tool->kind == Tool_Kind::Earlier || tool->kind == Tool_Kind::Later) {
        // The sign mirrors one chevron: with -1 the tip lies 2.5 pixels left of the centre and the
        // open ends 2 pixels right of it.
        const float a = tool->kind == Tool_Kind::Earlier ? -1.0f : 1.0f;
        const ui::Float2 points[] = {{cx - 2 * a, cy - 4.5f}, {cx + 2.5f * a, cy}, {cx - 2 * a, cy + 4.5f}};
        ui::paint_polyline(painter, points, fg, false, 1.5f);
        return;
    }
    const bool bold = tool->kind == Tool_Kind::Range || tool->selected;
    const int64_t w = ui::text_size_styled(ctx, ui::Text_Style::Caption, tool->text, bold).width;
    ui::paint_text_styled(painter, ctx, ui::Text_Style::Caption, tool->text, (b.l + b.r - w) / 2, (b.t + b.b) / 2,
                          tool->kind == Tool_Kind::Range ? aurora.ink : fg, bold);
}

// A tool's width, measured bold whether or not it is selected, so that selecting it does not
// move its neighbours; the range label is at least as wide as the widest short range unless
// the row is short of room (`compact`).
int64_t tool_width(ui::Context* ctx, Tool_Kind kind, std::string_view text, bool compact = false) {
    // 12 pixels on each side of the text.
    if (kind == Tool_Kind::Today || kind == Tool_Kind::Zoom) return caption_bold_width(ctx, text) + 24;
    if (kind == Tool_Kind::Range)
        return 24 + std::max(caption_bold_width(ctx, text), compact ? 0 : caption_bold_width(ctx, range_sample));
    return tool_height;
}

ui::Box* tool_make(ui::Element* parent, std::string_view key, std::string_view name, Tool_Kind kind,
                   std::string_view text, bool selected, bool enabled, bool compact = false) {
    ui::Context* ctx = parent->ctx;
    auto* tool = base::temp_arena().make<Timeline_Tool>();
    tool->kind = kind;
    tool->text = text;
    tool->selected = selected;
    int64_t width = tool_width(ctx, kind, text, compact);
    // A plain box that can't be activated, described by its text as a value. The enabled argument
    // has no effect on it.
    if (kind == Tool_Kind::Range) {
        ui::Box* box = ui::box_make(parent, key, width, tool_height, {}, tool_paint, tool);
        box->inspect_props = {.role = "text", .name = name, .value = text, .has_value = true};
        return box;
    }
    ui::Box* box = ui::button_box_make(parent, key, width, tool_height, tool_paint, tool, name);
    box->inspect_props.activatable = enabled;
    if (kind == Tool_Kind::Zoom) {
        box->inspect_props.has_selected = true;
        box->inspect_props.selected = selected;
    }
    // A disabled tool is dimmed and keeps its width, so the tools beside it stay where they are
    // when it changes.
    if (!enabled) {
        box->flags.add(ui::Element_Flag::Disabled);
        box->opacity = 0.4f;
    }
    return box;
}

// The zoom buttons' texts where the row is short of room, in the order of timeline_zooms.
constexpr std::string_view zoom_short_labels[] = {"1w", "2w", "4w", "3m"};
// The two lists are read with the same index, so a zoom added to one must be added to the other.
static_assert(std::size(zoom_short_labels) == std::size(timeline_zooms));

// How the tools are written: in full while they fit the row beside what it already holds,
// else with short zoom labels, else also with the range label only as wide as its text.
struct Tool_Texts {
    bool short_zooms = false;
    bool compact_range = false;
};
// Must run before the tool groups are added to the row, since every child already there is taken
// off the room.
Tool_Texts tool_texts(ui::Element* row, std::string_view range) {
    ui::Context* ctx = row->ctx;
    const int64_t gap = ui::theme_gap(ctx->theme, Spacing_Size::MD), pad = ui::theme_padding(ctx->theme, Spacing_Size::XS);
    // The row's layout: 16 pixels at each end, a gap after each element.
    int64_t room = ui::rect_width(ctx->viewport) - 32;
    for (ui::Element* c = row->children.head; c; c = c->node.next) room -= ui::element_width(c) + gap;
    const auto width = [&](Tool_Texts t) {
        // Two groups with padding at both ends make 4 pads, with one gap between the groups and
        // none between the tools inside. The arrows, the range label, Today and the zooms follow.
        // A tool added to a group must be added here too.
        int64_t w = 4 * pad + gap + 2 * tool_height + tool_width(ctx, Tool_Kind::Range, range, t.compact_range) +
                    tool_width(ctx, Tool_Kind::Today, "Today");
        for (size_t i = 0; i < std::size(timeline_zooms); i++)
            w += tool_width(ctx, Tool_Kind::Zoom, t.short_zooms ? zoom_short_labels[i] : timeline_zooms[i].label);
        return w;
    };
    // From the widest to the narrower, and the first that fits is used. The narrowest form is
    // returned without a test, as there is nothing left to shorten.
    for (Tool_Texts t : {Tool_Texts{}, Tool_Texts{true, false}})
        if (width(t) <= room) return t;
    return {true, true};
}

// No spacing between the tools and the XS padding around them: tool_texts counts on both.
ui::Panel* tool_group(ui::Element* row, std::string_view key) {
    ui::Panel* group = ui::panel_make(row, key, true, Spacing_Size::None, Spacing_Size::XS);
    group->control.paint = filter_pill_paint;
    return group;
}

// "3 done · 1 running · 2 in progress · 1 canceled", the kinds without bars left out.
std::string lane_summary(const Timeline_Lane& lane) {
    std::string text;
    for (Timeline_Kind kind : timeline_summary_order) {
        const int64_t n = lane.counts[int(kind)];
        if (n <= 0) continue;
        // Written before each part but the first, so that kinds left out leave no stray dots. A
        // lane without counts gives an empty text.
        if (!text.empty()) text += " \xC2\xB7 ";
        const std::string_view word = timeline_kind_word(kind);
        text += base::format("%lld %.*s", (long long)n, int(word.size()), word.data());
    }
    return text;
}

ui::Panel* card_make(ui::Element* parent, std::string_view key) {
    ui::Panel* card = ui::panel_make(parent, key, false, Spacing_Size::None, Spacing_Size::MD);
    card->flags.add(ui::Element_Flag::H_Fill);
    card->control.paint = card_shadow_paint;
    return card;
}

}  // namespace

// Makes the tools and takes their events in the same pass. The range label is written before those
// events are applied, so each change asks for a rebuild to show the new range.
void build_timeline_controls(ui::Element* row, App_State& app) {
    if (app.store.snapshot.projects.empty()) return;
    Timeline_Range& range = app.overview.timeline;
    const int64_t days = timeline_zoom_entry(range.zoom).days;
    // range.end is the last shown day, counted in days from today.
    const std::string last = date_add_days(date_today_cached(), range.end);
    // Both ends belong to the range: 14 days ending on 30 September start 13 days earlier, on 17
    // September.
    const std::string first = date_add_days(last, 1 - days);
    const Date_Format format = app.settings.date_format;
    const std::string shown = std::string(date_text(first, format, Date_Form::Short)) + " \xE2\x80\x93 " +
                              std::string(date_text(last, format, Date_Form::Short));

    const Tool_Texts texts = tool_texts(row, shown);
    ui::Panel* group = tool_group(row, "range");
    ui::Box* earlier = tool_make(group, "earlier", "Earlier", Tool_Kind::Earlier, {}, false, true);
    // The label is copied to the arena because the paint reads it after shown is gone.
    tool_make(group, "range", "Shown range", Tool_Kind::Range, temp(shown), false, true, texts.compact_range);
    // Later stops at the largest end the range may have, and Today is off when the range already
    // ends today.
    ui::Box* later = tool_make(group, "later", "Later", Tool_Kind::Later, {}, false, range.end < timeline_end_max);
    ui::Box* today = tool_make(group, "today", "Today", Tool_Kind::Today, "Today", false, range.end != 0);
    const int64_t page = timeline_page_days(range.zoom);
    // A rebuild is asked for only when timeline_end_set returns true.
    if (event_take(earlier, ui::Frame_Event_Kind::Activated) && timeline_end_set(range, range.end - page))
        app.shell.rebuild = true;
    if (event_take(later, ui::Frame_Event_Kind::Activated) && timeline_end_set(range, range.end + page))
        app.shell.rebuild = true;
    if (event_take(today, ui::Frame_Event_Kind::Activated)) {
        range.end = 0;
        app.shell.rebuild = true;
    }

    ui::Panel* zooms = tool_group(row, "zoom");
    for (size_t i = 0; i < std::size(timeline_zooms); i++) {
        const Timeline_Zoom_Entry& z = timeline_zooms[i];
        const std::string_view name = temp(base::format("Show %.*s", int(z.label.size()), z.label.data()));
        ui::Box* b = tool_make(zooms, timeline_zoom_word(z.zoom), name, Tool_Kind::Zoom,
                               texts.short_zooms ? zoom_short_labels[i] : z.label, z.zoom == range.zoom, true);
        // Choosing the zoom already in use neither rebuilds nor writes the preferences, the same
        // rule as for zooming with the wheel.
        if (event_take(b, ui::Frame_Event_Kind::Activated) && z.zoom != range.zoom) {
            range.zoom = z.zoom;
            app.shell.rebuild = true;
            preferences_save(app);
        }
    }
}

// Computes the frame's timeline, makes a card with a header and a chart for each lane, and takes
// each chart's events right after making it. The charts keep pointers to the timeline, which is in
// the temporary arena.
void build_timeline(ui::Element* content, App_State& app) {
    ui::Context* ctx = content->ctx;
    const Snapshot& snapshot = app.store.snapshot;
    if (snapshot.projects.empty()) return;  // the window build shows "No projects found."
    Timeline_Range& range = app.overview.timeline;
    base::Arena& arena = base::temp_arena();
    Timeline* timeline = timeline_compute(snapshot, range, date_today_cached(), arena);
    timeline_view_set(*timeline, range, ctx, ui::element_child_id(content, "timeline-end"),
                      ui::element_child_id(content, "timeline-days"), arena);

    ui::Scroll_View* view = ui::scroll_view_make(content, "timeline", {ui::Scroll_Axis::Vertical}, ui::Scroll_Bar_Policy::Overlay);
    view->flags.add(ui::Element_Flag::H_Fill).add(ui::Element_Flag::V_Fill);
    view->control.paint_post = scroll_overlay_paint;
    view->inspect_name = "Timeline";
    Home_Page* page = home_page_make(view);
    Home_Column* column = home_column_make(page, "projects");
    page->span = column->id;
    // Painted after the column's charts, so that a card reaching into the next lane lies on top of
    // it.
    column->control.paint_post = timeline_popup_paint;

    // The task to open is noted here and opened after the loop, when the lanes and the snapshot's
    // projects are no longer being read.
    Task_Ref open;
    for (const Timeline_Lane& lane : timeline->lanes) {
        // A lane names its project by its index in the snapshot.
        const Project& project = snapshot.projects[size_t(lane.project)];
        // Projects may share a name, so the key is made unique within the column; equal keys would
        // mix up the events and state of two cards.
        ui::Panel* card = card_make(column, ui::element_unique_key(column, temp("project-" + project.name)));
        home_header_make(card, "header", project.name, Home_Dot::None, temp(lane_summary(lane)), "",
                         {Face::Sans_Bold, Spacing_Size::SM}, 30, 10);
        Timeline_Chart* chart = timeline_chart_make(card, timeline, lane, &app);
        // The points were reported against the chart as it was laid out last frame.
        const ui::Rect laid = chart->state ? chart->state->committed_bounds : ui::Rect{};
        Timeline_Bar bar;
        ui::Rect rect;
        // A chart without state has not been laid out yet: laid is then empty, no bar is found and
        // the event is dropped. A click on the header, a label or between bars opens nothing
        // either.
        if (ui::Frame_Event* e = ui::context_event_take(ctx, chart->id, ui::Frame_Event_Kind::Activated))
            if (timeline_bar_at(*timeline, lane, laid, e->point.x, e->point.y, &bar, &rect)) open = bar.ref;
        // The menu opens at the reported point, not where the pointer has moved since.
        if (ui::Frame_Event* e = ui::context_event_take(ctx, chart->id, ui::Frame_Event_Kind::Context_Menu_Requested))
            if (timeline_bar_at(*timeline, lane, laid, e->point.x, e->point.y, &bar, &rect))
                home_task_menu(app, bar.ref.project, bar.ref.task, e->point);
    }
    // Projects exist but none has a bar in this range, so a note takes the place of the cards.
    if (timeline->lanes.empty()) {
        ui::Panel* card = card_make(column, "none");
        ui::Panel* none = ui::panel_make(card, "none", false, Spacing_Size::None, Spacing_Size::SM);
        none->flags.add(ui::Element_Flag::H_Fill);
        ui::label_make(none, "note", "Nothing was started, running, or closed in this range.", ui::Text_Style::Caption,
                       false, true);
    }
    // Unless a click found a bar, open keeps its initial project, which this test takes as none.
    if (open.project >= 0) home_open_task(ctx, app, open.project, open.task);
}

}  // namespace varnel
