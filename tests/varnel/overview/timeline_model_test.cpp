// tests/varnel/overview/timeline_model_test.cpp: the Timeline model on small hand-made snapshots
// with a fixed today: bar kinds and their dates, clipping at the range, the order and areas,
// packing (against a plain first-fit oracle), lanes, the range's days, the zoom order and
// steps, and the animated window over the toolkit's motion tracks.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ui/context.h"
#include "ui/motion.h"
#include "varnel/overview/timeline.h"
#include "varnel/store/dates.h"

namespace {

using namespace varnel;

// The column numbers expected below are counted from this day, so changing it shifts nearly all of
// them.
constexpr std::string_view today = "2025-03-12";  // a Wednesday

// The texts go into the task unchecked, which lets a case hand the model a malformed date or an
// unknown status. Trailing arguments can be left out: {"done", "", "", "2025-03-01"} has no
// finish, no area and id 1.
struct Fixture_Task {
    std::string status, running, created, started, finished, area;
    int64_t id = 1;
    Fixture_Task(std::string status = "", std::string running = "", std::string created = "", std::string started = "",
         std::string finished = "", std::string area = "", int64_t id = 1)
        : status(std::move(status)), running(std::move(running)), created(std::move(created)),
          started(std::move(started)), finished(std::move(finished)), area(std::move(area)), id(id) {}
};

// The path is made from the id alone, so tasks with the same id also share their path and differ
// just by their place in the project.
Task task_of(const Fixture_Task& s) {
    Task t;
    t.fields.id = s.id;
    t.fields.status = s.status;
    t.fields.running = s.running;
    t.fields.created = s.created;
    t.fields.started = s.started;
    t.fields.finished = s.finished;
    t.fields.area = s.area;
    t.path = std::to_string(s.id) + "-task.md";
    return t;
}

// Each inner list is one project, and its position is the index that a lane later reports as
// `project`.
Snapshot snapshot_of(std::vector<std::vector<Fixture_Task>> projects) {
    Snapshot snapshot;
    for (size_t p = 0; p < projects.size(); p++) {
        Project project;
        project.name = "p" + std::to_string(p);
        for (const Fixture_Task& s : projects[p]) project.tasks.push_back(task_of(s));
        snapshot.projects.push_back(std::move(project));
    }
    return snapshot;
}

// Copies the bars out in lane order, then area order, then the order within the area.
std::vector<Timeline_Bar> bars_of(const Timeline& t) {
    std::vector<Timeline_Bar> out;
    for (const Timeline_Lane& lane : t.lanes)
        for (const Timeline_Area& area : lane.areas) out.insert(out.end(), area.bars.begin(), area.bars.end());
    return out;
}

// The arena is shared by the calls and reset at the start of each, so whatever a returned Timeline
// still refers to in it is gone after the next call. Read one result to the end before computing
// another, as the tests here do.
Timeline compute(const Snapshot& s, Timeline_Zoom zoom = Timeline_Zoom::Four_Weeks, int64_t end = 0,
                 std::string_view day = today) {
    static base::Arena arena;
    arena.reset();
    Timeline_Range range;
    range.zoom = zoom;
    range.end = end;
    return *timeline_compute(s, range, day, arena);
}

// An index is the number of days since 2025-02-13: 1 March is 28 - 13 + 1 = 16, and 12 March is
// 27. Both ends of a bar are inclusive, so a one-day bar has `from` equal to `to`.
TEST(TimelineModel, KindsDatesAndTheTasksWithoutABar) {
    // The range is 2025-02-13 .. 2025-03-12 (28 days, today index 27).
    struct Case {
        // Names the case in a failure message. For a case with `bar` false, the kind and the two
        // indices are fillers that the loop never reads.
        const char* what;
        Fixture_Task task;
        bool bar;
        Timeline_Kind kind;
        int64_t from, to;
    } cases[] = {
        {"done from started to finished", {"done", "", "", "2025-03-01", "2025-03-04"}, true, Timeline_Kind::Done, 16, 19},
        {"canceled", {"canceled", "", "", "2025-03-01", "2025-03-01"}, true, Timeline_Kind::Canceled, 16, 16},
        {"finished before started: a one-day bar on the finish",
         {"done", "", "", "2025-03-05", "2025-03-03"}, true, Timeline_Kind::Done, 18, 18},
        {"in progress without running is idle, to today", {"in-progress", "", "", "2025-03-10"}, true,
         Timeline_Kind::Idle, 25, 27},
        {"ready with running is running", {"ready", "2025-03-12T09:00:00Z", "", "2025-03-11"}, true,
         Timeline_Kind::Running, 26, 27},
        {"done with running stays done", {"done", "x", "", "2025-03-11", "2025-03-11"}, true, Timeline_Kind::Done, 26, 26},
        {"only created: runs from its creation", {"in-progress", "", "2025-03-02"}, true, Timeline_Kind::Idle, 17, 27},
        {"start from finished when nothing else", {"done", "", "", "", "2025-03-06T10:00:00Z"}, true,
         Timeline_Kind::Done, 21, 21},
        {"no dates at all", {"in-progress"}, false, {}, 0, 0},
        {"done without finished", {"done", "", "", "2025-03-01"}, false, {}, 0, 0},
        {"a short date", {"done", "", "", "2025-3-1", "2025-03-04"}, false, {}, 0, 0},
        {"not a date", {"done", "", "", "2025-03-01", "2025-02-30"}, false, {}, 0, 0},
        {"ready without running", {"ready", "", "", "2025-03-01"}, false, {}, 0, 0},
        {"proposed", {"proposed", "", "2025-03-01"}, false, {}, 0, 0},
        {"statuses are exact", {"Done", "", "", "2025-03-01", "2025-03-04"}, false, {}, 0, 0},
    };
    // Each case gets a snapshot of its own, so the bar count can only speak for that one task.
    for (const Case& c : cases) {
        const std::vector<Timeline_Bar> bars = bars_of(compute(snapshot_of({{c.task}})));
        // This has to be an ASSERT: after a wrong count, bars[0] could read an empty vector.
        ASSERT_EQ(bars.size(), c.bar ? 1u : 0u) << c.what;
        if (!c.bar) continue;
        EXPECT_EQ(bars[0].kind, c.kind) << c.what;
        EXPECT_EQ(bars[0].from, c.from) << c.what;
        EXPECT_EQ(bars[0].to, c.to) << c.what;
    }
}

// `from` and `to` keep the true days, even outside the range, while `first` and `last` are the
// columns drawn after clipping.
TEST(TimelineModel, BarsAreClippedToTheRange) {
    // A bar that began before the range starts on column 0 with its true negative start.
    Timeline t = compute(snapshot_of({{{"done", "", "", "2025-01-01", "2025-02-20"}}}));
    ASSERT_EQ(bars_of(t).size(), 1u);
    EXPECT_EQ(bars_of(t)[0].first, 0);
    // 1 January lies 43 days before the range's first day, 13 February; the finish on 20 February
    // is column 7.
    EXPECT_LT(bars_of(t)[0].from, 0);
    EXPECT_EQ(bars_of(t)[0].last, 7);

    // Three days past today: a running bar still ends on today's column.
    t = compute(snapshot_of({{{"in-progress", "r", "", "2025-03-10"}}}), Timeline_Zoom::Four_Weeks, 3);
    // With the end at 3 the range is 16 February to 15 March, which puts today at 24 and leaves
    // three columns empty after it.
    EXPECT_EQ(t.today, 24);
    EXPECT_EQ(bars_of(t)[0].last, 24);

    // 40 days back in a week: started 60 days ago fills all seven columns; 10 days ago: none.
    const Snapshot s = snapshot_of({{{"in-progress", "r", "", date_add_days(today, -60)}},
                                    {{"in-progress", "r", "", date_add_days(today, -10)}}});
    // The week ends 40 days ago and so begins 46 days ago, which makes today index 46. The first
    // task starts at -14 and runs to 46, covering columns 0 to 6. The second starts at 36, past
    // the last column, and its project gets no lane.
    t = compute(s, Timeline_Zoom::Week, -40);
    ASSERT_EQ(t.lanes.size(), 1u);
    EXPECT_EQ(t.lanes[0].project, 0);
    EXPECT_EQ(bars_of(t)[0].first, 0);
    EXPECT_EQ(bars_of(t)[0].last, 6);
    EXPECT_EQ(bars_of(t)[0].to, 46);

    // Finished the day before the range, or started the day after it: outside.
    t = compute(snapshot_of({{{"done", "", "", "2025-02-01", "2025-02-12"}}, {{"done", "", "", "2025-03-13", "2025-03-14"}}}));
    EXPECT_TRUE(t.lanes.empty());
}

TEST(TimelineModel, AreasInBytewiseOrderUnnamedLastAndTiesBrokenByTaskIndex) {
    // Uppercase letters come before lowercase ones in byte order, hence UI first, and "ap"
    // precedes "api" as its prefix. The empty name would sort first by bytes, so its last place is
    // a rule of its own.
    const Snapshot s = snapshot_of({{
        {"done", "", "", "2025-03-01", "2025-03-02", "api", 4},
        {"done", "", "", "2025-03-01", "2025-03-02", "UI", 5},
        {"done", "", "", "2025-02-20", "2025-03-02", "api", 6},
        {"done", "", "", "2025-03-01", "2025-03-02", "", 7},
        {"done", "", "", "2025-03-01", "2025-03-02", "ap", 8},
    }});
    Timeline t = compute(s);
    ASSERT_EQ(t.lanes.size(), 1u);
    std::vector<std::string> names;
    for (const Timeline_Area& a : t.lanes[0].areas) names.emplace_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"UI", "ap", "api", ""}));
    // Area 2 is "api", with ids 4 and 6. Task 6 comes later in the project and has the higher id,
    // but starts on 20 February instead of 1 March.
    EXPECT_EQ(t.lanes[0].areas[2].bars[0].id, 6) << "earlier first day first";

    // Bars equal in everything but their task (duplicate ids) keep the task order whatever
    // order the sort meets them in.
    std::vector<Fixture_Task> same;
    // If the comparison stopped at the dates or the id, these forty would count as equal, and a
    // sort that is not stable could mix them. The task index has to decide.
    for (int i = 0; i < 40; i++) same.push_back({"done", "", "", "2025-03-01", "2025-03-02", "x", 3});
    t = compute(snapshot_of({same}));
    const auto bars = t.lanes[0].areas[0].bars;
    for (size_t i = 0; i < bars.size(); i++) EXPECT_EQ(bars[i].ref.task, int64_t(i));
}

