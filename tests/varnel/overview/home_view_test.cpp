// tests/varnel/overview/home_view_test.cpp: the Home page's containers and measures on the
// headless fixture (the two columns from 860 pixels, the hidden and the spanning child, the
// plain column, the header's text line, the running card's height by title lines), and the
// dashboard in real builds of the window over two roots: keys from equal project names, the
// ready groups with their "more" line, what a click opens, a malformed date, the stale rule
// with the settings' hours, and the statistics card following its scope; over many projects,
// the page made only near the view and its focus walk reaching the items left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "base/fnv.h"
#include "base/format.h"
#include "renderer/renderer.h"
#include "renderer/surface.h"
#include "tests/varnel/overview/home_find.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/box.h"
#include "ui/context.h"
#include "ui/scroll.h"
#include "ui_fixture.h"
#include "varnel/overview/home_layout.h"
#include "varnel/overview/home_model.h"
#include "varnel/overview/home_rows.h"
#include "varnel/prefs/appearance.h"
#include "varnel/prefs/preferences.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/reload.h"
#include "varnel/store/dates.h"
#include "varnel/store/reload.h"
#include "varnel/store/store_state.h"
#include "varnel/views/task_row.h"
#include "varnel/views/view.h"

namespace {

using namespace varnel;
using K = ui::Input_Event_Kind;

// ---- containers and measures ----

struct Page_Case {
    const char* name;
    int64_t width;
    bool hide_second;
    bool span_last;
    // x and width of the five children (a hidden child: 0, 0)
    std::vector<std::pair<int64_t, int64_t>> placed;
};

TEST(HomeLayout, PageColumnsByWidthHiddenAndSpanningChildren) {
    const Page_Case cases[] = {
        {"859: one column of 827", 859, false, false, {{16, 827}, {16, 827}, {16, 827}, {16, 827}, {16, 827}}},
        {"860: 454 on the left, 358 on the right, children alternate",
         860,
         false,
         false,
         {{16, 454}, {486, 358}, {16, 454}, {486, 358}, {16, 454}}},
        {"a hidden child does not count", 860, true, false, {{16, 454}, {0, 0}, {486, 358}, {16, 454}, {486, 358}}},
        {"the spanning child goes below both columns", 860, false, true, {{16, 454}, {486, 358}, {16, 454}, {486, 358}, {16, 828}}},
    };
    const int64_t heights[5] = {100, 40, 60, 30, 20};
    for (const Page_Case& c : cases) {
        ui_test::Fixture f(1000, 600);
        Home_Page* page = nullptr;
        ui::Box* boxes[5] = {};
        f.step([&](ui::Context* ctx) {
            page = home_page_make(ctx->root);
            for (int i = 0; i < 5; i++) {
                boxes[i] = ui::box_make(page, base::format("child-%d", i), 10, heights[i], {ui::Element_Flag::H_Fill},
                                        nullptr, nullptr);
                if (i == 1 && c.hide_second) boxes[i]->flags.add(ui::Element_Flag::Hidden);
            }
            if (c.span_last) page->span = boxes[4]->id;
        });
        page->bounds = {0, c.width, 0, 2000};
        const int64_t height = home_page_arrange(page, c.width, true);
        for (int i = 0; i < 5; i++) {
            if (c.placed[i].second == 0) continue;
            EXPECT_EQ(boxes[i]->bounds.l, c.placed[i].first) << c.name << " child " << i;
            EXPECT_EQ(ui::rect_width(boxes[i]->bounds), c.placed[i].second) << c.name << " child " << i;
            EXPECT_EQ(ui::rect_height(boxes[i]->bounds), heights[i]) << c.name << " child " << i;
        }
        if (c.width == 859) {
            // stacked from 6 with 16 between: 100+40+60+30+20 + 5 x 16 = 330, +6 top, +2
            EXPECT_EQ(boxes[1]->bounds.t, 6 + 100 + 16) << c.name;
            EXPECT_EQ(height, 6 + 330 + 2) << c.name;
        }
        if (c.span_last) {
            // left 6+100+16+60+16 = 198, right 6+40+16+30+16 = 108: the span starts at 198
            EXPECT_EQ(boxes[4]->bounds.t, 198) << c.name;
            EXPECT_EQ(height, 198 + 20 + 18) << c.name;
        }
        EXPECT_EQ(height, home_page_arrange(page, c.width, false)) << c.name << ": measuring agrees with placing";
    }
}

TEST(HomeLayout, ColumnStacksAndHeaderCentresItsLine) {
    ui_test::Fixture f(400, 400);
    Home_Column *column = nullptr, *empty = nullptr;
    Home_Header *middle = nullptr, *lined = nullptr, *plain = nullptr;
    f.step([&](ui::Context* ctx) {
        column = home_column_make(ctx->root, "column");
        ui::box_make(column, "a", 10, 30, {ui::Element_Flag::H_Fill}, nullptr, nullptr);
        ui::Box* hidden = ui::box_make(column, "b", 10, 500, {ui::Element_Flag::H_Fill}, nullptr, nullptr);
        hidden->flags.add(ui::Element_Flag::Hidden);
        ui::box_make(column, "c", 10, 50, {ui::Element_Flag::H_Fill}, nullptr, nullptr);
        empty = home_column_make(ctx->root, "empty");
        const ui::Text_Font font{renderer::Face::Sans_Bold, ui::Spacing_Size::SM};
        middle = home_header_make(ctx->root, "middle", "Recent activity", Home_Dot::None, "7 days", "", font, 30, 10);
        lined = home_header_make(ctx->root, "lined", "Running now", Home_Dot::Ember, "2", "", font, 30, 0);
        lined->line = 12;
        plain = home_header_make(ctx->root, "plain", "Projects", Home_Dot::None, "", "", font, 30, 10);
    });
    EXPECT_EQ(ui::element_height_for_width(column, 300), 30 + 16 + 50);
    EXPECT_EQ(ui::element_height_for_width(empty, 300), 0);
    EXPECT_FALSE(plain->control.inspect(plain).has_value);
    EXPECT_TRUE(middle->control.inspect(middle).has_value);
    EXPECT_EQ(middle->control.inspect(middle).value, "7 days");

    // The label's line: the middle of the header, or `line` from its top. The same label twice,
    // so that only the line differs.
    Home_Header *a = nullptr, *b = nullptr;
    aurora.ink = 0xFF202020;  // drawn only in a colour that shows
    f.step([&](ui::Context* ctx) {
        const ui::Text_Font font{renderer::Face::Sans_Bold, ui::Spacing_Size::SM};
        a = home_header_make(ctx->root, "a", "Header", Home_Dot::None, "", "", font, 30, 10);
        b = home_header_make(ctx->root, "b", "Header", Home_Dot::None, "", "", font, 30, 10);
        b->line = 12;
    });
    std::vector<int64_t> ys;
    for (const renderer::Command& cmd : f.commands())
        if (cmd.kind == renderer::Command_Kind::Glyph_Run && cmd.text == "Header") ys.push_back(cmd.y);
    ASSERT_EQ(ys.size(), 2u);
    // The toolkit's root gives each child its whole area: the middle of that, or 12 below its top.
    EXPECT_EQ(ys[0] - (a->bounds.t + a->bounds.b) / 2, ys[1] - (b->bounds.t + 12));
    EXPECT_NE(ys[0], ys[1]);
}

TEST(HomeRows, CardHeightFollowsTheTitleLines) {
    ui_test::Fixture f(800, 600);
    Home_Card *one = nullptr, *three = nullptr;
    f.step([&](ui::Context* ctx) {
        one = home_card_make(ctx->root, "one");
        one->title = "Short title";
        three = home_card_make(ctx->root, "three");
        three->title =
            "A title long enough to need three lines at this narrow width of the card, and then some more words";
    });
    EXPECT_EQ(ui::element_height_for_width(one, 300), 82);
    EXPECT_EQ(ui::element_height_for_width(three, 300), 102);  // two lines, the second cut
    three->bounds = {0, 300, 0, 102};
    ui::element_layout(three, three->bounds);
    ASSERT_EQ(three->line_count, 2);
    EXPECT_EQ(three->lines[1].substr(three->lines[1].size() - 3), "\xE2\x80\xA6");
}

// ---- the dashboard in the window ----

std::string stamp(int64_t time_ns) {
    const time_t t = time_t(time_ns / 1000000000);
    tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// A task file titled "Task ID".
std::string header(int64_t id, std::string_view status, std::string_view extra = {}) {
    return store_tree::task_text(id, base::format("Task %lld", (long long)id), status, extra);
}

// Projects "x" and "x-header", whose names make the same keys in the ready section: "x" with
// seven ready tasks, a live and a stale running task, one done today and one with a date
// that is no date; "x-header" with eight ready tasks over eight areas, "other" the largest.
struct Dash : ::testing::Test {
    shell_test::Shell s{false};
    ui::Rect window{0, 1280, 0, 2400};
    std::string today = date_today();
    const std::string x = "projects/x/docs/tasks/";

    void SetUp() override {
        for (int64_t id = 1; id <= 7; id++) s.tree.file(x + base::format("%04lld-ready.md", (long long)id), header(id, "ready"));
        const int64_t now = wall_clock_ns();
        const int64_t hour = int64_t(3600) * 1000000000;
        s.tree.file(x + "0008-live.md", header(8, "in-progress", ", \"running\": \"" + stamp(now - 2 * hour) + "\""));
        s.tree.file(x + "0009-quiet.md", header(9, "in-progress", ", \"running\": \"yes\""));
        s.tree.touch(x + "0009-quiet.md", now - 10 * hour);
        s.tree.file(x + "0010-done.md",
                    header(10, "done", ", \"started\": \"" + today + "\", \"finished\": \"" + today + "\""));
        s.tree.file(x + "0011-odd.md", header(11, "done", ", \"finished\": \"2999-99-99\""));
        const char* areas[] = {"other", "other", "a", "b", "c", "d", "e", "f", "g"};
        for (int64_t i = 0; i < 9; i++)
            s.tree.file(base::format("projects/x-header/docs/tasks/%04lld-area.md", (long long)(i + 1)),
                        header(i + 1, "ready", base::format(", \"area\": \"%s\"", areas[i])));
        s.app.settings.preferences_path = s.tree.path("settings.json");
        s.discover();
        s.app.views.view_mode = View_Mode::Home;
        build();
    }

    ui::Context* ctx() { return &s.runner->ui; }
    void build(std::vector<ui::Input_Event> input = {}) { app_build(ctx(), s.app, window, input); }
    void click(ui::Element* e) {
        ASSERT_NE(e, nullptr);
        const ui::Point at{(e->bounds.l + e->bounds.r) / 2, (e->bounds.t + e->bounds.b) / 2};
        std::vector<ui::Input_Event> events;
        for (K kind : {K::Pointer_Move, K::Pointer_Down, K::Pointer_Up}) {
            ui::Input_Event ev;
            ev.kind = kind;
            ev.position = at;
            events.push_back(ev);
        }
        build(events);
        build();
    }
    ui::Element* at(std::initializer_list<std::string_view> keys) { return home_test::home_at(ctx(), keys); }
    std::string note(std::initializer_list<std::string_view> keys) {
        ui::Element* e = at(keys);
        return e ? std::string(static_cast<Home_Header*>(e)->note) : "(none)";
    }
    int64_t project(std::string_view name) {
        const auto& projects = s.app.store.snapshot.projects;
        for (size_t p = 0; p < projects.size(); p++)
            if (projects[p].name == name) return int64_t(p);
        return -1;
    }
};

TEST_F(Dash, ReadyGroupsKeepTheirKeysApartAndShowFiveAndAMoreLine) {
    ui::Element* ready = at({"ready"});
    ASSERT_NE(ready, nullptr);
    std::vector<uint64_t> ids;
    for (ui::Element* c = ready->children.head; c; c = c->node.next) ids.push_back(c->id);
    ASSERT_EQ(ids.size(), 7u);  // the section header, then header, rows and "more" of each project
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(note({"ready", "header"}), "16");
    int64_t rows = 0;
    for (ui::Element* c = at({"ready", "ready-x"})->children.head; c; c = c->node.next) rows++;
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(static_cast<ui::Box*>(at({"ready", "ready-x-more"}))->inspect_props.name, "2 more in x");
    EXPECT_EQ(static_cast<ui::Box*>(at({"ready", "ready-x-header-more"}))->inspect_props.name, "4 more in x-header");
}

TEST_F(Dash, AClickOnAReadyRowOpensItInTheListAndMoreOpensTheBoard) {
    ui::Element* rows = at({"ready", "ready-x"});
    ASSERT_NE(rows, nullptr);
    ui::Element* third = rows->children.head->node.next->node.next;
    click(third);
    EXPECT_EQ(s.app.views.view_mode, View_Mode::List);
    EXPECT_EQ(s.app.store.selected_project, project("x"));
    const Task* selected = selected_task_of(s.app.store);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->fields.id, 3);

    s.app.views.view_mode = View_Mode::Home;
    build();
    click(at({"ready", "ready-x-header-more"}));
    EXPECT_EQ(s.app.views.view_mode, View_Mode::Board);
    EXPECT_EQ(s.app.store.selected_project, project("x-header"));
}

TEST_F(Dash, ArrivingFocusesTheFirstCardAndArrowsWalkTheGroupsUntilEnterOpens) {
    s.app.views.view_mode = View_Mode::List;
    view_mode_set(s.app, View_Mode::Home);
    build();
    ui::Element* first_card = at({"running", "cards"})->children.head;
    EXPECT_EQ(ctx()->focused_id, first_card->id);
    auto press = [&](ui::Key k) {
        ui::Input_Event e;
        e.kind = K::Key_Down;
        e.key = k;
        build({e});
        build();
    };
    ui::Element* ready_rows = at({"ready", "ready-x"});
    press(ui::Key::Right);  // the ready group, at the card's offset 0
    EXPECT_EQ(ctx()->focused_id, ready_rows->children.head->id);
    press(ui::Key::Down);
    press(ui::Key::Down);
    EXPECT_EQ(ctx()->focused_id, ready_rows->children.head->node.next->node.next->id);
    press(ui::Key::Left);  // back to the cards, clamped to the last of the two
    EXPECT_EQ(ctx()->focused_id, first_card->node.next->id);
    press(ui::Key::Right);
    press(ui::Key::End);  // the last item of the ready group: x-header's "more" line
    EXPECT_EQ(ctx()->focused_id, at({"ready", "ready-x-header-more"})->id);
    press(ui::Key::Home);
    press(ui::Key::Down);
    press(ui::Key::Enter);
    EXPECT_EQ(s.app.views.view_mode, View_Mode::List);
    const Task* selected = selected_task_of(s.app.store);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->fields.id, 2);
}

