// tests/varnel/overview/timeline_view_test.cpp: the Timeline view in real builds of the window on
// the headless fixture: the range tools and their limits, the zoom buttons and the settings,
// a bar's click and right click, drag, wheel pan and wheel zoom on a chart, the empty note,
// lanes of projects with one name; the hover card's rows; and pictures of the demo projects
// (target/test-output/timeline*.bmp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "platform/placement.h"
#include "tests/varnel/overview/home_find.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/label.h"
#include "ui/paint.h"
#include "ui_fixture.h"
#include "varnel/overview/timeline.h"
#include "varnel/overview/timeline_chart.h"
#include "varnel/shell/app_build.h"
#include "varnel/store/dates.h"
#include "varnel/views/date_text.h"

namespace {

using namespace varnel;
using home_test::child;
using home_test::descendant;
using K = ui::Input_Event_Kind;
using store_tree::task_text;


// Builds the whole window headless over small task files dated back from today, sends it pointer
// and wheel events, and reads the result from the element tree, the application state and the
// settings file. In the View fixture, the click and wheel helpers run one frame with the events
// and one without, so a test reads a tree that already shows their effect. Bars are located
// through the chart's hit test, timeline_bar_at. A range is a zoom and an end in days from today:
// 0 is today, negative is earlier. The card tests call the row and placement functions directly,
// with no window.
std::string ago(int64_t days) { return date_add_days(date_today(), -days); }

// The shared set-up of the window tests: one project named web and a window of 1280 by 760. A Rect
// is written left, right, top, bottom, here and in the expected values further down.
struct View : ::testing::Test {
    shell_test::Shell s{false};
    ui::Rect window{0, 1280, 0, 760};

    // The done task covers three days, 6 to 4 days ago, and the running one starts 3 days ago, so
    // their bars share no day. The proposed task carries no dates. The dates follow the real
    // today, which keeps the bars inside the starting range whenever the test runs.
    void SetUp() override {
        const std::string t = "projects/web/docs/tasks/";
        s.tree.file(t + "0001-done.md", task_text(1, "Done one", "done",
                                                 ", \"area\": \"ui\", \"started\": \"" + ago(6) + "\", \"finished\": \"" + ago(4) + "\""));
        s.tree.file(t + "0002-running.md", task_text(2, "Running one", "in-progress",
                                                    ", \"started\": \"" + ago(3) + "\", \"running\": \"2025-01-01T00:00:00Z\""));
        s.tree.file(t + "0003-proposed.md", task_text(3, "Proposed", "proposed"));
        // Settings are saved inside the test's own tree, where the tests remove the file and read
        // it back.
        s.app.settings.preferences_path = s.tree.path("settings.json");
        s.discover();
        s.app.views.view_mode = View_Mode::Timeline;
        build();
        build();
    }

    ui::Context* ctx() { return &s.runner->ui; }
    void build(std::vector<ui::Input_Event> input = {}) { app_build(ctx(), s.app, window, input); }
    // Searches the current tree at each call and gives null when the key is absent, which the test
    // of the empty range relies on.
    ui::Element* element(std::string_view key) { return descendant(ctx()->root, key); }
    // The range label, inside the tool group of the same key.
    ui::Box* range_label() { return static_cast<ui::Box*>(child(element("range"), "range")); }
    // The live state, not a copy. Writing to it skips the tools and their limits, so a test can
    // start from any range; the window shows it from the next build on.
    Timeline_Range& range() { return s.app.overview.timeline; }