// The first project has no task with a bar and gets no lane, so a lane's position and its project
// index differ from there on. The "r" shows that `running` counts by being filled in, not by being
// a time.
TEST(TimelineModel, CountsAndLanesFollowTheSnapshot) {
    Timeline t = compute(snapshot_of({
        {{"proposed"}},
        {{"done", "", "", "2025-03-01", "2025-03-02"}, {"done", "", "", "2025-03-03", "2025-03-04"},
         {"in-progress", "r", "", "2025-03-01"}, {"in-progress", "", "", "2025-03-01"}, {"canceled", "", "", "", "2025-03-05"}},
        {{"done", "", "", "2025-03-01", "2025-03-02"}},
    }));
    ASSERT_EQ(t.lanes.size(), 2u);
    EXPECT_EQ(t.lanes[0].project, 1);
    EXPECT_EQ(t.lanes[1].project, 2);
    // The array is indexed by the value of Timeline_Kind. The canceled task has no start, so its
    // bar is one day long, on its finish.
    const int64_t* c = t.lanes[0].counts;
    EXPECT_EQ(c[int(Timeline_Kind::Done)], 2);
    EXPECT_EQ(c[int(Timeline_Kind::Running)], 1);
    EXPECT_EQ(c[int(Timeline_Kind::Idle)], 1);
    EXPECT_EQ(c[int(Timeline_Kind::Canceled)], 1);
    EXPECT_EQ(t.lanes[0].bar_count(), 5);
}