TEST_F(Dash, StaleFirstMalformedStampsAndDatesKeepTheirFallbacks) {
    ui::Element* cards = at({"running", "cards"});
    ASSERT_NE(cards, nullptr);
    auto* first = static_cast<Home_Card*>(cards->children.head);
    auto* second = static_cast<Home_Card*>(first->node.next);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->stale);  // quiet ten hours by its file, no time in "yes"
    EXPECT_EQ(first->running, "running");
    EXPECT_EQ(std::string(first->quiet).rfind("stale \xC2\xB7 quiet 10h", 0), 0u) << first->quiet;
    EXPECT_FALSE(second->stale);
    EXPECT_EQ(std::string(second->running).rfind("running 2h", 0), 0u) << second->running;
    EXPECT_EQ(at({"running", "header"})->struct_name, "Home_Header");
    EXPECT_EQ(static_cast<Home_Header*>(at({"running", "header"}))->dot, Home_Dot::Ember);

    // A date after today that is no date: its day is headed by the text as it stands.
    auto* odd = static_cast<Home_Header*>(at({"recent", "day-2999-99-99"}));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->label, "2999-99-99");
    EXPECT_TRUE(odd->note.empty());
    auto* day = static_cast<Home_Header*>(at({"recent", "day-" + today}));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->label, "Today");
}

