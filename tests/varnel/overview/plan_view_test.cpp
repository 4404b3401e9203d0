// tests/varnel/overview/plan_view_test.cpp: the Plan view in real builds over a small project - the
// chain card's title, columns and arrows, picking by click, Control-click and "Plan all", the
// pane's phases, "Copy plan" and "Clear", the loose columns, the canvas geometry and its wheel,
// the card focus moves and keys, and the body's places in narrow windows.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/format.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/context.h"
#include "ui/scroll.h"
#include "varnel/overview/home_layout.h"
#include "varnel/overview/plan.h"
#include "varnel/overview/plan_canvas.h"
#include "varnel/overview/plan_focus.h"
#include "varnel/overview/plan_heights.h"
#include "varnel/overview/plan_model.h"
#include "varnel/overview/plan_view.h"
#include "renderer/renderer.h"
#include "renderer/surface.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/native_runner.h"
#include "varnel/shell/reload.h"
#include "varnel/store/filter.h"
#include "varnel/store/reload.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/task_row.h"

namespace {

using namespace varnel;
using shell_test::Shell;
using K = ui::Input_Event_Kind;

// A task file titled "Task ID".
std::string header(int64_t id, std::string_view status, std::string_view extra = {}) {
    return store_tree::task_text(id, base::format("Task %lld", (long long)id), status, extra);
}

// The project "game": 1 <- 2 <- 3 in a chain, 4 and 5 loose, 6 done.
struct Plan_View : ::testing::Test {
    Shell s{false};
    std::string copied;
    ui::Rect window{0, 1280, 0, 760};

    void SetUp() override {
        const std::string t = "projects/game/docs/tasks/";
        s.tree.file(t + "0001-a.md", header(1, "ready"));
        s.tree.file(t + "0002-b.md", header(2, "ready", ", \"blocked_by\": [1]"));
        s.tree.file(t + "0003-c.md", header(3, "ready", ", \"blocked_by\": [2]"));
        s.tree.file(t + "0004-d.md", header(4, "ready"));
        s.tree.file(t + "0005-e.md", header(5, "proposed"));
        s.tree.file(t + "0006-f.md", header(6, "done", ", \"blocked_by\": [4]"));
        s.app.store.discovery_roots[0] = {s.tree.path("projects"), false};
        s.app.settings.preferences_path = s.tree.path("settings.json");
        s.discover();
        s.app.views.view_mode = View_Mode::Plan;
        s.runner->ui.clipboard_user_data = &copied;
        s.runner->ui.clipboard_set = [](void* user, std::string_view text) { *static_cast<std::string*>(user) = text; };
        build();
        build();
    }