    ui::Input_Event pointer(K kind, ui::Point at, ui::Mouse_Button button = ui::Mouse_Button::Left) {
        ui::Input_Event e;
        e.kind = kind;
        e.position = at;
        e.button = button;
        return e;
    }
    ui::Point centre(ui::Rect r) { return {(r.l + r.r) / 2, (r.t + r.b) / 2}; }
    // Move, press and release arrive in one frame, in that order. The frame after it has no input
    // and brings what the click changed into the tree.
    void click(ui::Point at, ui::Mouse_Button button = ui::Mouse_Button::Left) {
        build({pointer(K::Pointer_Move, at), pointer(K::Pointer_Down, at, button), pointer(K::Pointer_Up, at, button)});
        build();
    }
    void click(std::string_view key) {
        ui::Element* e = element(key);
        // ASSERT_NE leaves this helper only, not the calling test: a missing key is recorded as a
        // failure and the test goes on without the click.
        ASSERT_NE(e, nullptr) << key;
        click(centre(e->bounds));
    }
    void wheel(ui::Point at, float dx, float dy, bool control = false) {
        ui::Input_Event e = pointer(K::Wheel, at);
        e.delta_x = dx;
        e.delta_y = dy;
        if (control) e.modifiers.add(ui::Modifier::Control);
        s.recorder.clock_ns += 1'000'000'000;  // past the wheel latch
        // The move comes first so that the pointer is already over the chart when the wheel event
        // is handled.
        build({pointer(K::Pointer_Move, at), e});
        build();
    }
    Timeline_Chart* chart() { return static_cast<Timeline_Chart*>(element("chart")); }
    // A point on the chart's first bar of the task, found through the hit test.
    ui::Point bar_point(int64_t task_id) {
        Timeline_Chart* c = chart();
        const ui::Rect b = c->bounds;
        // Goes row by row and from left to right within a row, so the hit is the leftmost pixel of
        // the topmost row that the task's bar occupies. The hit test fills r with the bar's rect,
        // and its centre keeps a click away from the edges.
        for (int64_t y = b.t; y < b.b; y++)
            for (int64_t x = b.l; x < b.r; x++) {
                Timeline_Bar bar;
                ui::Rect r;
                if (timeline_bar_at(*c->timeline, c->lane, b, x, y, &bar, &r) && bar.id == task_id) return centre(r);
            }
        ADD_FAILURE() << "no bar of " << task_id;
        // ADD_FAILURE does not stop the test, so the caller still gets a default point to go on
        // with.
        return {};
    }
    double ppd() {
        const ui::Rect b = chart()->bounds;
        // The width of one day in pixels. The days share the chart's width less 110 at the left
        // and 10 at the right: a chart 1240 wide that shows 28 days gives 1120 / 28 = 40. It
        // depends on the zoom, so a test must ask again after changing it.
        return double(b.r - 10 - (b.l + 110)) / double(timeline_zoom_entry(range().zoom).days);
    }
};

TEST_F(View, ToolsMoveTheRangeWithinItsLimitsAndZoomButtonsSave) {
    EXPECT_TRUE(element("today")->flags.has(ui::Element_Flag::Disabled)) << "at today";
    EXPECT_FALSE(element("later")->flags.has(ui::Element_Flag::Disabled));
    ui::Box* label = range_label();
    ASSERT_NE(label, nullptr);
    // The range counts both of its ends: from 27 days ago to today is 28 days. The escaped bytes
    // between the dates are an en dash in UTF-8.
    EXPECT_EQ(label->inspect_props.value, std::string(date_text(ago(27), Date_Format::European, Date_Form::Short)) +
                                              " \xE2\x80\x93 " +
                                              std::string(date_text(ago(0), Date_Format::European, Date_Form::Short)));
    const int64_t label_width = ui::rect_width(label->bounds);

    range().zoom = Timeline_Zoom::Quarter;
    build();
    // The step depends on the zoom: 30 days here with three months shown, 9 days with four weeks
    // shown further down.
    click("earlier");
    EXPECT_EQ(range().end, -30);
    EXPECT_FALSE(element("today")->flags.has(ui::Element_Flag::Disabled));
    click("today");
    EXPECT_EQ(range().end, 0);

    range().zoom = Timeline_Zoom::Four_Weeks;
    // Starts one day past today so that a step of 9 would reach 10. The limit cuts it to 3, and at
    // the limit the Later button turns disabled.
    range().end = 1;
    build();
    click("later");
    EXPECT_EQ(range().end, 3) << "held at three days after today, not 1 + 9";
    build();
    EXPECT_TRUE(element("later")->flags.has(ui::Element_Flag::Disabled));
    EXPECT_EQ(ui::rect_width(range_label()->bounds), label_width) << "the label keeps its width";

    // The current zoom changes nothing and saves nothing; another one is saved.
    base::remove_file(s.tree.path("settings.json"));
    // The file was removed just before, so its absence after the click shows that nothing was
    // saved. Four weeks is already the zoom at this point.
    click("four-weeks");
    EXPECT_FALSE(base::path_exists(s.tree.path("settings.json")));
    click("week");
    EXPECT_EQ(range().zoom, Timeline_Zoom::Week);
    EXPECT_NE(s.tree.read("settings.json").find("\"timeline_zoom\": \"week\""), std::string::npos);
}

// The range and zoom tools fit the row at the narrowest window the shell allows, whatever the
// date format makes of the range and whichever zoom is on: no group is squeezed and no tool runs
// past its group or the window.
TEST_F(View, TheToolsFitTheNarrowestWindowInEveryDateFormatAndZoom) {
    for (int64_t width : {int64_t(native_min_width), int64_t(1000)})
        for (Date_Format format : {Date_Format::European, Date_Format::US, Date_Format::ISO})
            for (Timeline_Zoom zoom : {Timeline_Zoom::Week, Timeline_Zoom::Two_Weeks, Timeline_Zoom::Four_Weeks, Timeline_Zoom::Quarter}) {
                // The 24 combinations share one fixture, so width, format and zoom are all set
                // anew in each pass and nothing carries over from the pass before.
                window = {0, width, 0, 760};
                s.app.settings.date_format = format;
                range().zoom = zoom;
                build();
                build();
                const std::string where = base::format("%lld wide, format %d, zoom %d", (long long)width, int(format), int(zoom));
                ui::Element* row = element("timeline-toolbar");
                ASSERT_NE(row, nullptr) << where;
                // The right edge reached so far, starting at the row's left edge. Each group has
                // to begin at or after it, which rules out an overlap of the two groups.
                int64_t last = row->bounds.l;
                for (ui::Element* group : {element("range"), element("zoom")}) {
                    ASSERT_NE(group, nullptr) << where;
                    // Compares the width the layout gave the group with the width the group asks
                    // for; a smaller one means the row ran out of room.
                    EXPECT_EQ(ui::rect_width(group->bounds), ui::element_width(group)) << where << ": squeezed";
                    EXPECT_GE(group->bounds.l, last) << where;
                    EXPECT_LE(group->bounds.r, width - 16) << where;
                    last = group->bounds.r;
                    for (ui::Element* tool = group->children.head; tool; tool = tool->node.next)
                        EXPECT_LE(tool->bounds.r, group->bounds.r) << where << ": " << tool->key;
                }
            }
}

TEST_F(View, ABarOpensItsTaskAndARightClickItsMenu) {
    const ui::Point on_bar = bar_point(2);
    // The same x as the bar but 5 pixels below the chart's top, where no bar lies: being in the
    // bar's column is not enough to open the menu.
    click({on_bar.x, chart()->bounds.t + 5}, ui::Mouse_Button::Right);
    EXPECT_FALSE(s.app.shell.item_menu.open) << "outside every bar";
    click(on_bar, ui::Mouse_Button::Right);
    EXPECT_TRUE(s.app.shell.item_menu.open);
    EXPECT_EQ(s.app.shell.item_menu.kind, Item_Menu_Kind::Task);
    const Project& p = s.app.store.snapshot.projects[0];
    // selected_task is an index into the project's tasks, not a task id, and -1 means none. The
    // check has to come before the cast to size_t, which would turn -1 into a huge index.
    ASSERT_GE(s.app.store.selected_task, 0);
    EXPECT_EQ(p.tasks[size_t(s.app.store.selected_task)].fields.id, 2);
    // Closes the menu and clears the selection, so that the left click below has to set the
    // selection itself.
    s.app.shell.item_menu.open = false;
    s.app.store.selected_task = -1;

    click(bar_point(1));
    EXPECT_EQ(s.app.views.view_mode, View_Mode::List);
    ASSERT_GE(s.app.store.selected_task, 0);
    EXPECT_EQ(p.tasks[size_t(s.app.store.selected_task)].fields.id, 1);
}

TEST_F(View, DragAndWheelPanAndControlWheelZooms) {
    const ui::Point at = centre(chart()->bounds);
    // 2.5 days in pixels, so the drag ends halfway between two whole days and the rounding
    // decides: 2.5 becomes 3, and -5 + 3 = -2.
    const int64_t dx = int64_t(std::lround(2.5 * ppd()));
    // 2.5 columns to the left: three days later, rounded away from zero; never past three.
    range().end = -5;
    build({pointer(K::Pointer_Move, at), pointer(K::Pointer_Down, at)});
    build({pointer(K::Pointer_Move, {at.x - 8, at.y})});
    build({pointer(K::Pointer_Move, {at.x - dx, at.y})});
    // The button is still down here: the range follows the pointer during the drag and does not
    // wait for the release.
    EXPECT_EQ(range().end, -2);
    // Four times the distance is 10 days, which would take the end from -5 to 5; the limit holds
    // it at 3.
    build({pointer(K::Pointer_Move, {at.x - 4 * dx, at.y}), pointer(K::Pointer_Up, {at.x - 4 * dx, at.y})});
    build();
    EXPECT_EQ(range().end, 3);
    EXPECT_EQ(s.app.views.view_mode, View_Mode::Timeline) << "a drag is no click";

    // A mostly horizontal wheel pans by whole days; a vertical one leaves the range alone.
    // (The bars stay in the range, so the chart stays where it was.)
    range().end = -3;
    build();
    build();
    // Three columns to the right are three days later: -3 + 3 = 0.
    wheel(at, float(3 * ppd()), 0);
    EXPECT_EQ(range().end, 0);
    wheel(at, 0, 120);
    EXPECT_EQ(range().end, 0);

    // Control and the wheel: -60 a step toward a week, staying there.
    wheel(at, 0, -60, true);
    EXPECT_EQ(range().zoom, Timeline_Zoom::Two_Weeks);
    // Half a step leaves the zoom alone but is remembered: the next -30 completes the 60 and moves
    // on to a week, although the helper puts a second between the two events.
    wheel(at, 0, -30, true);
    EXPECT_EQ(range().zoom, Timeline_Zoom::Two_Weeks);
    wheel(at, 0, -30, true);
    EXPECT_EQ(range().zoom, Timeline_Zoom::Week);
    wheel(at, 0, -60, true);
    EXPECT_EQ(range().zoom, Timeline_Zoom::Week);
    EXPECT_NE(s.tree.read("settings.json").find("\"timeline_zoom\": \"week\""), std::string::npos);
}

TEST_F(View, NothingInRangeShowsTheNoteAndEqualProjectNamesKeepTheirLanes) {
    // With the end 400 days back the range closes long before the oldest task date, so no project
    // has a bar to show.
    range().end = -400;
    build();
    build();
    EXPECT_EQ(element("chart"), nullptr);
    auto* note = static_cast<ui::Label*>(element("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, "Nothing was started, running, or closed in this range.");
    EXPECT_NE(element("earlier"), nullptr) << "the tools stay";

    range().end = 0;
    // A copy of the project gives two lanes with one name. The second lane's key gets "#2" added,
    // so both can be found and told apart.
    s.app.store.snapshot.projects.push_back(s.app.store.snapshot.projects[0]);
    build();
    build();
    EXPECT_NE(element("project-web"), nullptr);
    EXPECT_NE(element("project-web#2"), nullptr);
}

// Sets the five fields the card's rows are tested with and leaves the others at their defaults.
// All parameters are strings, so a swapped order would still compile: status, created, started,
// finished, running.
Task_Fields fields(std::string status, std::string created, std::string started, std::string finished,
                   std::string running = "") {
    Task_Fields f;
    f.status = std::move(status);
    f.created = std::move(created);
    f.started = std::move(started);
    f.finished = std::move(finished);
    f.running = std::move(running);
    return f;
}

// A bar too short for its id shows no id, never a part of one: every text a chart paints lies
// whole inside its clip, at the 3-month zoom where a day is a few pixels wide.
TEST(TimelineBars, AnIdIsShownWholeOrNotAtAll) {
    shell_test::Shell s{false};
    const std::string t = "projects/web/docs/tasks/";
    int64_t id = 10;
    // Twelve done tasks of one or two days, ending today up to 8 days ago. Both end days count:
    // days 5 and width 2 start 6 days ago and finish 5 days ago.
    for (int64_t days : {0, 1, 2, 3, 5, 8})
        for (int64_t width : {1, 2}) {
            s.tree.file(t + base::format("%04lld-bar.md", (long long)id),
                        task_text(id * 10 + width, "Short one", "done",
                               ", \"started\": \"" + ago(days + width - 1) + "\", \"finished\": \"" + ago(days) + "\""));
            id++;
        }
    s.tree.file(t + "0001-running.md", task_text(1, "Running one", "in-progress",
                                                ", \"started\": \"" + ago(1) + "\", \"running\": \"2025-01-01T00:00:00Z\""));
    s.discover();
    s.app.views.view_mode = View_Mode::Timeline;
    s.app.overview.timeline.zoom = Timeline_Zoom::Quarter;
    ui::Context* ctx = &s.runner->ui;
    for (int64_t width : {int64_t(native_min_width), int64_t(1280)}) {
        for (int i = 0; i < 3; i++) app_build(ctx, s.app, {0, width, 0, 760}, {});
        ui::Element* chart = descendant(ctx->root, "chart");
        ASSERT_NE(chart, nullptr);
        renderer::Frame frame;
        // The painter writes into a frame of the test's own, so that frame holds the chart's
        // commands and nothing from the rest of the window.
        ui::Painter p{ctx->renderer, &frame, &ctx->theme, ctx->viewport, ctx};
        ui::element_paint(chart, &p);
        int ids = 0;
        for (const renderer::Command& c : frame.prepared.commands) {
            // Text without a clip cannot be cut off by one, so it is left out.
            if (c.kind != renderer::Command_Kind::Glyph_Run || !c.has_clip) continue;
            // Counts texts made of two or more digits and nothing else. The running task's id, a
            // single 1, is not among them.
            ids += c.text.find_first_not_of("0123456789") == std::string_view::npos && c.text.size() >= 2;
            EXPECT_GE(c.x, c.clip_x) << width << ": \"" << c.text << "\" cut on the left";
            EXPECT_LE(c.x + c.width, c.clip_x + c.clip_width) << width << ": \"" << c.text << "\" cut on the right";
        }
        // Without this the test would also pass for a chart that paints no ids, since the loop
        // would find nothing to object to.
        EXPECT_GT(ids, 0) << "no id was shown at " << width;
        renderer::frame_destroy(&frame);
    }
}

// A row appears only when its date applies. The day count includes both ends, so 1 May to 3 May is
// 3 days and a single day is 1; it is left off when the start is missing or later than the finish.
// A time after the date makes no difference, and a finish date on a task in progress gives no row.
TEST(TimelineCard, RowsAndTheDaysATaskTook) {
    struct Case {
        const char* what;
        Task_Fields f;
        std::vector<std::string> want;  // label=value
    } cases[] = {
        {"canceled on the day it started: one day",
         fields("canceled", "", "2024-05-01", "2024-05-01"),
         {"Started=1 May", "Finished=1 May \xC2\xB7 1 day"}},
        {"done over three days, created before",
         fields("done", "2024-04-20", "2024-05-01", "2024-05-03T10:00:00Z"),
         {"Created=20 Apr", "Started=1 May", "Finished=3 May \xC2\xB7 3 days"}},
        {"done without started: the date alone", fields("done", "", "", "2024-05-03"), {"Finished=3 May"}},
        {"finished before started: the date alone",
         fields("done", "", "2024-05-05", "2024-05-03"),
         {"Started=5 May", "Finished=3 May"}},
        {"in progress: no finished row", fields("in-progress", "", "2024-05-01", "2024-05-03"),
         {"Started=1 May"}},
        {"running with only finished: no rows", fields("ready", "", "", "2024-05-03", "x"), {}},
    };
    for (const Case& c : cases) {
        // Room for the three possible rows: Created, Started and Finished. Only the first n are
        // filled, so the loop must stop there.
        Timeline_Card_Row rows[3];
        const int64_t n = timeline_card_rows(c.f, Date_Format::European, rows);
        std::vector<std::string> got;
        for (int64_t i = 0; i < n; i++) got.push_back(std::string(rows[i].label) + "=" + std::string(rows[i].value));
        EXPECT_EQ(got, c.want) << c.what;
    }
}

// The card is 300 wide, starts 40 left of the bar and keeps 8 pixels from it. Below the bar at 700
// to 715 it would end at 715 + 8 + 85 = 808, past the 800 allowed, so it goes above, from 607 to
// 692. Sideways, 1050 - 40 = 1010 would end at 1310, so the left edge moves back to 1100 - 300 =
// 800. The bottom limit is the clip's, not the chart's.
TEST(TimelineCard, PlacedBelowTheBarOrAboveNearTheBottomAndInsideTheChart) {
    const ui::Rect chart{100, 1100, 0, 400};
    struct Case {
        const char* what;
        ui::Rect chart, bar;
        int64_t clip_bottom;
        ui::Rect want;
    } cases[] = {
        {"below, from 40 pixels left of the bar", chart, {500, 600, 100, 115}, 800, {460, 760, 123, 123 + 85}},
        {"above near the bottom", chart, {500, 600, 700, 715}, 800, {460, 760, 700 - 8 - 85, 692}},
        {"pushed left to end at the chart's right edge", chart, {1050, 1090, 100, 115}, 800, {800, 1100, 123, 208}},
        {"never left of the chart", chart, {110, 140, 100, 115}, 800, {100, 400, 123, 208}},
        {"a narrow chart: as wide as the chart", {100, 300, 0, 400}, {150, 180, 100, 115}, 800, {100, 300, 123, 208}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeline_card_place(c.chart, c.bar, 37, c.clip_bottom), c.want) << c.what;
}

// Pictures of the demo projects for a person to look at (light, dark and scale 2 are the
// --snapshot-timeline options'): the hover card over a bar, two weeks and three months shown, the narrowest window.
TEST(TimelinePicture, DemoProjectsWithAHoverCard) {
    shell_test::Shell s{false};
    ASSERT_TRUE(store_tree::demo_projects(s.tree, "projects", date_today()));
    s.discover();
    s.app.views.view_mode = View_Mode::Timeline;
    ui::Context* ctx = &s.runner->ui;
    const ui::Rect window{0, 1280, 0, 760};
    const auto build = [&](std::vector<ui::Input_Event> input) { app_build(ctx, s.app, window, std::move(input)); };
    // Paints the tree as last built, so a build has to come before it. The surface is destroyed
    // whether or not the save succeeded, and the result reports the save.
    const auto save = [&](const char* name, int32_t width = 1280) {
        renderer::Surface* surface = renderer::surface_create(width, 760);
        renderer::begin(s.runner->renderer.get(), s.runner->frame.get(), surface);
        ui::context_paint(ctx, s.runner->frame.get());
        renderer::end(s.runner->renderer.get(), s.runner->frame.get());
        const bool ok = renderer::surface_save_bmp(surface, ui_test::Fixture::output_path(name)) == 0;
        renderer::surface_destroy(surface);
        return ok;
    };
    for (int i = 0; i < 3; i++) build({});
    // A done bar of the first lane: its card opens below it, over what lies under it.
    std::vector<Timeline_Chart*> charts;
    // The struct name is checked before the cast, as the table holds elements of other types too.
    // The table's order says nothing about the screen, hence the sort by top edge below.
    ctx->id_table.for_each([&](uint64_t, ui::Element*& e) {
        if (e && e->struct_name == "Timeline_Chart") charts.push_back(static_cast<Timeline_Chart*>(e));
    });
    ASSERT_GE(charts.size(), 1u);
    std::sort(charts.begin(), charts.end(), [](auto* a, auto* b) { return a->bounds.t < b->bounds.t; });
    Timeline_Chart* c = charts[0];
    // An x of 0 stands for "not found yet" and keeps both loops going. The search starts 110
    // pixels inside the chart, so a point it finds has another x.
    ui::Point at{};
    for (int64_t y = c->bounds.t + 40; y < c->bounds.b && at.x == 0; y++)
        for (int64_t x = c->bounds.l + 110; x < c->bounds.r && at.x == 0; x += 4) {
            Timeline_Bar bar;
            ui::Rect r;
            if (timeline_bar_at(*c->timeline, c->lane, c->bounds, x, y, &bar, &r) && bar.kind == Timeline_Kind::Done)
                at = {x + 2, (r.t + r.b) / 2};
        }
    ASSERT_NE(at.x, 0) << "a done bar in the first lane";
    ui::Input_Event move;
    move.kind = ui::Input_Event_Kind::Pointer_Move;
    move.position = at;
    build({move});
    build({});
    EXPECT_TRUE(save("timeline-hover.bmp"));
    s.app.overview.timeline.zoom = Timeline_Zoom::Two_Weeks;
    // Thirty frames of 16 ms move the clock on by 0.48 s, so that movement started by the new zoom
    // has time to run before the picture is taken.
    for (int i = 0; i < 30; i++) {
        s.recorder.clock_ns += 16'000'000;
        build({});
    }
    EXPECT_TRUE(save("timeline-two-weeks.bmp"));
    s.app.overview.timeline.zoom = Timeline_Zoom::Quarter;
    for (int i = 0; i < 30; i++) {
        s.recorder.clock_ns += 16'000'000;
        build({});
    }
    EXPECT_TRUE(save("timeline-quarter.bmp"));
    // The narrowest window the shell allows.
    app_build(ctx, s.app, {0, native_min_width, 0, 760}, {});
    // The build helper above is fixed to the 1280 window, so the narrow one is built directly; the
    // picture is given the same width.
    app_build(ctx, s.app, {0, native_min_width, 0, 760}, {});
    EXPECT_TRUE(save("timeline-narrow.bmp", native_min_width));
}

}  // namespace