TEST_F(Dash, TheSettingsHoursReachTheStaleRuleRoundedOntoTheList) {
    const struct {
        int64_t stored;
        int64_t hours;
        bool stale;  // the task quiet for ten hours
    } cases[] = {{0, 4, true}, {9, 12, false}, {10, 12, false}, {7, 8, true}, {100, 48, false}};
    for (const auto& c : cases) {
        Session_Settings settings;
        settings.stale_hours = c.stored;
        preferences_apply(s.app, settings);
        EXPECT_EQ(s.app.settings.stale_hours, c.hours) << c.stored;
        s.app.views.view_mode = View_Mode::Home;
        build();
        auto* first = static_cast<Home_Card*>(at({"running", "cards"})->children.head);
        EXPECT_EQ(first->stale, c.stale) << c.stored;
    }
}

TEST_F(Dash, TheStatisticsFollowTheScopeAndKeepAreaKeysApart) {
    auto rows_of = [&](std::string_view block) {
        std::vector<std::string> labels;
        for (ui::Element* c = at({"side", "stats", block})->children.head; c; c = c->node.next)
            labels.push_back(std::string(c->key));
        return labels;
    };
    // All projects: 7 + 2 + 9 open; the real "other" area leads and the folded one ends.
    EXPECT_EQ(note({"side", "stats", "by-area-header"}), "18 open");
    std::vector<std::string> keys = rows_of("by-area");
    ASSERT_EQ(keys.size(), 8u);  // other, five areas, the folded other, no area
    EXPECT_EQ(keys[0], "by-area-other");
    EXPECT_NE(keys[6], keys[0]);
    EXPECT_EQ(note({"side", "stats", "weeks-header"}), "1 in 12 weeks");

    s.app.overview.home.stats_scope = 2;  // x-header
    build();
    EXPECT_EQ(note({"side", "stats", "by-area-header"}), "9 open");
    EXPECT_EQ(note({"side", "stats", "weeks-header"}), "0 in 12 weeks");
    EXPECT_NE(at({"side", "stats", "timing-none"}), nullptr);
    EXPECT_EQ(rows_of("by-area").size(), 7u);  // no task without an area here

    s.app.overview.home.stats_scope = 99;  // past the end: the last scope
    build();
    EXPECT_EQ(s.app.overview.home.stats_scope, 2);
    s.app.overview.home.stats_scope = 1;  // x
    build();
    EXPECT_EQ(note({"side", "stats", "by-area-header"}), "9 open");
    EXPECT_EQ(static_cast<Home_Header*>(at({"side", "stats", "timing-header"}))->note, "median");
    EXPECT_NE(at({"side", "stats", "timing"}), nullptr);
}

