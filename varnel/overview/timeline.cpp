// varnel/overview/timeline.cpp: the Timeline's model - the zoom table and range steps, the bars of
// every project's tasks clipped to the range, their order and areas, the packing into rows and
// the animated view window.
#include "varnel/overview/timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/motion.h"
#include "varnel/store/dates.h"

namespace varnel {

namespace {

constexpr int64_t ns_per_day = int64_t(86400) * 1000000000;

constexpr std::string_view kind_words[] = {"done", "canceled", "running", "in progress"};
static_assert(std::size(kind_words) == timeline_kind_count);

constexpr int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A date text's day count since 1970-01-01 (the first ten characters; shorter texts fail).
bool day_serial(std::string_view text, int64_t* serial) {
    int64_t ns = 0;
    if (text.size() < 10 || !date_parse(text.substr(0, 10), &ns)) return false;
    *serial = floor_div(ns, ns_per_day);
    return true;
}

Timeline_Day day_of(int64_t serial) {
    Civil_Date c;
    date_civil(date_utc(serial * ns_per_day), &c);
    const int weekday = date_weekday(c);
    return {c.day, c.month, weekday, weekday == 0 || weekday == 6};
}

std::span<Timeline_Day> days_make(int64_t first_serial, int64_t count, base::Arena& arena) {
    if (count <= 0) return {};
    Timeline_Day* days = arena.make_array<Timeline_Day>(size_t(count));
    for (int64_t i = 0; i < count; i++) days[i] = day_of(first_serial + i);
    return {days, size_t(count)};
}

// Whether a task's state gives it a bar at all: closed (its days end when it finished), or
// running or in progress (they end today).
bool bar_state(const Task_Fields& f) {
    return f.status == "done" || f.status == "canceled" || !f.running.empty() || f.status == "in-progress";
}

// The bar of a task, when it has one that meets the range of `days` days from `first`.
bool bar_of(const Task& task, int64_t first, int64_t today, int64_t days, Timeline_Bar* bar) {
    const Task_Fields& f = task.fields;
    if (!bar_state(f)) return false;
    int64_t end = 0;
    if (f.status == "done" || f.status == "canceled") {
        bar->kind = f.status == "done" ? Timeline_Kind::Done : Timeline_Kind::Canceled;
        if (!day_serial(f.finished, &end)) return false;
    } else {
        bar->kind = f.running.empty() ? Timeline_Kind::Idle : Timeline_Kind::Running;
        end = today;
    }
    const std::string& start_text = !f.started.empty() ? f.started : !f.created.empty() ? f.created : f.finished;
    int64_t start = 0;
    if (!day_serial(start_text, &start)) return false;
    bar->to = end - first;
    bar->from = std::min(start - first, bar->to);
    if (bar->to < 0 || bar->from > days - 1) return false;
    bar->first = std::max<int64_t>(bar->from, 0);
    bar->last = std::min(bar->to, days - 1);
    bar->id = f.id;
    bar->area = f.area;
    bar->row = 0;
    return true;
}

// The lane of one project, or false when none of its tasks has a bar in the range.
bool lane_of(const Project& project, int64_t index, int64_t first, int64_t today, int64_t days, base::Arena& arena,
             Timeline_Lane* lane) {
    const size_t n = project.tasks.size();
    // Room for the tasks whose state gives a bar only: the model is made again in every frame
    // the Timeline is built, in the frame's arena, which each frame fills with the room taken
    // and clears again (most of a project's tasks are waiting, with no bar).
    size_t room = 0;
    for (const Task& task : project.tasks) room += bar_state(task.fields);
    if (room == 0) return false;
    Timeline_Bar* bars = arena.make_array<Timeline_Bar>(room);
    size_t count = 0;
    *lane = Timeline_Lane{};
    lane->project = index;
    for (size_t t = 0; t < n && count < room; t++) {
        Timeline_Bar& bar = bars[count];
        if (!bar_of(project.tasks[t], first, today, days, &bar)) continue;
        bar.ref = {index, int64_t(t)};
        lane->counts[int(bar.kind)]++;
        count++;
    }
    if (count == 0) return false;
    std::sort(bars, bars + count, timeline_bar_less);

    // Each run of one area text is an area: named ones in name order, the unnamed one last.
    size_t runs = 0;
    for (size_t i = 0; i < count; i++)
        if (i == 0 || bars[i].area != bars[i - 1].area) runs++;
    Timeline_Area* areas = arena.make_array<Timeline_Area>(runs);
    size_t a = 0;
    for (size_t i = 0; i < count;) {
        size_t j = i + 1;
        while (j < count && bars[j].area == bars[i].area) j++;
        areas[a].name = bars[i].area;
        areas[a].bars = {bars + i, j - i};
        areas[a].rows = timeline_pack(areas[a].bars, arena);
        a++;
        i = j;
    }
    lane->areas = {areas, runs};
    return true;
}

}  // namespace

const Timeline_Zoom_Entry& timeline_zoom_entry(Timeline_Zoom zoom) {
    for (const Timeline_Zoom_Entry& e : timeline_zooms)
        if (e.zoom == zoom) return e;
    return timeline_zooms[2];  // Four_Weeks, the default
}

Timeline_Zoom timeline_zoom_step(Timeline_Zoom zoom, int step) {
    const int64_t count = int64_t(std::size(timeline_zooms));
    int64_t at = 2;
    for (int64_t i = 0; i < count; i++)
        if (timeline_zooms[i].zoom == zoom) at = i;
    const int64_t to = std::clamp<int64_t>(at + (step > 0 ? 1 : step < 0 ? -1 : 0), 0, count - 1);
    return timeline_zooms[to].zoom;
}

int64_t timeline_page_days(Timeline_Zoom zoom) { return std::max<int64_t>(timeline_zoom_entry(zoom).days / 3, 1); }

bool timeline_end_set(Timeline_Range& range, int64_t end) {
    end = std::min(end, timeline_end_max);
    if (end == range.end) return false;
    range.end = end;
    return true;
}

std::string_view timeline_kind_word(Timeline_Kind kind) {
    const int i = int(kind);
    return i >= 0 && i < timeline_kind_count ? kind_words[i] : std::string_view{};
}

int64_t Timeline_Lane::bar_count() const {
    int64_t n = 0;
    for (int64_t c : counts) n += c;
    return n;
}

bool timeline_bar_less(const Timeline_Bar& a, const Timeline_Bar& b) {
    if (a.area.empty() != b.area.empty()) return !a.area.empty();
    if (a.area != b.area) return a.area < b.area;  // bytewise, a proper prefix first
    if (a.first != b.first) return a.first < b.first;
    if (a.last != b.last) return a.last < b.last;
    if (a.id != b.id) return a.id < b.id;
    if (a.ref.project != b.ref.project) return a.ref.project < b.ref.project;
    return a.ref.task < b.ref.task;
}

int64_t timeline_pack(std::span<Timeline_Bar> bars, base::Arena& arena) {
    // First fit in O(log rows) a bar: a tree of the smallest held day over ranges of rows
    // finds the lowest row whose held day lies before the bar's first. A lane where every
    // bar runs to today (thousands of open tasks) would make a linear scan quadratic.
    const size_t n = bars.size();
    if (n == 0) return 0;
    size_t leaves = 1;
    while (leaves < n) leaves *= 2;
    constexpr int64_t unused = std::numeric_limits<int64_t>::min();  // a new row takes any bar
    int64_t* held = arena.make_array<int64_t>(2 * leaves);
    for (size_t i = 0; i < 2 * leaves; i++) held[i] = unused;
    int64_t rows = 0;
    for (Timeline_Bar& bar : bars) {
        size_t node = 1;
        while (node < leaves) node = held[2 * node] < bar.first ? 2 * node : 2 * node + 1;
        const int64_t row = int64_t(node - leaves);
        bar.row = row;
        rows = std::max(rows, row + 1);
        held[node] = bar.last;
        for (node /= 2; node >= 1; node /= 2) held[node] = std::min(held[2 * node], held[2 * node + 1]);
    }
    return rows;
}

Timeline* timeline_compute(const Snapshot& snapshot, const Timeline_Range& range, std::string_view today,
                           base::Arena& arena) {
    Timeline* timeline = arena.make<Timeline>();
    const int64_t days = timeline_zoom_entry(range.zoom).days;
    const std::string last = date_add_days(today, range.end);
    const std::string first = date_add_days(last, 1 - days);
    int64_t first_serial = 0, today_serial = 0;
    if (!day_serial(first, &first_serial) || !day_serial(today, &today_serial)) return timeline;
    timeline->first = arena.copy(first);
    timeline->last = arena.copy(last);
    timeline->serial = first_serial;
    timeline->today = today_serial - first_serial;
    timeline->days = days_make(first_serial, days, arena);
    timeline->view_days = float(days);

    const size_t count = snapshot.projects.size();
    Timeline_Lane* lanes = count ? arena.make_array<Timeline_Lane>(count) : nullptr;
    size_t used = 0;
    for (size_t p = 0; p < count; p++)
        if (lane_of(snapshot.projects[p], int64_t(p), first_serial, today_serial, days, arena, &lanes[used])) used++;
    timeline->lanes = {lanes, used};
    return timeline;
}

void timeline_view_set(Timeline& timeline, Timeline_Range& range, ui::Context* ctx, uint64_t end_id, uint64_t days_id,
                       base::Arena& arena) {
    const int64_t days = int64_t(timeline.days.size());
    if (range.direct) {
        range.direct = false;
        ui::motion_snap(ctx, end_id, float(range.end));
    }
    const float e = ui::motion_value(ctx, end_id, float(range.end), timeline_motion_seconds, ui::Motion_Curve::Ease_Out);
    const float d = ui::motion_value(ctx, days_id, float(days), timeline_motion_seconds, ui::Motion_Curve::Ease_Out);
    timeline.view_days = std::max(d, 1.0f);
    timeline.moving = std::fabs(d - float(days)) > 0.001f || std::fabs(e - float(range.end)) > 0.001f;
    timeline.view_first = timeline.moving ? (e - float(range.end)) + float(days) - timeline.view_days : 0.0f;
    if (!timeline.moving) timeline.view_days = float(std::max<int64_t>(days, 1));
    timeline.around = {};
    timeline.around_first = 0;
    if (!timeline.moving || timeline.first.empty()) return;
    timeline.around_first = int64_t(std::floor(timeline.view_first));
    const int64_t last = int64_t(std::ceil(timeline.view_first + timeline.view_days));
    timeline.around = days_make(timeline.serial + timeline.around_first, last - timeline.around_first + 1, arena);
}

}  // namespace varnel
