// tests/varnel/overview/home_model_test.cpp: the Home model and the statistics model on small
// hand-made snapshots with a fixed today and now: stale order and threshold, recent events by
// day, quiet texts, focus movement across groups, the statistics window, medians and areas.
#include <gtest/gtest.h>

#include "varnel/app_state.h"
#include "varnel/overview/dashboard.h"
#include "varnel/overview/home.h"
#include "varnel/overview/stats.h"
#include "varnel/store/dates.h"

namespace {

using namespace varnel;

constexpr int64_t hour_ns = int64_t(3600) * 1000000000;

Task task_of(int64_t id, std::string status, std::string started = "", std::string finished = "") {
    Task t;
    t.fields.id = id;
    t.fields.status = std::move(status);
    t.fields.started = std::move(started);
    t.fields.finished = std::move(finished);
    t.path = "/p/" + std::to_string(id) + ".md";
    return t;
}

TEST(HomeModel, RunningStaleFirstByQuietThenLiveAndTheThresholdIsInclusive) {
    App_State app;
    Project p;
    p.name = "a";
    int64_t now = 0;
    ASSERT_TRUE(timestamp_parse("2025-03-12T12:00:00Z", &now));
    for (int64_t id : {1, 2, 3, 4}) p.tasks.push_back(task_of(id, "in-progress"));
    p.tasks[0].fields.running = "2025-03-12T07:00:00Z";  // quiet 5 h
    p.tasks[1].fields.running = "2025-03-12T03:00:00Z";  // quiet 9 h
    p.tasks[2].fields.running = "2025-03-12T11:00:00Z";  // live
    p.tasks[3].fields.running = "yes";                   // no time at all: never stale, last
    app.store.snapshot.projects.push_back(p);
    app.settings.stale_hours = 4;
    std::vector<Home_Running> r = home_running(app, now);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].task, 1);
    EXPECT_EQ(r[1].task, 0);
    EXPECT_EQ(r[2].task, 2);
    EXPECT_EQ(r[3].task, 3);
    EXPECT_TRUE(r[0].stale && r[1].stale && !r[2].stale && !r[3].stale);
    // A file written after the start counts from the file time.
    app.overview.home.modified.push_back({{0, 1}, now - hour_ns});
    EXPECT_FALSE(home_running(app, now)[1].stale);
    // Exactly the threshold is stale; 0 hours behaves as 4.
    app.settings.stale_hours = 5;
    EXPECT_EQ(home_running(app, now)[0].task, 0);
    EXPECT_TRUE(home_running(app, now)[0].stale);
    EXPECT_EQ(home_stale_seconds(0), 4 * 3600);
    EXPECT_EQ(home_stale_seconds(-3), 4 * 3600);
}

TEST(HomeModel, RecentEventsWithinSevenDaysByDayThenKindProjectAndId) {
    App_State app;
    Project a, b;
    a.name = "a";
    b.name = "b";
    a.tasks.push_back(task_of(1, "done", "2025-03-12", "2025-03-12"));  // one Finished only
    a.tasks.push_back(task_of(2, "done", "2025-03-11", "2025-03-12"));  // Finished today, Started yesterday
    a.tasks.push_back(task_of(3, "canceled", "", "2025-03-12T09:00:00Z"));
    a.tasks.push_back(task_of(4, "done", "", "2025-03-05"));  // today - 7: outside
    a.tasks.push_back(task_of(5, "done", "", "2025-03-06"));  // today - 6: inside
    a.tasks.push_back(task_of(6, "in-progress", "2025-3-12"));  // not a date
    b.tasks.push_back(task_of(9, "done", "", "2025-03-12"));
    app.store.snapshot.projects = {a, b};
    std::vector<Home_Day> days = home_recent(app, "2025-03-12");
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].date, "2025-03-12");
    ASSERT_EQ(days[0].events.size(), 4u);
    EXPECT_EQ(days[0].events[0].id, 2);  // Finished, project a, higher ids first
    EXPECT_EQ(days[0].events[1].id, 1);
    EXPECT_EQ(days[0].events[2].id, 9);  // Finished in project b
    EXPECT_EQ(days[0].events[3].kind, Home_Event_Kind::Canceled);
    EXPECT_EQ(days[1].date, "2025-03-11");
    EXPECT_EQ(days[1].events[0].kind, Home_Event_Kind::Started);
    EXPECT_EQ(days[2].date, "2025-03-06");
    EXPECT_TRUE(home_recent(app, "not a date").empty());
}

TEST(HomeModel, QuietTexts) {
    const struct {
        int64_t seconds;
        const char* text;
    } cases[] = {{59, "<1m"}, {120 * 60, "2h"}, {125 * 60, "2h 5m"}, {1500 * 60, "1d 1h"}, {2880 * 60, "2d 0h"}, {59 * 60, "59m"}};
    for (const auto& c : cases) EXPECT_EQ(home_quiet_text(c.seconds * 1000000000), c.text) << c.seconds;
}