// ---- the page over many projects, made in part ----

// Twelve projects, each with three running tasks, seven ready ones and ten done today: a page
// many times as high as the 600-pixel window.
struct Long_Home : ::testing::Test {
    shell_test::Shell s{false};
    std::string today = date_today();

    void SetUp() override {
        const int64_t now = wall_clock_ns();
        for (int p = 0; p < 12; p++)
            for (int64_t id = 1; id <= 20; id++) {
                std::string extra;
                std::string status = "ready";
                if (id <= 3) {
                    status = "in-progress";
                    extra = ", \"running\": \"" + stamp(now - id * int64_t(600) * 1000000000) + "\"";
                } else if (id > 10) {
                    status = "done";
                    extra = ", \"finished\": \"" + today + "\"";
                }
                s.tree.file(base::format("projects/p%02d/docs/tasks/%04lld-t.md", p, (long long)id), header(id, status, extra));
            }
        s.discover();
        s.app.views.view_mode = View_Mode::Home;
    }
    ui::Context* ctx() { return &s.runner->ui; }
    void build(int64_t height, std::vector<ui::Input_Event> input = {}) {
        app_build(ctx(), s.app, {0, 1280, 0, height}, input);
    }
    // Builds and draws a frame of a window of the size (scale 1); the picture's hash.
    renderer::Frame drawn;
    renderer::Surface* surface = nullptr;
    void TearDown() override {
        renderer::frame_destroy(&drawn);
        if (surface) renderer::surface_destroy(surface);
    }
    uint64_t draw(int64_t width, int64_t height) {
        renderer::Context* r = s.runner->renderer.get();
        renderer::set_scale(r, 1);
        if (!surface || surface->w != width || surface->h != height) {
            if (surface) renderer::surface_destroy(surface);
            surface = renderer::surface_create(width, height);
        }
        renderer::begin(r, &drawn, surface);
        app_build(ctx(), s.app, {0, width, 0, height}, {});
        ui::context_paint(ctx(), &drawn);
        EXPECT_TRUE(renderer::end(r, &drawn));
        return base::fnv1a(surface->pixels, size_t(surface->w * surface->h) * 4);
    }
    // The hash of the last picture's pixels within `r`.
    uint64_t picture_in(ui::Rect r) const {
        uint64_t hash = base::fnv_basis;
        for (int64_t y = std::max<int64_t>(r.t, 0); y < std::min<int64_t>(r.b, surface->h); y++)
            hash = base::fnv1a(surface->pixels + y * surface->w + r.l, size_t(r.r - r.l) * 4, hash);
        return hash;
    }
    // Frames until the layout, the moves and the motions are at rest.
    void settle(int64_t width, int64_t height) {
        for (int i = 0; i < 3 || (ui::context_needs_frame(ctx()) && i < 200); i++) draw(width, height);
    }
    int64_t natural() { return ui::element_height_for_width(page(), ui::rect_width(page()->bounds)); }
    ui::Element* page() { return home_test::home_at(ctx(), {}); }
    // The page's focusable items by their keys from the page down, with their bounds from the
    // page's top.
    std::vector<std::pair<std::string, ui::Rect>> items() {
        std::vector<std::pair<std::string, ui::Rect>> out;
        ui::Element* top = page();
        const auto walk = [&](auto&& self, ui::Element* e, const std::string& path) -> void {
            for (ui::Element* c = e->children.head; c; c = c->node.next) {
                const std::string at = path + "/" + std::string(c->key);
                if (c->flags.has(ui::Element_Flag::Tab_Stop) && c->struct_name != "Select") {
                    const ui::Rect b = c->bounds;
                    out.push_back({at, {b.l, b.r, b.t - top->bounds.t, b.b - top->bounds.t}});
                }
                self(self, c, at);
            }
        };
        walk(walk, top, "");
        return out;
    }
};