    ui::Context* ctx() { return &s.runner->ui; }
    void build(std::vector<ui::Input_Event> input = {}) { app_build(ctx(), s.app, window, input); }
    ui::Element* find(std::function<bool(ui::Element*)> match, ui::Element* from = nullptr) {
        if (!from) from = ctx()->root;
        if (match(from)) return from;
        for (ui::Element* c = from->children.head; c; c = c->node.next)
            if (ui::Element* e = find(match, c)) return e;
        return nullptr;
    }
    ui::Element* keyed(std::string_view key, ui::Element* from = nullptr) {
        return find([&](ui::Element* e) { return e->key == key; }, from);
    }
    ui::Element* card(int64_t id, ui::Element* from = nullptr) {
        const std::string key = "task-" + s.tree.path(base::format("projects/game/docs/tasks/%04lld", (long long)id));
        return find([&](ui::Element* e) { return e->key.rfind(key, 0) == 0 && e->struct_name == "Task_Row"; },
                    from ? from : keyed("map"));
    }
    ui::Input_Event pointer(K kind, ui::Rect at, ui::Modifiers mods = {}) {
        ui::Input_Event e;
        e.kind = kind;
        e.position = {(at.l + at.r) / 2, (at.t + at.b) / 2};
        e.modifiers = mods;
        return e;
    }
    void click(ui::Element* e, ui::Modifiers mods = {}) {
        const ui::Rect at = e->bounds;
        build({pointer(K::Pointer_Move, at, mods), pointer(K::Pointer_Down, at, mods), pointer(K::Pointer_Up, at, mods)});
        build();
    }
    void key(ui::Key k, ui::Modifiers mods = {}) {
        ui::Input_Event e;
        e.kind = K::Key_Down;
        e.key = k;
        e.modifiers = mods;
        build({e});
        build();
    }
    std::vector<int64_t> plan() { return s.app.overview.plan.ids; }
    std::string note_of(ui::Element* e) { return std::string(static_cast<Home_Header*>(e)->note); }
    std::vector<bool> edges() {
        std::vector<bool> on;
        auto* canvas = static_cast<Plan_Canvas*>(keyed("canvas", keyed("chain-1")));
        for (const Plan_Edge& e : canvas->edges.span()) on.push_back(e.on);
        return on;
    }
    int64_t index_of(int64_t id) {
        const auto& tasks = s.app.store.snapshot.projects[0].tasks;
        for (size_t t = 0; t < tasks.size(); t++)
            if (tasks[t].fields.id == id) return int64_t(t);
        return -1;
    }
    int64_t id_of_task(int64_t t) { return s.app.store.snapshot.projects[0].tasks[size_t(t)].fields.id; }
};

TEST_F(Plan_View, AChainPickedByClickControlClickAndPlanAll) {
    ui::Element* chain = keyed("chain-1");
    ASSERT_TRUE(chain);
    auto* title = static_cast<Home_Header*>(keyed("title", chain));
    EXPECT_EQ(title->label, "From 1");
    EXPECT_EQ(title->note, "3 tasks \u00b7 3 steps");
    std::vector<std::string> labels;
    for (int s = 0; s < 3; s++)
        labels.emplace_back(static_cast<Home_Header*>(keyed("header", keyed("step-" + std::to_string(s), chain)))->label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Now", "Next", "After that"}));
    EXPECT_EQ(edges(), (std::vector<bool>{false, false}));
    ui::Element* pane = keyed("plan-pane");
    EXPECT_EQ(note_of(keyed("header", pane)), "0 tasks");
    EXPECT_TRUE(keyed("copy", pane)->flags.has(ui::Element_Flag::Disabled));
    EXPECT_TRUE(keyed("clear", pane)->flags.has(ui::Element_Flag::Disabled));
    // The hint names the modifier that toggles one task below, as the menus write it.
    EXPECT_EQ(static_cast<ui::Label*>(keyed("note", keyed("toggle", pane)))->text, "Ctrl-click adds or removes one task.");

    // A click on the last card plans it with everything it waits on and selects it.
    click(card(3));
    EXPECT_EQ(plan(), (std::vector<int64_t>{3, 2, 1}));
    EXPECT_EQ(id_of_task(s.app.store.selected_task), 3);
    EXPECT_EQ(edges(), (std::vector<bool>{true, true}));
    pane = keyed("plan-pane");
    EXPECT_EQ(note_of(keyed("header", pane)), "3 tasks");
    for (const char* phase : {"phase-1", "phase-2", "phase-3"}) {
        ASSERT_TRUE(keyed(phase, pane)) << phase;
        EXPECT_EQ(note_of(keyed(phase, pane)), "");
    }
    EXPECT_TRUE(static_cast<Task_Row*>(card(1))->selected);

    // Control-click takes one task out; Super-click puts it back at the end.
    click(card(1), {ui::Modifier::Control});
    EXPECT_EQ(plan(), (std::vector<int64_t>{3, 2}));
    EXPECT_EQ(edges(), (std::vector<bool>{false, true}));
    EXPECT_FALSE(keyed("phase-3", keyed("plan-pane")));
    click(card(4), {ui::Modifier::Super});
    EXPECT_EQ(plan(), (std::vector<int64_t>{3, 2, 4}));
    EXPECT_EQ(note_of(keyed("phase-1", keyed("plan-pane"))), "2 in parallel");

    // "Copy plan" copies the phased text; "Plan all" replaces the picks with the chain.
    click(keyed("copy", keyed("plan-pane")));
    EXPECT_EQ(copied.rfind("Work through these 3 tasks in 2 phases", 0), 0u) << copied;
    EXPECT_EQ(s.app.shell.status_message, "Copied plan for 3 tasks");
    click(keyed("plan-all", keyed("chain-1")));
    EXPECT_EQ(plan(), (std::vector<int64_t>{1, 2, 3}));
    click(keyed("clear", keyed("plan-pane")));
    EXPECT_TRUE(plan().empty());
    EXPECT_EQ(s.app.overview.plan.project, "game");
}

TEST_F(Plan_View, ASinglePlannedTaskHasNoPhaseHeaderAndLooseCardsFillThreeColumns) {
    click(card(1));
    EXPECT_EQ(plan(), (std::vector<int64_t>{1}));
    EXPECT_EQ(note_of(keyed("header", keyed("plan-pane"))), "1 task");
    EXPECT_FALSE(keyed("phase-1", keyed("plan-pane")));

    ui::Element* loose = keyed("loose");
    ASSERT_TRUE(loose);
    EXPECT_EQ(note_of(keyed("title", loose)), "2 tasks");
    // The list's order: the proposed task before the ready one.
    EXPECT_TRUE(card(5, keyed("loose-0", loose)));
    EXPECT_TRUE(card(4, keyed("loose-1", loose)));
    EXPECT_FALSE(keyed("loose-2", loose));
}

TEST_F(Plan_View, CanvasGeometryAndItsWheel) {
    auto* canvas = static_cast<Plan_Canvas*>(keyed("canvas", keyed("chain-1")));
    const int64_t room = canvas->room;
    EXPECT_GT(room, 0);
    EXPECT_EQ(canvas->room_top, 0);
    EXPECT_EQ(plan_canvas_place(canvas, false), 2 * room + 836);
    for (int s = 0; s < 3; s++) {
        ui::Element* column = keyed("step-" + std::to_string(s), canvas);
        EXPECT_EQ(column->bounds.l - canvas->bounds.l, room + 300 * s);
        EXPECT_EQ(ui::rect_width(column->bounds), 236);
    }
    auto* loose = static_cast<Plan_Canvas*>(keyed("canvas", keyed("loose")));
    EXPECT_EQ(loose->room_top, loose->room);
    EXPECT_EQ(plan_canvas_place(loose, false), 2 * loose->room + 536);

    // The arrow leaves the blocker's right side in the middle and ends 4 before the next card.
    ui::Float2 points[plan_curve_points];
    plan_curve({0, 100, 0, 40}, {164, 300, 60, 100}, points);
    EXPECT_FLOAT_EQ(points[0].x, 100);
    EXPECT_FLOAT_EQ(points[0].y, 20);
    EXPECT_FLOAT_EQ(points[24].x, 160);
    EXPECT_FLOAT_EQ(points[24].y, 80);
    EXPECT_FLOAT_EQ(points[12].x, 130);
    EXPECT_FLOAT_EQ(points[12].y, 50);

    // In a narrow window the steps row scrolls sideways: only a mostly horizontal wheel step.
    window = {0, 760, 0, 760};
    build();
    build();
    auto* row = static_cast<ui::Scroll_View*>(keyed("steps", keyed("chain-1")));
    ASSERT_TRUE(row->session);
    EXPECT_FALSE(plan_steps_wheel(row, 10, 30));
    EXPECT_FALSE(plan_steps_wheel(row, -40, 0));  // at the left end already
    EXPECT_TRUE(plan_steps_wheel(row, 40, 10));
    EXPECT_EQ(row->session->target_x, 40);
    EXPECT_TRUE(plan_steps_wheel(row, 100000, 0));
    const double end = row->session->target_x;
    EXPECT_GT(end, 40);
    EXPECT_FALSE(plan_steps_wheel(row, 10, 0));
    EXPECT_EQ(row->session->target_x, end);
}

// Task 1 done: 2 and 3 slide one step to the left, and mid-slide the arrow between them
// leaves 2 where it is shown, not where it will stand.
TEST_F(Plan_View, ArrowsFollowTheCardsWhileTheySlideToAnEarlierStep) {
    for (int i = 0; i < 5; i++) s.frame();
    const int64_t was = card(2)->bounds.l;
    s.tree.file("projects/game/docs/tasks/0001-a.md", header(1, "done"));
    reload_projects(s.app);
    for (int i = 0; i < 4; i++) s.frame();
    ui::Element* moving = card(2, keyed("chain-2"));
    ASSERT_TRUE(moving);
    const ui::Rect shown = moves_rect(moving);
    EXPECT_EQ(moving->bounds.l, was - plan_column_stride) << "one step to the left";
    ASSERT_GT(shown.l, moving->bounds.l) << "on its way";
    ASSERT_LT(shown.l, was);
    const renderer::Prepared& drawn = s.runner->frame->prepared;
    bool leaves_shown = false;
    for (const renderer::Command& c : drawn.commands) {
        if (c.kind != renderer::Command_Kind::Path_Stroke || c.points_count != plan_curve_points) continue;
        const renderer::Point start = drawn.path_points[c.points_offset];
        EXPECT_NE(start.x + c.offset_x, float(moving->bounds.r)) << "no arrow leaves the card's end place";
        leaves_shown = leaves_shown || (start.x + c.offset_x == float(shown.r) &&
                                        start.y + c.offset_y == float(shown.t + shown.b) * 0.5f);
    }
    EXPECT_TRUE(leaves_shown);
    for (int i = 0; i < 20; i++) s.frame();
    EXPECT_EQ(moves_rect(card(2, keyed("chain-2"))), card(2, keyed("chain-2"))->bounds) << "arrived";
}

TEST_F(Plan_View, FocusMovesAcrossStepsChainsAndTheLooseCardAndKeysPick) {
    ctx()->focused_id = card(1)->id;
    key(ui::Key::Right);
    EXPECT_EQ(ctx()->focused_id, card(2)->id);
    key(ui::Key::Right);
    key(ui::Key::Right);  // the last step keeps the focus
    EXPECT_EQ(ctx()->focused_id, card(3)->id);
    key(ui::Key::Down);  // on into the loose card, at its column nearest to step 2
    EXPECT_EQ(ctx()->focused_id, card(4)->id);
    key(ui::Key::Left);
    EXPECT_EQ(ctx()->focused_id, card(5)->id);
    key(ui::Key::Up);  // back into the chain: the last card of its column nearest to 0
    EXPECT_EQ(ctx()->focused_id, card(1)->id);
    key(ui::Key::Right);
    key(ui::Key::Enter);  // plans the card with what it waits on
    EXPECT_EQ(plan(), (std::vector<int64_t>{2, 1}));
    key(ui::Key::Enter, {ui::Modifier::Control});  // takes the one task out
    EXPECT_EQ(plan(), (std::vector<int64_t>{1}));

    // The task pane's focus request lands on the selected task's card, else the first card.
    s.app.store.selected_task = index_of(3);
    s.app.views.focus_pane = Focus_Pane::Tasks;
    build();
    EXPECT_EQ(ctx()->focused_id, card(3)->id);
    s.app.store.selected_task = index_of(6);  // the done task has no card
    s.app.views.focus_pane = Focus_Pane::Tasks;
    build();
    EXPECT_EQ(ctx()->focused_id, card(1)->id);
}

// The Plan's model is kept between frames; after each change of what it is made of (a pick, a
// filter, a sort, a task closed on disk and reloaded) it equals one worked out afresh.
TEST_F(Plan_View, TheKeptModelEqualsOneWorkedOutAfresh) {
    const auto same = [&](const char* step) {
        const Plan_Model kept = s.app.overview.plan_model;
        ASSERT_TRUE(kept.valid) << step;
        ASSERT_TRUE(kept.ordered_valid) << step;
        const Project& project = s.app.store.snapshot.projects[size_t(kept.key.project)];
        const Plan_Layout fresh = plan_layout(s.app, kept.key.project, task_view(s.app, kept.key.project));
        EXPECT_EQ(kept.key, list_model_key(s.app)) << step;
        EXPECT_EQ(kept.layout.steps, fresh.steps) << step;
        EXPECT_EQ(kept.layout.loose, fresh.loose) << step;
        EXPECT_EQ(kept.layout.blockers, fresh.blockers) << step;
        EXPECT_EQ(kept.layout.step, fresh.step) << step;
        EXPECT_EQ(kept.chains, plan_chains(fresh)) << step;
        const std::vector<int64_t> ordered = plan_ordered(fresh, project, plan_ids_of(s.app, project));
        EXPECT_EQ(kept.ordered, ordered) << step;
        const std::vector<Plan_Step> steps = plan_steps(fresh, project, ordered);
        ASSERT_EQ(kept.steps.size(), steps.size()) << step;
        for (size_t i = 0; i < steps.size(); i++) {
            EXPECT_EQ(kept.steps[i].phase, steps[i].phase) << step;
            EXPECT_EQ(kept.steps[i].after, steps[i].after) << step;
        }
    };
    same("start");
    click(card(3));
    same("a chain picked");
    task_filter_set(s.app, {.state = "can-start"});
    build();
    build();
    same("filter");
    task_filter_set(s.app, {});
    task_sort_set(s.app, 1, true);
    build();
    build();
    same("sort");
    // Task 1 closes on disk: its chain loses its first step.
    s.tree.file("projects/game/docs/tasks/0001-a.md", header(1, "done"));
    reload_projects(s.app);
    build();
    build();
    same("reload");
}

TEST(Plan_Focus, MovesByTable) {
    // Chain 0: columns 0 (two cards) and 1 (one card); chain 1: column 0; loose: columns 0..2.
    const std::vector<Plan_Card> cards = {
        {nullptr, 0, 0, 0, 10}, {nullptr, 1, 0, 0, 90}, {nullptr, 2, 0, 1, 80}, {nullptr, 3, 1, 0, 0},
        {nullptr, 4, 2, 0, 10}, {nullptr, 5, 2, 1, 10}, {nullptr, 6, 2, 2, 10}, {nullptr, 7, 2, 0, 50},
    };
    struct Case {
        const char* name;
        int64_t from, move, to;
    };
    const Case table[] = {
        {"right picks the nearest height", 0, 2, 2},
        {"left from the first step stays", 1, -2, 1},
        {"left between loose columns by height", 5, -2, 4},
        {"down along the column", 0, 1, 1},
        {"down past the column into the next chain", 2, 1, 3},
        {"up into the previous chain lands on its last card", 3, -1, 1},
        {"down from the last chain into the loose card", 3, 1, 4},
        {"down from the loose card stays", 7, 1, 7},
        {"up from the first chain stays", 0, -1, 0},
        {"home and end of the column", 7, -1000000, 4},
        {"end of the column", 0, 1000000, 1},
        {"any other number stays", 5, 0, 5},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plan_focus_target(cards, c.from, c.move), c.to);
    }
}

// Ninety more loose tasks stand in three columns far taller than the view: the cards a view's
// height or more below it are empty boxes of their size; given the focus, or scrolled to, they
// are cards again.
TEST_F(Plan_View, CardsFarFromTheViewAreBoxesUntilFocusedOrScrolledTo) {
    for (int64_t id = 10; id < 100; id++)
        s.tree.file(base::format("projects/game/docs/tasks/%04lld-t.md", (long long)id), header(id, "ready"));
    s.discover();
    for (int i = 0; i < 3; i++) build();
    const auto column = [&] { return keyed("loose-0", keyed("loose")); };
    const auto kinds = [&] {
        std::string out;
        for (ui::Element* c = column()->children.head; c; c = c->node.next) out += c->struct_name == "Box" ? 'b' : 'c';
        return out;
    };
    const std::string first = kinds();
    EXPECT_EQ(first.front(), 'c');
    EXPECT_EQ(first.back(), 'b') << first;
    EXPECT_EQ(first.find('b'), first.find_last_of('c') + 1) << "cards, then boxes: " << first;
    // The run of boxes keeps the cards' size, so the column keeps its height.
    const ui::Rect box = column()->children.tail->bounds;
    EXPECT_EQ(ui::rect_width(box), plan_column_width);
    EXPECT_GT(ui::rect_height(box), 40);
    const int64_t height = ui::rect_height(column()->bounds);

    // The column's last card, left out, is made where it lies once it has the focus.
    const std::vector<int64_t>& loose = s.app.overview.plan_model.layout.loose;
    const Task& last = s.app.store.snapshot.projects[0].tasks[size_t(loose[(loose.size() - 1) / 3 * 3])];
    ctx()->focused_id = ui::element_child_id(column(), "task-" + last.path);
    build();
    EXPECT_EQ(column()->children.tail->struct_name, "Task_Row");
    EXPECT_EQ(column()->children.tail->bounds.b, box.b);
    EXPECT_EQ(ui::rect_height(column()->bounds), height);
    ctx()->focused_id = 0;
    ASSERT_TRUE(ui::scroll_view_scroll_to(ctx(), keyed("map")->id, ui::Scroll_Axis::Vertical, 1e9));
    for (int i = 0; i < 3; i++) build();
    const std::string scrolled = kinds();
    EXPECT_EQ(scrolled.back(), 'c');
    EXPECT_EQ(scrolled.front(), 'b') << "the first cards are now far above: " << scrolled;
}

// 400 new loose tasks at once: the first frame makes only the cards near the view, at their
// places, and measures the rest over the next frames.
TEST_F(Plan_View, TheFirstFrameAfterNewTasksMakesOnlyTheCardsNearTheView) {
    for (int64_t id = 10; id < 410; id++)
        s.tree.file(base::format("projects/game/docs/tasks/%04lld-t.md", (long long)id), header(id, "ready"));
    s.discover();
    ctx()->frame_requested = false;
    build();
    const ui::Rect view = keyed("map")->bounds;
    int64_t rows = 0;
    for (int n = 0; n < 3; n++)
        for (ui::Element* c = keyed("loose-" + std::to_string(n), keyed("loose"))->children.head; c; c = c->node.next) {
            if (c->struct_name != "Task_Row") continue;
            rows++;
            EXPECT_LT(c->bounds.t, view.b + 80 + 1) << "made only near the view";
        }
    EXPECT_GT(rows, 3);
    EXPECT_LT(rows, 60);
    const Plan_Model& model = s.app.overview.plan_model;
    EXPECT_FALSE(plan_heights_done(model.heights, model.layout, model.chains)) << "the rest is measured later";
    EXPECT_TRUE(ctx()->frame_requested);
    for (int i = 0; i < 20 && !plan_heights_done(model.heights, model.layout, model.chains); i++) build();
    EXPECT_TRUE(plan_heights_done(model.heights, model.layout, model.chains));
}

// Thirty more chains of two stand far below the view: a chain's card a view's height or more
// from it is one empty box of its size, and the page keeps its height; the arrows walk into such
// a chain, which is made again and brought into view.
TEST_F(Plan_View, ChainsFarFromTheViewAreBoxesUntilTheArrowsWalkIn) {
    for (int64_t id = 10; id < 70; id += 2) {
        s.tree.file(base::format("projects/game/docs/tasks/%04lld-t.md", (long long)id), header(id, "ready"));
        s.tree.file(base::format("projects/game/docs/tasks/%04lld-t.md", (long long)(id + 1)),
                    header(id + 1, "ready", base::format(", \"blocked_by\": [%lld]", (long long)id)));
    }
    s.discover();
    for (int i = 0; i < 3; i++) build();
    const auto page = [&] { return keyed("page", keyed("map")); };
    const auto kinds = [&] {
        std::string out;
        for (ui::Element* c = page()->children.head; c; c = c->node.next) out += c->struct_name == "Box" ? 'b' : 'c';
        return out;
    };
    const std::string first = kinds();
    EXPECT_EQ(first.front(), 'c');
    EXPECT_EQ(first.back(), 'c') << "the loose card is always made";
    EXPECT_EQ(first.find('b'), first.rfind('b')) << "the chains below the view are one box: " << first;
    EXPECT_LT(first.size(), 31u) << first;
    EXPECT_EQ(keyed("chain-58", page()), nullptr) << "the 26th chain is far below the view";
    const int64_t height = ui::rect_height(page()->bounds);

    ctx()->focused_id = card(1)->id;
    build();
    for (int i = 0; i < 25; i++) key(ui::Key::Down);
    for (int i = 0; i < 30; i++) build();
    const ui::Element* focused = ui::context_element(ctx(), ctx()->focused_id);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->struct_name, "Task_Row");
    const ui::Element* at = focused;
    while (at->parent != page()) at = at->parent;
    EXPECT_EQ(at->key, "chain-58") << "25 steps down from the first chain";
    const ui::Rect view = keyed("map")->bounds;
    EXPECT_GE(focused->bounds.t, view.t);
    EXPECT_LE(focused->bounds.b, view.b);
    EXPECT_EQ(ui::rect_height(page()->bounds), height);
    EXPECT_EQ(kinds().front(), 'b') << "the first chains are far above now: " << kinds();
}