TEST(HomeModel, FocusMovesAcrossGroupsKeepingTheOffset) {
    // three running cards, four ready items, two recent rows
    const int64_t groups[] = {0, 0, 0, 1, 1, 1, 1, 2, 2};
    EXPECT_EQ(home_focus_target(groups, 9, 1, 2), 4);     // Right on the second card: the second ready item
    EXPECT_EQ(home_focus_target(groups, 9, 6, 2), 8);     // Right from offset 3: the last recent row
    EXPECT_EQ(home_focus_target(groups, 9, 8, 2), 8);     // the last group keeps the focus
    EXPECT_EQ(home_focus_target(groups, 9, 4, -2), 1);
    EXPECT_EQ(home_focus_target(groups, 9, 4, 1000000), 6);
    EXPECT_EQ(home_focus_target(groups, 9, 4, -1000000), 3);
    EXPECT_EQ(home_focus_target(groups, 9, 6, 1), 6);     // clamped to the group
    EXPECT_EQ(home_focus_target(groups, 9, -1, 1), -1);   // nothing focused
}

TEST(StatsModel, WindowMediansHardnessOrderAreasAndOldest) {
    App_State app;
    Project p;
    p.name = "a";
    // finished: one before the window, one on the last Sunday of it, one after
    p.tasks.push_back(task_of(1, "done", "2024-12-22", "2024-12-22"));
    p.tasks.push_back(task_of(2, "done", "2025-03-15", "2025-03-16"));
    p.tasks.push_back(task_of(3, "done", "2025-03-15", "2025-03-17"));
    p.tasks.push_back(task_of(4, "done", "2025-03-07", "2025-03-12"));
    p.tasks.push_back(task_of(5, "canceled"));
    const char* hardness[] = {"hard", "xl", "easy", "Big", ""};
    for (int i = 0; i < 5; i++) {
        Task t = task_of(10 + i, "ready");
        t.fields.hardness = hardness[i];
        t.fields.created = i < 2 ? "2025-02-01" : "2025-03-10";
        p.tasks.push_back(t);
    }
    app.store.snapshot.projects.push_back(p);
    Home_Stats s = stats_compute(app, -1, "2025-03-12");
    EXPECT_EQ(s.first, "2024-12-23");
    EXPECT_EQ(stats_compute(app, -1, "2025-03-16").first, "2024-12-23");
    EXPECT_EQ(s.week_total, 2);  // 03-16 and 03-12
    EXPECT_EQ(s.weeks[11], 2);
    EXPECT_EQ(s.durations, 4);
    EXPECT_DOUBLE_EQ(s.median, 1.5);  // 0, 1, 2, 5
    EXPECT_EQ(s.open, 5);             // the canceled task counts nowhere
    std::vector<std::string> labels;
    for (const Stats_Tally& t : s.by_hardness) labels.push_back(t.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"easy", "hard", "Big", "xl", ""}));
    ASSERT_EQ(s.oldest.size(), 5u);
    EXPECT_EQ(s.oldest[0].id, 10);
    EXPECT_EQ(s.oldest[0].age, 39);
    EXPECT_EQ(stats_duration_text(0), "same day");
    EXPECT_EQ(stats_duration_text(1), "1 day");
    EXPECT_EQ(stats_duration_text(1.5), "1.5 days");
    EXPECT_EQ(stats_compute(app, -1, "bad").first, "");
}