TEST_F(Long_Home, OnlyTheItemsNearTheViewAreMadeWhereTheWholePageHasThem) {
    // The oracle: a window tall enough for every item.
    for (int i = 0; i < 3; i++) build(40000);
    const auto whole = items();
    ASSERT_EQ(whole.size(), 240u);  // 36 cards, 60 ready rows, 12 "more" lines, 120 events, 12 projects
    const int64_t whole_height = natural();

    ui::Scroll_View* view = static_cast<ui::Scroll_View*>(page()->parent);
    const uint64_t view_id = view->id;
    for (const int64_t offset : {0, 3000, 7777, 99999}) {
        for (int i = 0; i < 3; i++) build(600);
        ASSERT_TRUE(ui::scroll_view_scroll_to(ctx(), view_id, ui::Scroll_Axis::Vertical, double(offset)));
        build(600);
        build(600);
        const ui::Scroll_Session* session = ui::context_scroll_session(ctx(), view_id);
        EXPECT_EQ(natural(), whole_height) << offset;
        EXPECT_EQ(session->content_height, whole_height) << offset;
        const auto part = items();
        EXPECT_GE(part.size(), 4u) << offset;
        EXPECT_LE(part.size(), 80u) << offset;
        for (const auto& [key, bounds] : part) {
            const auto same = std::find_if(whole.begin(), whole.end(), [&](const auto& r) { return r.first == key; });
            ASSERT_NE(same, whole.end()) << key;
            EXPECT_EQ(bounds, same->second) << key << " at " << offset;
        }
        // Every item of the whole page that the viewport shows is made.
        const int64_t top = int64_t(session->scroll_y), bottom = top + ui::rect_height(session->viewport);
        for (const auto& [key, bounds] : whole) {
            if (bounds.b <= top || bounds.t >= bottom) continue;
            EXPECT_TRUE(std::any_of(part.begin(), part.end(), [&](const auto& r) { return r.first == key; }))
                << key << " at " << offset;
        }
    }
}

