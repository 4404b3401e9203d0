// varnel/overview/timeline.h: the Timeline view's model - the range kept between frames (its zoom
// is a setting), and the per-frame computation that turns the snapshot into day columns, one
// lane per project with bars grouped by area and packed into rows, and the animated window
// that the charts draw. Everything but the range lives in an arena for one frame.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "base/arena.h"
#include "varnel/prefs/settings_values.h"
#include "varnel/store/task.h"

namespace ui {
struct Context;
struct Element;
}  // namespace ui

namespace varnel {

struct App_State;

// ---- the range ----

struct Timeline_Range {
    int64_t end = 0;  // the last day shown, in days after today; never above timeline_end_max
    Timeline_Zoom zoom = Timeline_Zoom::Four_Weeks;
    int64_t drag_end = 0;  // `end` when the current chart drag began
    int64_t drag_x = 0;    // the pointer's x when it began
    bool direct = false;   // set by pointer panning: the next window snaps instead of animating
    float wheel_pan = 0;   // fractional days left over from horizontal wheel panning
    float wheel_zoom = 0;  // wheel delta gathered towards the next zoom step
};

// The range may end at most this many days after today.
constexpr int64_t timeline_end_max = 3;
// The window glides to a new end or day count over this time.
constexpr float timeline_motion_seconds = 0.18f;

// The zooms in the order of their buttons and of the wheel (not the enumeration's numbers).
struct Timeline_Zoom_Entry {
    Timeline_Zoom zoom;
    int64_t days;
    std::string_view label;  // the button's text; its key is timeline_zoom_word
};
constexpr Timeline_Zoom_Entry timeline_zooms[] = {
    {Timeline_Zoom::Week, 7, "1 week"},
    {Timeline_Zoom::Two_Weeks, 14, "2 weeks"},
    {Timeline_Zoom::Four_Weeks, 28, "4 weeks"},
    {Timeline_Zoom::Quarter, 91, "3 months"},
};
const Timeline_Zoom_Entry& timeline_zoom_entry(Timeline_Zoom zoom);
// The zoom one place toward Quarter (step > 0) or Week (step < 0), staying at the ends.
Timeline_Zoom timeline_zoom_step(Timeline_Zoom zoom, int step);
// How far Earlier and Later move: a third of the range, at least a day.
int64_t timeline_page_days(Timeline_Zoom zoom);
// Stores a new end (clamped to timeline_end_max); true when it changed.
bool timeline_end_set(Timeline_Range& range, int64_t end);

// ---- the model of one frame ----

enum class Timeline_Kind : int64_t { Done = 0, Canceled = 1, Running = 2, Idle = 3 };
constexpr int timeline_kind_count = 4;
// "done", "canceled", "running", "in progress".
std::string_view timeline_kind_word(Timeline_Kind kind);
// The order the lane summaries list the kinds in.
constexpr Timeline_Kind timeline_summary_order[] = {Timeline_Kind::Done, Timeline_Kind::Running,
                                                    Timeline_Kind::Idle, Timeline_Kind::Canceled};

struct Timeline_Day {
    int64_t day = 0;      // of the month, 1..31
    int64_t month = 0;    // 1..12
    int64_t weekday = 0;  // 0 Sunday .. 6 Saturday
    bool weekend = false;
};

struct Timeline_Bar {
    Task_Ref ref;  // into the project's tasks (never the archive)
    int64_t id = 0;
    Timeline_Kind kind = Timeline_Kind::Done;
    std::string_view area;  // the task's, in the snapshot
    int64_t first = 0, last = 0;  // clamped into 0 .. days-1
    int64_t from = 0, to = 0;     // the true days, relative to the range's first day
    int64_t row = 0;              // inside its area, after packing
};

struct Timeline_Area {
    std::string_view name;  // empty for tasks without an area
    std::span<Timeline_Bar> bars;
    int64_t rows = 0;
};

struct Timeline_Lane {
    int64_t project = 0;
    std::span<Timeline_Area> areas;
    int64_t counts[timeline_kind_count] = {};  // bars by kind
    int64_t bar_count() const;
};

struct Timeline {
    std::string_view first, last;  // YYYY-MM-DD; empty for an empty timeline
    int64_t today = 0;             // today's index among the days (may lie outside them)
    int64_t serial = 0;            // the first day in days since 1970-01-01
    std::span<Timeline_Day> days;
    std::span<Timeline_Lane> lanes;
    // the visible window, in days relative to the first day
    float view_first = 0, view_days = 0;
    bool moving = false;
    std::span<Timeline_Day> around;  // while moving: the columns covering the window
    int64_t around_first = 0;
};

// The timeline of every project's tasks over the range ending `range.end` days after
// `today` (YYYY-MM-DD), at rest (view_set not yet applied). A today that is not a date
// gives an empty timeline. All memory comes from `arena`.
Timeline* timeline_compute(const Snapshot& snapshot, const Timeline_Range& range, std::string_view today,
                           base::Arena& arena);

// Bars with an area first, areas bytewise, then first, last, id and task index ascending: a
// total order, so that rows never trade places between frames.
bool timeline_bar_less(const Timeline_Bar& a, const Timeline_Bar& b);

// Places each bar of one area (in sorted order) in the lowest row whose last bar ends
// before the bar's first day; returns the number of rows. Bars of one row never share a day.
int64_t timeline_pack(std::span<Timeline_Bar> bars, base::Arena& arena);

// The animated window: the motion tracks `end_id` and `days_id` glide toward the range's end
// and day count; a `direct` range (pointer panning) snaps the end instead. While they move,
// `around` holds the columns that cover the window.
void timeline_view_set(Timeline& timeline, Timeline_Range& range, ui::Context* ctx, uint64_t end_id, uint64_t days_id,
                       base::Arena& arena);

}  // namespace varnel