// The oldest five of many open tasks: by age, then project, then id, then the task's place (a
// project's duplicate ids), whatever order the snapshot lists them in; done tasks, canceled
// ones, read errors and tasks without a created date are never among them.
TEST(StatsModel, OldestFiveOfManyByAgeProjectIdThenPlace) {
    struct Row {
        int project;
        int64_t id;
        const char* created;
        const char* status;
    };
    const Row rows[] = {
        {0, 7, "2025-03-01", "ready"},       {0, 3, "2025-03-01", "ready"},  {0, 3, "2025-03-01", "ready"},
        {0, 9, "2025-01-01", "done"},        {0, 8, "2025-01-01", "canceled"}, {0, 6, "", "ready"},
        {0, 5, "2025-03-11", "in-progress"}, {1, 2, "2025-03-01", "ready"},  {1, 1, "2025-02-20", "proposed"},
        {1, 4, "2025-03-01", "ready"},       {1, 11, "2025-03-05", "ready"}, {1, 12, "2025-01-02", "ready"},
    };
    App_State app;
    for (int p = 0; p < 2; p++) {
        app.store.snapshot.projects.emplace_back();
        app.store.snapshot.projects.back().name = p == 0 ? "a" : "b";
    }
    for (const Row& r : rows) {
        Task t = task_of(r.id, r.status);
        t.fields.created = r.created;
        app.store.snapshot.projects[size_t(r.project)].tasks.push_back(t);
    }
    app.store.snapshot.projects[1].tasks.back().error = "Could not read the file: permission denied";
    const Home_Stats s = stats_compute(app, -1, "2025-03-12");
    struct Want {
        int64_t project, task, age, id;
    };
    const Want want[] = {{1, 1, 20, 1}, {0, 1, 11, 3}, {0, 2, 11, 3}, {0, 0, 11, 7}, {1, 0, 11, 2}};
    ASSERT_EQ(s.oldest.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.oldest[i].project, want[i].project);
        EXPECT_EQ(s.oldest[i].task, want[i].task);
        EXPECT_EQ(s.oldest[i].age, want[i].age);
        EXPECT_EQ(s.oldest[i].id, want[i].id);
    }
    // One project alone, fewer than five: every open one with a date, in the same order.
    const Home_Stats one = stats_compute(app, 0, "2025-03-12");
    ASSERT_EQ(one.oldest.size(), 4u);
    EXPECT_EQ(one.oldest[0].task, 1);
    EXPECT_EQ(one.oldest[1].task, 2);
    EXPECT_EQ(one.oldest[2].task, 0);
    EXPECT_EQ(one.oldest[3].task, 6);
    EXPECT_EQ(one.oldest[3].age, 1);
}

// The days done tasks took, by hardness: the known ones first, then the others by name, then
// none; each label's median and count of its own tasks, in whatever order they were done.
TEST(StatsModel, MediansByHardnessOfTheirOwnTasks) {
    struct Row {
        const char* hardness;
        const char* started;
        const char* finished;
    };
    const Row rows[] = {
        {"xl", "2025-03-01", "2025-03-05"},   {"hard", "2025-03-01", "2025-03-02"}, {"", "2025-03-01", "2025-03-01"},
        {"hard", "2025-03-01", "2025-03-08"}, {"Big", "2025-03-01", "2025-03-04"},  {"hard", "2025-03-01", "2025-03-03"},
        {"easy", "2025-03-02", "2025-03-02"}, {"xl", "2025-03-01", "2025-03-11"},   {"medium", "2025-03-05", ""},
        {"easy", "2025-03-03", "2025-03-01"},
    };
    App_State app;
    Project p;
    p.name = "a";
    int64_t id = 1;
    for (const Row& r : rows) {
        Task t = task_of(id++, "done", r.started, r.finished);
        t.fields.hardness = r.hardness;
        p.tasks.push_back(t);
    }
    app.store.snapshot.projects.push_back(p);
    const Home_Stats s = stats_compute(app, -1, "2025-03-12");
    EXPECT_EQ(s.durations, 8);  // the unfinished one and the one finished before it started count nowhere
    EXPECT_DOUBLE_EQ(s.median, 2.5);  // 0 0 1 2 3 4 7 10
    struct Want {
        const char* label;
        double median;
        int64_t count;
    };
    const Want want[] = {{"easy", 0, 1}, {"hard", 2, 3}, {"Big", 3, 1}, {"xl", 7, 2}, {"", 0, 1}};
    ASSERT_EQ(s.by_hardness_median.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.by_hardness_median[i].label, want[i].label);
        EXPECT_DOUBLE_EQ(s.by_hardness_median[i].median, want[i].median);
        EXPECT_EQ(s.by_hardness_median[i].count, want[i].count);
    }
}

TEST(StatsModel, NineAreasFoldIntoSixAndOtherThenNoArea) {
    App_State app;
    Project p;
    p.name = "a";
    const std::pair<const char*, int> areas[] = {{"a", 5}, {"b", 4}, {"c", 4}, {"d", 3}, {"e", 2},
                                                 {"f", 2}, {"other", 1}, {"h", 1}, {"i", 1}, {"", 2}};
    int64_t id = 1;
    for (const auto& [area, n] : areas)
        for (int i = 0; i < n; i++) {
            Task t = task_of(id++, "ready");
            t.fields.area = area;
            p.tasks.push_back(t);
        }
    app.store.snapshot.projects.push_back(p);
    const Home_Stats s = stats_compute(app, 0, "2025-03-12");
    ASSERT_EQ(s.by_area.size(), 8u);
    EXPECT_EQ(s.by_area[5].label, "f");
    EXPECT_EQ(s.by_area[6].label, "other");
    EXPECT_EQ(s.by_area[6].count, 3);  // a real "other" area is folded with h and i
    EXPECT_EQ(s.by_area[7].label, "");
    EXPECT_EQ(s.by_area[7].count, 2);
    EXPECT_EQ(stats_scope_options(app).labels.size(), 2u);
}

}  // namespace