// timeline_pack writes each bar's row into the bar and returns the number of rows, 0 for no bars.
// The last day is inclusive: 0 to 3 and 3 to 5 share day 3 and need two rows, while 4 to 5 fits
// behind 0 to 3 in row 0.
TEST(TimelineModel, PackingPutsBarsThatShareADayInDifferentRows) {
    base::Arena arena;
    auto bar = [](int64_t first, int64_t last) {
        Timeline_Bar b;
        b.first = first;
        b.last = last;
        return b;
    };
    std::vector<Timeline_Bar> touching = {bar(0, 3), bar(3, 5)};
    EXPECT_EQ(timeline_pack(touching, arena), 2);
    EXPECT_EQ(touching[1].row, 1);
    std::vector<Timeline_Bar> apart = {bar(0, 3), bar(4, 5)};
    EXPECT_EQ(timeline_pack(apart, arena), 1);
    EXPECT_EQ(apart[1].row, 0);
    EXPECT_EQ(timeline_pack({}, arena), 0);

    // Against a plain first fit over the rows, on sorted random bars.
    std::mt19937 rng(7);
    // The fixed seed makes a failing round come back on the next run. A round has 1 to 60 bars,
    // each starting on day 0 to 29 and lasting 1 to 10 days, crowded enough to need many rows.
    for (int round = 0; round < 200; round++) {
        std::vector<Timeline_Bar> bars;
        const int n = 1 + int(rng() % 60);
        for (int i = 0; i < n; i++) {
            const int64_t f = rng() % 30;
            bars.push_back(bar(f, f + int64_t(rng() % 10)));
        }
        // Sorted before both packings, so that the oracle and timeline_pack meet the bars in the
        // same order and ties cannot make them disagree.
        std::sort(bars.begin(), bars.end(), timeline_bar_less);
        // `held` keeps the last day taken in each row. One number per row is enough because the
        // bars come by first day, and a bar enters a row only when it starts after that number.
        // With `held` at {3}, a bar from day 3 opens row 1 and one from day 4 takes row 0.
        std::vector<int64_t> held, want;
        for (const Timeline_Bar& b : bars) {
            size_t r = 0;
            while (r < held.size() && held[r] >= b.first) r++;
            // The 0 just makes room; the next line overwrites it.
            if (r == held.size()) held.push_back(0);
            held[r] = b.last;
            want.push_back(int64_t(r));
        }
        EXPECT_EQ(timeline_pack(bars, arena), int64_t(held.size()));
        // Stops at the first wrong row, since the rows after it would mostly be wrong as a
        // consequence.
        for (size_t i = 0; i < bars.size(); i++) ASSERT_EQ(bars[i].row, want[i]) << "round " << round;
    }
}