TEST_F(Long_Home, EndFarOffFocusesTheLastCardAndScrollsItIn) {
    s.app.views.view_mode = View_Mode::List;
    view_mode_set(s.app, View_Mode::Home);
    for (int i = 0; i < 3; i++) build(600);
    ui::Element* cards = home_test::home_at(ctx(), {"running", "cards"});
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(ctx()->focused_id, cards->children.head->id);
    ui::Input_Event end;
    end.kind = K::Key_Down;
    end.key = ui::Key::End;
    build(600, {end});
    for (int i = 0; i < 60; i++) build(600);
    // The running cards' last one: the longest quiet of the last project's.
    cards = home_test::home_at(ctx(), {"running", "cards"});
    ui::Element* last = cards->children.tail;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(ctx()->focused_id, last->id);
    const ui::Rect viewport = ui::context_scroll_session(ctx(), page()->parent->id)->viewport;
    EXPECT_GE(last->bounds.t, viewport.t);
    EXPECT_LE(last->bounds.b, viewport.b);
    // Home goes back to the first card, far above now.
    ui::Input_Event home;
    home.kind = K::Key_Down;
    home.key = ui::Key::Home;
    build(600, {home});
    for (int i = 0; i < 60; i++) build(600);
    cards = home_test::home_at(ctx(), {"running", "cards"});
    EXPECT_EQ(ctx()->focused_id, cards->children.head->id);
    EXPECT_GE(cards->children.head->bounds.t, viewport.t);
}