// What the window shows of the Plan, and where: the picture's hash, the page's height and the
// bounds of every card and chain card made, by key (the cards' keys name their files).
struct Plan_Picture {
    uint64_t hash = 0;
    int64_t page_height = 0;
    std::map<std::string, ui::Rect> made;
};

// Over 40 chains of two and 360 loose tasks, titles of one to three lines and cards with and
// without a caption line, the build that makes only the cards near the view shows, at rest,
// what a build of every card shows: the same picture, the same page height and every card it
// makes in the same place. So after the start, a scroll, a narrower window, a new snapshot
// whose titles take other heights (above the view too), and a switch to another view and back.
TEST_F(Plan_View, ThePartialBuildShowsWhatABuildOfEveryCardShows) {
    const std::string long_title = "A much longer title that wraps onto a second line and on into a third one here";
    const auto title = [&](int64_t id, int variant) {
        return (id + variant) % 3 == 0 ? base::format("Task %lld: %s", (long long)id, long_title.c_str())
               : (id + variant) % 3 == 1 ? base::format("Task %lld with a title of two lines at the card's width", (long long)id)
                                         : base::format("Task %lld", (long long)id);
    };
    const auto write = [&](int variant) {
        for (int64_t id = 10; id < 90; id += 2) {
            s.tree.file(base::format("projects/game/docs/tasks/%04lld-c.md", (long long)id),
                        store_tree::task_text(id, title(id, variant), "ready", id % 4 ? ", \"area\": \"core\"" : ""));
            s.tree.file(base::format("projects/game/docs/tasks/%04lld-c.md", (long long)(id + 1)),
                        store_tree::task_text(id + 1, title(id + 1, variant), "ready",
                                              base::format(", \"blocked_by\": [%lld]", (long long)id)));
        }
        for (int64_t id = 100; id < 460; id++)
            s.tree.file(base::format("projects/game/docs/tasks/%04lld-l.md", (long long)id),
                        store_tree::task_text(id, title(id, variant), id % 5 ? "ready" : "proposed",
                                              id % 7 ? "" : ", \"hardness\": \"hard\""));
    };
    write(0);
    s.discover();
    s.recorder.hash_pixels = true;
    int32_t width = 1280, height = 760;
    const auto capture = [&] {
        for (int i = 0; i < 40 && (i < 2 || ui::context_needs_frame(ctx()) || s.app.shell.rebuild); i++) s.frame(width, height);
        // A full raster, so that the picture does not depend on what the frames before repainted.
        renderer::invalidate(ctx()->renderer);
        s.app.shell.rebuild = true;
        s.frame(width, height);
        Plan_Picture p;
        for (auto it = s.recorder.presents.rbegin(); it != s.recorder.presents.rend() && !p.hash; ++it)
            if (it->pixels) p.hash = it->hash;
        p.page_height = ui::rect_height(keyed("page", keyed("map"))->bounds);
        std::function<void(ui::Element*)> walk = [&](ui::Element* e) {
            if (e->struct_name == "Task_Row" || e->key.starts_with("chain-")) p.made[std::string(e->key)] = e->bounds;
            for (ui::Element* c = e->children.head; c; c = c->node.next) walk(c);
        };
        walk(keyed("map"));
        return p;
    };
    const auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        const Plan_Picture partial = capture();
        s.app.overview.plan_model.every_card = true;
        const Plan_Picture every = capture();
        s.app.overview.plan_model.every_card = false;
        EXPECT_LT(partial.made.size(), every.made.size() / 4) << "the partial build makes few cards";
        EXPECT_EQ(partial.page_height, every.page_height);
        for (const auto& [key, bounds] : partial.made) {
            const auto found = every.made.find(key);
            ASSERT_NE(found, every.made.end()) << key;
            EXPECT_EQ(bounds, found->second) << key;
        }
        EXPECT_EQ(partial.hash, every.hash) << "the pictures differ";
    };
    compare("start");
    ASSERT_TRUE(ui::scroll_view_scroll_to(ctx(), keyed("map")->id, ui::Scroll_Axis::Vertical, 3000));
    compare("scrolled");
    width = 1000;
    height = 700;
    compare("narrower");
    write(1);
    reload_projects(s.app);
    compare("new snapshot");
    s.app.views.view_mode = View_Mode::List;
    for (int i = 0; i < 3; i++) s.frame(width, height);
    s.app.views.view_mode = View_Mode::Plan;
    compare("back from the List");
}