TEST(TimelineModel, TheRangesDaysAndAnUnreadableToday) {
    const Timeline t = compute({}, Timeline_Zoom::Week, 0);
    EXPECT_EQ(t.first, "2025-03-06");
    EXPECT_EQ(t.last, "2025-03-12");
    EXPECT_EQ(t.today, 6);
    int64_t ns = 0;
    ASSERT_TRUE(date_parse("2025-03-06", &ns));
    // `serial` is the first day as a whole number of days, so date_parse's nanoseconds are divided
    // by those of one day. The cast keeps the product in 64 bits, as 86400 times a billion
    // overflows a 32-bit int.
    EXPECT_EQ(t.serial, ns / (int64_t(86400) * 1000000000));
    ASSERT_EQ(t.days.size(), 7u);
    EXPECT_EQ(t.days[0].weekday, 4);  // Thursday
    EXPECT_FALSE(t.days[0].weekend);
    EXPECT_TRUE(t.days[2].weekend);  // Saturday 8 March
    EXPECT_EQ(t.days[2].day, 8);
    EXPECT_EQ(t.days[2].month, 3);
    const Timeline q = compute({}, Timeline_Zoom::Quarter, -10);
    EXPECT_EQ(q.days.size(), 91u);
    // The range ends ten days ago, so today falls at 90 + 10 = 100, beyond the last column.
    // Callers cannot take `today` for a valid index into `days`.
    EXPECT_EQ(q.today, 100);
    EXPECT_EQ(q.days[0].month, 12);  // 2024-12-02: across a year's end

    // The task's dates are good, but without a readable today there is no range to place them in,
    // so the result is empty instead of guessed.
    const Timeline empty = compute(snapshot_of({{{"done", "", "", "2025-03-01", "2025-03-02"}}}),
                                   Timeline_Zoom::Week, 0, "soon");
    EXPECT_TRUE(empty.days.empty());
    EXPECT_TRUE(empty.lanes.empty());
    EXPECT_EQ(empty.serial, 0);
}

TEST(TimelineModel, ZoomStepsFollowTheButtonOrderAndTheEndStaysAtMostThree) {
    // A negative step goes to the shorter range, a positive one to the longer, and a step beyond
    // either end of the order stays where it is.
    EXPECT_EQ(timeline_zoom_step(Timeline_Zoom::Four_Weeks, -1), Timeline_Zoom::Two_Weeks);
    EXPECT_EQ(timeline_zoom_step(Timeline_Zoom::Two_Weeks, -1), Timeline_Zoom::Week);
    EXPECT_EQ(timeline_zoom_step(Timeline_Zoom::Week, -1), Timeline_Zoom::Week);
    EXPECT_EQ(timeline_zoom_step(Timeline_Zoom::Week, 1), Timeline_Zoom::Two_Weeks);
    EXPECT_EQ(timeline_zoom_step(Timeline_Zoom::Four_Weeks, 1), Timeline_Zoom::Quarter);
    EXPECT_EQ(timeline_zoom_step(Timeline_Zoom::Quarter, 1), Timeline_Zoom::Quarter);
    // The values equal a third of 7, 14, 28 and 91 days, rounded down. The loop runs over
    // timeline_zooms, so a zoom added there needs its entry here, or the index passes the end of
    // `pages`.
    const int64_t pages[] = {2, 4, 9, 30};
    for (size_t i = 0; i < std::size(timeline_zooms); i++) EXPECT_EQ(timeline_page_days(timeline_zooms[i].zoom), pages[i]);
    Timeline_Range r;
    r.end = 1;
    // The result tells whether the end changed. 1 + 9 = 10 is held at 3, a change; 5 is held at 3
    // again, which is none. Going back, -30 is taken as it is.
    EXPECT_TRUE(timeline_end_set(r, 1 + timeline_page_days(Timeline_Zoom::Four_Weeks)));
    EXPECT_EQ(r.end, 3);
    EXPECT_FALSE(timeline_end_set(r, 5));
    EXPECT_TRUE(timeline_end_set(r, -30));
    EXPECT_EQ(r.end, -30);
}

