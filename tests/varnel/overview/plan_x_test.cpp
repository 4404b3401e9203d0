// tests/varnel/overview/plan_x_test.cpp: the Plan view in the real program on the X server over
// the demo projects, driven with xdotool: a click on "Plan" in the title bar shows the chains,
// "Plan all" on the first chain and a Control-click on a loose card fill the plan pane, and
// "Copy plan" puts the phased plan text on the clipboard, read back with xclip. A headless twin
// over the same projects says where things are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/format.h"
#include "tests/varnel/overview/home_find.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/shell/shell_process.h"
#include "ui/context.h"
#include "varnel/shell/app_build.h"
#include "varnel/store/store_state.h"
#include "varnel/overview/plan.h"
#include "varnel/views/view.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include "tests/varnel/shell/window_test.h"

namespace {

using XPlan = shell_test::Window_Test;
using namespace varnel;
using home_test::child;
using home_test::descendant;

// The demo projects are drawn for a fixed day, so that their first chain keeps its shape.
constexpr std::string_view demo_date = "2025-06-15";

// The first child of `e` whose key begins with `prefix`, or none.
ui::Element* child_with_prefix(ui::Element* e, std::string_view prefix) {
    for (ui::Element* c = e ? e->children.head : nullptr; c; c = c->node.next)
        if (c->key.substr(0, prefix.size()) == prefix) return c;
    return nullptr;
}

// The task cards below `e`, in build order.
void cards_in(ui::Element* e, std::vector<ui::Element*>* out) {
    for (ui::Element* c = e ? e->children.head : nullptr; c; c = c->node.next) {
        if (c->struct_name == "Task_Row") out->push_back(c);
        cards_in(c, out);
    }
}

// The window's pixels inside `r` (rows of the whole window's `width`).
std::vector<uint32_t> region_of(const std::vector<uint32_t>& pixels, int64_t width, ui::Rect r) {
    std::vector<uint32_t> out;
    for (int64_t y = std::max<int64_t>(0, r.t); y < r.b; y++)
        for (int64_t x = std::max<int64_t>(0, r.l); x < std::min(r.r, width); x++) {
            const size_t at = size_t(y * width + x);
            if (at < pixels.size()) out.push_back(pixels[at]);
        }
    return out;
}

TEST_F(XPlan, PlanAllAControlClickAndCopyPlanPutThePhasedTextOnTheClipboard) {
    ASSERT_TRUE(store_tree::demo_projects(tree, "home", std::string(demo_date)));
    tree.file("config/varnel/settings.json",
              "{\"selected_project\": \"emberforge\", \"view_mode\": \"list\", \"update_check_disabled\": true}");
    ASSERT_TRUE(open_window());
    focus();

    // The twin: the same projects built headless at the window's size, first in the List view.
    shell_test::Shell twin(false);
    ASSERT_TRUE(store_tree::demo_projects(twin.tree, "projects", std::string(demo_date)));
    twin.discover();
    for (size_t p = 0; p < twin.app.store.snapshot.projects.size(); p++)
        if (twin.app.store.snapshot.projects[p].name == "emberforge") twin.app.store.selected_project = int64_t(p);
    twin.app.views.view_mode = View_Mode::List;
    twin.app.shell.menu_bar.drawn = true;  // as the program draws it
    ui::Context* ctx = &twin.runner->ui;
    const ui::Rect window{0, attrs.width, 0, attrs.height};
    const auto settle = [&] {
        for (int i = 0; i < 30; i++) app_build(ctx, twin.app, window, {});
    };
    settle();
    const auto bounds = [](ui::Element* e) { return e ? e->bounds : ui::Rect{}; };
    const ui::Rect plan_switch = bounds(descendant(descendant(ctx->root, "mode-switch"), "mode-plan"));
    ASSERT_GT(ui::rect_width(plan_switch), 0);

    // In the Plan view: the first chain's "Plan all", the loose card's first card, the pane.
    twin.app.views.view_mode = View_Mode::Plan;
    settle();
    ui::Element* page = child(descendant(ctx->root, "map"), "page");
    ASSERT_NE(page, nullptr);
    ui::Element* chain = child_with_prefix(page, "chain-");
    ASSERT_NE(chain, nullptr) << "the demo project has a chain";
    std::vector<ui::Element*> chain_cards;
    cards_in(chain, &chain_cards);
    ASSERT_EQ(chain_cards.size(), 2u) << "the first chain: a task and one that waits on it";
    const ui::Rect plan_all = bounds(child(child(chain, "head"), "plan-all"));
    ui::Element* loose_column = descendant(child(page, "loose"), "loose-0");
    ASSERT_NE(loose_column, nullptr) << "the demo project has tasks in no chain";
    ui::Element* loose_card = child_with_prefix(loose_column, "task-");
    ASSERT_NE(loose_card, nullptr);
    const ui::Rect loose = bounds(loose_card);

    // The plan text's line of a card's task, as the program's root names it ("emberforge/...").
    const Project& emberforge = *selected_project_of(twin.app.store);
    const std::string root = twin.tree.path("projects/");
    const auto task_of = [&](ui::Element* card) -> const Task& {
        for (const Task& t : emberforge.tasks)
            if (card->key == "task-" + t.path) return t;
        ADD_FAILURE() << card->key << " names no task";
        return emberforge.tasks[0];
    };
    const auto line = [&](ui::Element* card, std::string_view after = {}) {
        const Task& t = task_of(card);
        return base::format("\n- /varnel-start emberforge %04lld (%s, %s)%.*s", (long long)t.fields.id, t.label.c_str(),
                            t.path.substr(root.size()).c_str(), int(after.size()), after.data());
    };
    const std::string after_first = base::format(", after %lld", (long long)task_of(chain_cards[0]).fields.id);
    ui::Element* pane = descendant(ctx->root, "plan-pane");
    const ui::Rect pane_rect = bounds(pane);
    const ui::Rect copy = bounds(descendant(pane, "copy"));
    for (ui::Rect r : {plan_all, loose, pane_rect, copy}) {
        ASSERT_GT(ui::rect_width(r), 0);
        ASSERT_LT(r.b, attrs.height) << "on screen";
    }

    const auto at = [&](ui::Rect r) {
        return std::vector<std::string>{"mousemove", "--window", std::to_string(w), std::to_string((r.l + r.r) / 2),
                                        std::to_string((r.t + r.b) / 2)};
    };
    const auto click = [&](ui::Rect r, bool control = false) {
        std::vector<std::string> args = at(r);
        if (control) args.insert(args.end(), {"keydown", "ctrl"});
        args.insert(args.end(), {"click", "1"});
        if (control) args.insert(args.end(), {"keyup", "ctrl"});
        return xdotool(args);
    };
    // One action a frame: each waits until the pane shows its effect (the hover of the clicked
    // element lies outside the pane).
    const auto pane_changes = [&](const auto& act) {
        std::vector<uint32_t> before;
        EXPECT_TRUE(shell_test::x_window_settle(d, w, &before));
        const std::vector<uint32_t> pane_before = region_of(before, attrs.width, pane_rect);
        EXPECT_EQ(act(), 0);
        return shell_test::wait_until(
            [&] { return region_of(shell_test::x_window_pixels(d, w), attrs.width, pane_rect) != pane_before; }, 10000);
    };

    // "Plan" in the title bar: the view is saved as the one to start in.
    ASSERT_EQ(click(plan_switch), 0);
    ASSERT_TRUE(shell_test::wait_until([&] { return settings().find("\"view_mode\": \"plan\"") != std::string::npos; },
                                       15000))
        << settings();
    // The pointer rests outside the pane before each pane is read.
    ASSERT_EQ(xdotool(at(plan_all)), 0);
    EXPECT_TRUE(pane_changes([&] { return click(plan_all); })) << "Plan all";
    EXPECT_TRUE(pane_changes([&] { return click(loose, true); })) << "Control-click";

    ASSERT_EQ(click(copy), 0);
    // The chain's first task and the loose one run in parallel; the second waits on the first.
    const std::string expected =
        "Work through these 3 tasks in 2 phases with /varnel-start. Tasks in one phase do not wait on each other and "
        "can run in parallel; start a phase only when every task before it is done and committed.\n"
        "\nPhase 1, in parallel" + line(chain_cards[0]) + line(loose_card) + "\n"
        "\nPhase 2" + line(chain_cards[1], after_first);
    EXPECT_EQ(clipboard_wait(expected, 10000), expected);

    close_window();
}

// A chain longer than the pane at the window's first size: "Plan all" fills the pane, the wheel
// over its phases scrolls them, and "Copy plan", still in the window, copies the whole plan.
TEST_F(XPlan, ALongPlanScrollsInThePaneAndCopyPlanStaysInReach) {
    constexpr int64_t chain = 20;
    const auto files = [&](store_tree::Tree& t, const std::string& folder) {
        for (int64_t id = 1; id <= chain; id++)
            t.file(base::format("%s/long/docs/tasks/%04lld-step.md", folder.c_str(), (long long)id),
                   store_tree::task_text(id, base::format("Step %lld", (long long)id), "ready",
                                         id > 1 ? base::format(", \"blocked_by\": [%lld]", (long long)(id - 1)) : ""));
    };
    files(tree, "home");
    tree.file("config/varnel/settings.json",
              "{\"selected_project\": \"long\", \"view_mode\": \"plan\", \"update_check_disabled\": true}");
    ASSERT_TRUE(open_window());
    focus();

    // The twin: the same project built headless at the window's size, before and after "Plan all";
    // its plan text is the window's too, the paths being relative to each one's root.
    shell_test::Shell twin(false);
    files(twin.tree, "projects");
    twin.discover();
    twin.app.views.view_mode = View_Mode::Plan;
    twin.app.shell.menu_bar.drawn = true;
    std::string expected;
    ui::Context* ctx = &twin.runner->ui;
    ctx->clipboard_user_data = &expected;
    ctx->clipboard_set = [](void* user, std::string_view text) { *static_cast<std::string*>(user) = text; };
    const ui::Rect window{0, attrs.width, 0, attrs.height};
    const auto settle = [&] {
        for (int i = 0; i < 30; i++) app_build(ctx, twin.app, window, {});
    };
    const auto bounds = [](ui::Element* e) { return e ? e->bounds : ui::Rect{}; };
    settle();
    const ui::Rect plan_all = bounds(descendant(descendant(ctx->root, "map"), "plan-all"));
    std::vector<int64_t> ids;
    for (const Task& t : twin.app.store.snapshot.projects[0].tasks) ids.push_back(t.fields.id);
    plan_set(twin.app, "long", ids);
    settle();
    ASSERT_TRUE(plan_text(twin.app, ctx));
    ui::Element* pane = descendant(ctx->root, "plan-pane");
    const ui::Rect phases = bounds(descendant(pane, "phases"));
    const ui::Rect copy = bounds(descendant(pane, "copy"));
    for (ui::Rect r : {plan_all, phases, copy}) {
        ASSERT_GT(ui::rect_width(r), 0);
        ASSERT_LE(r.b, attrs.height) << "in the window";
    }

    const auto move = [&](ui::Rect r) {
        return std::vector<std::string>{"mousemove", "--window", std::to_string(w), std::to_string((r.l + r.r) / 2),
                                        std::to_string((r.t + r.b) / 2)};
    };
    const auto changes = [&](ui::Rect region, const std::vector<std::string>& act) {
        std::vector<uint32_t> before;
        EXPECT_TRUE(shell_test::x_window_settle(d, w, &before));
        const std::vector<uint32_t> was = region_of(before, attrs.width, region);
        EXPECT_EQ(xdotool(act), 0);
        return shell_test::wait_until(
            [&] { return region_of(shell_test::x_window_pixels(d, w), attrs.width, region) != was; }, 10000);
    };
    std::vector<std::string> plan_click = move(plan_all);
    plan_click.insert(plan_click.end(), {"click", "1"});
    EXPECT_TRUE(changes(phases, plan_click)) << "Plan all";
    // The wheel over the phases scrolls them (the pointer stays there, so its hover is steady).
    ASSERT_EQ(xdotool(move(phases)), 0);
    std::vector<std::string> wheel = move(phases);
    wheel.insert(wheel.end(), {"click", "5", "click", "5", "click", "5"});
    EXPECT_TRUE(changes(phases, wheel)) << "the wheel over the phases";

    ASSERT_EQ(click(copy), 0);
    EXPECT_EQ(clipboard_wait(expected, 10000), expected);
    close_window();
}

}  // namespace