// The model and its measures are kept between frames and snapshots. The oracle: the same
// frames drawn from the same layout with the model forgotten (the change taken back and the
// page at rest again first). A window of 600 pixels scrolled into the middle leaves out most
// items, so the page's height is the measures' sum, and every change that moves a height or a
// row shows. The two frames after a change and the page at rest are each compared with their
// fresh counterparts: the page's height, the picture, the items the viewport meets, and the
// place of every item both made. (Which items beyond the viewport a frame makes follows the last layout and the move
// scene's history, which taking a change back does not undo.)
TEST_F(Long_Home, AfterEachChangeTheKeptModelBuildsWhatAFreshOneBuilds) {
    int64_t width = 1280;
    struct Shown {
        int64_t height = 0;
        uint64_t picture = 0;
        std::vector<std::pair<std::string, ui::Rect>> items, seen;  // seen: those the viewport meets
    };
    const auto frame = [&] {
        const uint64_t picture = draw(width, 600);
        Shown shown{natural(), picture, items(), {}};
        const ui::Rect vp = ui::context_scroll_session(ctx(), page()->parent->id)->viewport;
        const int64_t top = vp.t - page()->bounds.t, bottom = vp.b - page()->bounds.t;
        for (const auto& item : shown.items)
            if (item.second.b > top && item.second.t < bottom) shown.seen.push_back(item);
        return shown;
    };
    const auto settle = [&] { Long_Home::settle(width, 600); };
    settle();
    ASSERT_TRUE(ui::scroll_view_scroll_to(ctx(), page()->parent->id, ui::Scroll_Axis::Vertical, 3000.0));
    // `set(true)` makes the change, `set(false)` takes it back.
    const auto compare = [&](const char* change, const std::function<void(bool)>& set) {
        settle();
        // The two frames after the change, and the page at rest.
        const auto frames = [&] {
            std::vector<Shown> out{frame(), frame()};
            settle();
            out.push_back(frame());
            return out;
        };
        set(true);
        const std::vector<Shown> kept = frames();
        set(false);
        settle();
        s.app.overview.home_model = {};
        set(true);
        const std::vector<Shown> again = frames();
        for (size_t i = 0; i < kept.size(); i++) {
            const Shown& fresh = again[i];
            EXPECT_EQ(fresh.height, kept[i].height) << change << ", frame " << i;
            EXPECT_EQ(fresh.picture, kept[i].picture) << change << ", frame " << i;
            EXPECT_EQ(fresh.seen, kept[i].seen) << change << ", frame " << i;
            EXPECT_GE(fresh.seen.size(), 4u) << change;
            for (const auto& [key, bounds] : fresh.items)
                for (const auto& other : kept[i].items) {
                    if (other.first == key) {
                        EXPECT_EQ(bounds, other.second) << key << ", " << change << ", frame " << i;
                    }
                }
        }
    };
    compare("as started", [](bool) {});

    // A new snapshot: the first card (the oldest running, far above the view) and a ready row
    // of the first group take long titles that wrap, another row of that group one that wraps
    // in the narrower window only, a ready row of that group is done (its rows move up and its
    // count drops) and another running task's title becomes the one the first card had.
    const int64_t now = wall_clock_ns();
    const auto running = [&](int64_t seconds) {
        return ", \"running\": \"" + stamp(now - seconds * int64_t(1000000000)) + "\"";
    };
    const std::string long_title =
        "A title long enough to wrap onto a second line of the running card, and longer still";
    const std::pair<std::string, std::string> files[] = {
        {"projects/p00/docs/tasks/0001-t.md", store_tree::task_text(1, long_title, "in-progress", running(7200))},
        {"projects/p05/docs/tasks/0002-t.md", store_tree::task_text(2, "Task 1", "in-progress", running(1200))},
        {"projects/p00/docs/tasks/0005-t.md", header(5, "done", ", \"finished\": \"" + today + "\"")},
        {"projects/p00/docs/tasks/0006-t.md", store_tree::task_text(6, long_title, "ready")},
        {"projects/p00/docs/tasks/0007-t.md", store_tree::task_text(7, long_title.substr(0, 61), "ready")},
    };
    std::vector<std::string> before;
    for (const auto& [path, text] : files) before.push_back(s.tree.read(path));
    compare("a new snapshot", [&](bool on) {
        for (size_t i = 0; i < std::size(files); i++) s.tree.file(files[i].first, on ? files[i].second : before[i]);
        reload_projects(s.app);
    });
    // The first frame at a new width places the stand-ins by the last layout's widths.
    compare("a narrower window", [&](bool on) { width = on ? 1100 : 1280; });
    compare("the statistics of one project", [&](bool on) { s.app.overview.home.stats_scope = on ? 1 : 0; });
    compare("the statistics of all", [&](bool on) { s.app.overview.home.stats_scope = on ? 0 : 1; });
}