// The window over a bare context: its motion tracks run as the frames step them.
struct Window_Motion : ::testing::Test {
    ui::Context ctx;
    // Not reset between frames, so Timelines from earlier frames stay readable until the test
    // ends.
    base::Arena arena;
    Snapshot snapshot;
    Timeline_Range range;
    // The motion tracks are kept in the context under these ids, so they must be the same in each
    // frame and differ from one another.
    const uint64_t end_id = 11, days_id = 12;

    // The view is set before the tracks are stepped, so the returned Timeline shows the window as
    // it stood before this frame's step. That is why the first frame after a change still has the
    // old window, already marked as moving.
    Timeline frame(float dt = 1.0f / 60) {
        Timeline t = *timeline_compute(snapshot, range, today, arena);
        timeline_view_set(t, range, &ctx, end_id, days_id, arena);
        ctx.delta_seconds = dt;
        ui::frame_animate(&ctx);
        return t;
    }
};

TEST_F(Window_Motion, AZoomWidensTheWindowLeftwardAndBack) {
    // The first frame has no earlier window to move from, so it stands at its target at once. It
    // also gives the next zoom a starting point.
    range.zoom = Timeline_Zoom::Week;
    Timeline t = frame();
    EXPECT_FALSE(t.moving);
    EXPECT_EQ(t.view_first, 0);
    EXPECT_EQ(t.view_days, 7);
    range.zoom = Timeline_Zoom::Quarter;
    t = frame();
    EXPECT_TRUE(t.moving);
    EXPECT_FLOAT_EQ(t.view_days, 7);
    // The old week in the new range's columns: its seven days are the last of 91, so it begins at
    // 91 - 7 = 84.
    EXPECT_FLOAT_EQ(t.view_first, 84);
    float last_first = t.view_first;
    // Thirty frames are half a second, within which the motion has to finish; the check after the
    // loop fails if it has not.
    for (int i = 0; i < 30; i++) {
        t = frame();
        if (!t.moving) break;
        EXPECT_LE(t.view_first, last_first);
        EXPECT_NEAR(t.view_first + t.view_days, 91, 0.01) << "the last day stays fixed";
        last_first = t.view_first;
    }
    EXPECT_FALSE(t.moving);
    // Exact comparisons on purpose: once at rest the window must sit on whole columns, not merely
    // near them.
    EXPECT_EQ(t.view_first, 0);
    EXPECT_EQ(t.view_days, 91);

    // Back to a week: the window starts 84 days before the new first day, and the columns
    // around it reach back there.
    range.zoom = Timeline_Zoom::Week;
    t = frame();
    EXPECT_TRUE(t.moving);
    EXPECT_FLOAT_EQ(t.view_first, -84);
    EXPECT_EQ(t.around_first, -84);
    // The columns run from -84 through the week's seven days and one beyond, 92 in all, so index
    // 84 is the new range's day 0.
    EXPECT_EQ(int64_t(t.around.size()), 7 + 84 + 1);
    const Timeline_Day d = t.around[84];  // day 0 of the new range
    EXPECT_EQ(d.day, t.days[0].day);
    EXPECT_EQ(d.weekday, t.days[0].weekday);
}

TEST_F(Window_Motion, APanSlidesAndAPointerPanSnaps) {
    // Sets the window at rest on end 0, so the change that follows has something to slide from.
    frame();
    range.end = -9;
    Timeline t = frame();
    EXPECT_TRUE(t.moving);
    // Nine days back, the new first day is nine days earlier, so the old window begins at column 9
    // and slides down to 0.
    EXPECT_FLOAT_EQ(t.view_first, 9);
    t = frame();
    EXPECT_GT(t.view_first, 0);
    EXPECT_LT(t.view_first, 9);
    range.end = -12;
    // Set while the slide to -9 is still under way, so the snap has to override a running motion
    // as well. The frame clears the flag, which therefore holds for one change; a later one slides
    // again unless it is set anew.
    range.direct = true;
    t = frame();
    EXPECT_FALSE(range.direct);
    EXPECT_FALSE(t.moving);
    EXPECT_EQ(t.view_first, 0);
}

}  // namespace