// A plan longer than the pane scrolls inside it: at every window size the shell allows, "Copy
// plan" and "Clear" stay in the window and work, and the wheel over the phases moves them.
TEST(Plan_Pane, ALongPlanScrollsAndKeepsItsActionsInView) {
    Shell s{false};
    std::string copied;
    constexpr int64_t chain = 20;
    for (int64_t id = 1; id <= chain; id++)
        s.tree.file(base::format("projects/long/docs/tasks/%04lld-step.md", (long long)id),
                    store_tree::task_text(id, base::format("Step %lld", (long long)id), "ready",
                                          id > 1 ? base::format(", \"blocked_by\": [%lld]", (long long)(id - 1)) : ""));
    s.app.store.discovery_roots[0] = {s.tree.path("projects"), false};
    s.app.settings.preferences_path = s.tree.path("settings.json");
    s.discover();
    s.app.views.view_mode = View_Mode::Plan;
    ui::Context* ctx = &s.runner->ui;
    ctx->clipboard_user_data = &copied;
    ctx->clipboard_set = [](void* user, std::string_view text) { *static_cast<std::string*>(user) = text; };
    const auto keyed = [&](std::string_view key, ui::Element* from) {
        std::function<ui::Element*(ui::Element*)> find = [&](ui::Element* e) -> ui::Element* {
            if (!e || e->key == key) return e;
            for (ui::Element* c = e->children.head; c; c = c->node.next)
                if (ui::Element* hit = find(c)) return hit;
            return nullptr;
        };
        return find(from);
    };
    const auto at = [](K kind, ui::Rect r) {
        ui::Input_Event e;
        e.kind = kind;
        e.position = {(r.l + r.r) / 2, (r.t + r.b) / 2};
        return e;
    };
    for (const ui::Rect window : {ui::Rect{0, 760, 0, 520}, ui::Rect{0, 1280, 0, 760}, ui::Rect{0, 1920, 0, 1200}}) {
        SCOPED_TRACE(ui::rect_height(window));
        const auto build = [&](std::vector<ui::Input_Event> input = {}) { app_build(ctx, s.app, window, input); };
        const auto click = [&](ui::Element* e) {
            ASSERT_NE(e, nullptr);
            build({at(K::Pointer_Move, e->bounds), at(K::Pointer_Down, e->bounds), at(K::Pointer_Up, e->bounds)});
            build();
        };
        plan_set(s.app, "long", {});
        for (int i = 0; i < 3; i++) build();
        click(keyed("plan-all", ctx->root));
        ASSERT_EQ(s.app.overview.plan.ids.size(), size_t(chain));
        for (int i = 0; i < 3; i++) build();
        ui::Element* pane = keyed("plan-pane", ctx->root);
        ASSERT_NE(pane, nullptr);
        for (const char* action : {"copy", "clear"}) {
            ui::Element* button = keyed(action, pane);
            ASSERT_NE(button, nullptr) << action;
            EXPECT_EQ(ui::rect_intersect(pane->bounds, button->bounds), button->bounds) << action;
            EXPECT_LE(button->bounds.b, window.b) << action;
            EXPECT_GT(ui::rect_height(button->bounds), 0) << action;
        }
        // The phases scroll within the pane, between its header and its actions.
        auto* phases = static_cast<ui::Scroll_View*>(keyed("phases", pane));
        ASSERT_NE(phases, nullptr);
        ui::Scroll_Session* session = phases->session;  // kept by the context; the element lives one build
        ASSERT_NE(session, nullptr);
        EXPECT_TRUE(session->overflow_y);
        EXPECT_LE(phases->bounds.b, keyed("actions", pane)->bounds.t);
        const ui::Rect list = phases->bounds;
        ui::Input_Event wheel = at(K::Wheel, list);
        wheel.delta_y = 200;
        s.recorder.clock_ns += 1'000'000'000;  // past the wheel latch
        build({at(K::Pointer_Move, list), wheel});
        for (int i = 0; i < 40; i++) build();
        EXPECT_GT(session->scroll_y, 0);
        for (int i = 0; i < 3; i++) s.frame(int32_t(window.r), int32_t(window.b));
        EXPECT_EQ(renderer::surface_save_bmp(s.runner->surface,
                                             base::format(VARNEL_TEST_OUTPUT "/plan-pane-%lldx%lld.bmp",
                                                          (long long)window.r, (long long)window.b)
                                                 .c_str()),
                  0);
        copied.clear();
        click(keyed("copy", keyed("plan-pane", ctx->root)));
        EXPECT_TRUE(copied.starts_with("Work through these 20 tasks in 20 phases")) << copied;
        click(keyed("clear", keyed("plan-pane", ctx->root)));
        EXPECT_TRUE(s.app.overview.plan.ids.empty());
    }
}

TEST(Plan_Body, PlacesNeverGoNegativeInNarrowBodies) {
    const Plan_Body_Places wide = plan_body_places({0, 1280, 0, 700});
    EXPECT_EQ(wide.chains, (ui::Rect{16, 888, 6, 682}));
    EXPECT_EQ(wide.pane, (ui::Rect{904, 1264, 6, 682}));
    for (int64_t width : {760, 600, 400, 100, 20, 0, -50}) {
        SCOPED_TRACE(width);
        const Plan_Body_Places p = plan_body_places({0, width, 0, 10});
        EXPECT_GE(ui::rect_width(p.chains), 0);
        EXPECT_GE(ui::rect_width(p.pane), 0);
        EXPECT_GE(ui::rect_height(p.pane), 0);
        EXPECT_LE(p.chains.r, p.pane.l);
        if (width >= 548) {
            EXPECT_GE(ui::rect_width(p.chains), 300);
            EXPECT_GE(ui::rect_width(p.pane), 200);
        }
    }
}

}  // namespace