// The first frame into Home lays out a page not laid out before: it makes only the items near
// the top, where the sections are expected to lie, and its view shows what it shows at rest,
// the page at its whole height. In two columns and in one.
TEST_F(Long_Home, TheFirstFrameAfterASwitchMakesOnlyTheItemsNearTheTop) {
    ctx()->motion_mode = ui::Motion_Mode::Off;
    for (const auto& [width, height] : {std::pair<int64_t, int64_t>{1280, 760}, {800, 600}}) {
        view_mode_set(s.app, View_Mode::List);
        settle(width, height);
        // As a click on the switch does: the frame's last build is Home's first.
        view_mode_set(s.app, View_Mode::Home);
        s.app.shell.rebuild = false;
        s.app.views.focus_pane = Focus_Pane::None;  // nothing focused, in the first frame or later
        draw(width, height);
        const ui::Rect view = ui::context_scroll_session(ctx(), page()->parent->id)->viewport;
        const uint64_t first = picture_in(view);
        const size_t made = items().size();
        const int64_t first_height = natural();
        settle(width, height);
        EXPECT_EQ(ui::context_scroll_session(ctx(), page()->parent->id)->viewport, view) << width;
        EXPECT_EQ(first, picture_in(view)) << width;
        EXPECT_EQ(first_height, natural()) << width;
        EXPECT_GE(made, 4u) << width;
        EXPECT_LE(made, 60u) << width;  // of 240
    }
}

// A new day gathers the day's lists again and keeps the snapshot's: each equals the fresh one.
TEST_F(Long_Home, ANewDayGathersTheRecentListAndTheStatisticsAgain) {
    const std::string yesterday = date_add_days(today, -1), later = date_add_days(today, 3);
    const auto events = [](const std::vector<Home_Day>& days) {
        std::vector<std::string> out;
        for (const Home_Day& d : days)
            for (const Home_Event& e : d.events) out.push_back(base::format("%s %lld %lld %d", d.date.c_str(),
                                                                            (long long)e.project, (long long)e.id, int(e.kind)));
        return out;
    };
    home_model_stats(s.app, yesterday, -1);
    for (const std::string& day : {today, later, yesterday}) {
        const Home_Model& m = home_model_update(s.app, day);
        EXPECT_EQ(events(m.recent), events(home_recent(s.app, day))) << day;
        EXPECT_EQ(m.running, home_running_tasks(s.app)) << day;
        ASSERT_EQ(m.ready.size(), home_ready(s.app).size()) << day;
        const Home_Stats& stats = home_model_stats(s.app, day, -1);
        const Home_Stats fresh = stats_compute(s.app, -1, day);
        EXPECT_EQ(stats.first, fresh.first) << day;
        EXPECT_EQ(stats.weeks, fresh.weeks) << day;
        EXPECT_EQ(stats.week_total, fresh.week_total) << day;
    }
}

}  // namespace
