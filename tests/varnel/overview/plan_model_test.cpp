// tests/varnel/overview/plan_model_test.cpp: the plan model on small dependency graphs - steps,
// chains, the loose tasks, cycles, the rank order past large steps, a chain deeper than any
// stack, plan order and phases - and the plan texts for each of their shapes, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/overview/plan.h"
#include "varnel/store/connections.h"
#include "varnel/views/view.h"

namespace {

using namespace varnel;

struct Fixture_Task {
    int64_t id;
    std::string status;
    std::vector<int64_t> blocked_by;
    bool goal = false;
    bool running = false;
};

// An application state over one project "p" at the root "/r" (or "/r/NAME" for several
// projects), with the connections built. Tasks come in list order; closed ones go last, as
// discovery puts them.
struct Graph {
    App_State app;
    std::string copied;
    ui::Context ctx;

    explicit Graph(const std::vector<Fixture_Task>& tasks, std::string_view folder = "") {
        app.store.snapshot.root = "/r";
        Project p;
        p.name = "p";
        p.path = folder.empty() ? "/r" : "/r/" + std::string(folder);
        for (const Fixture_Task& s : tasks) {
            Task t;
            t.fields.id = s.id;
            t.fields.title = "T" + std::to_string(s.id);
            t.fields.status = s.status;
            t.fields.blocked_by.assign(s.blocked_by.data(), s.blocked_by.data() + s.blocked_by.size());
            t.is_goal = s.goal;
            if (s.running) t.fields.running = "2025-01-01T00:00:00Z";
            t.path = p.path + "/docs/tasks/" + base::format("%04lld-t.md", (long long)s.id);
            t.label = base::format("%04lld \u2014 T%lld", (long long)s.id, (long long)s.id);
            p.tasks.push_back(t);
        }
        app.store.snapshot.projects.push_back(p);
        if (!folder.empty()) {
            Project other;
            other.name = "other";
            other.path = "/r/other";
            app.store.snapshot.projects.push_back(other);
        }
        app.store.selected_project = 0;
        connections_build(&app.store.connections, app.store.snapshot);
        ctx.clipboard_user_data = &copied;
        ctx.clipboard_set = [](void* user, std::string_view text) { *static_cast<std::string*>(user) = text; };
    }
    const Project& project() const { return app.store.snapshot.projects[0]; }
    Plan_Layout layout() const { return plan_layout(app, 0, Task_View{}); }
    std::vector<int64_t> ids(const std::vector<int64_t>& tasks) const {
        std::vector<int64_t> out;
        for (int64_t t : tasks) out.push_back(project().tasks[size_t(t)].fields.id);
        return out;
    }
    std::vector<std::vector<int64_t>> ids(const std::vector<std::vector<int64_t>>& lists) const {
        std::vector<std::vector<int64_t>> out;
        for (const auto& l : lists) out.push_back(ids(l));
        return out;
    }
    // Plans the ids and copies; the clipboard's text, or "(nothing)".
    std::string copy(const std::vector<int64_t>& plan) {
        plan_set(app, "p", plan);
        copied = "(nothing)";
        plan_text(app, &ctx);
        return copied;
    }
};

using Lists = std::vector<std::vector<int64_t>>;

struct Layout_Case {
    const char* name;
    std::vector<Fixture_Task> tasks;
    Lists steps;  // by id
    std::vector<int64_t> loose;
    Lists chains;
};

TEST(PlanModel, StepsChainsAndLooseTasks) {
    const Layout_Case cases[] = {
        {"no open tasks", {{1, "done", {}}}, {}, {}, {}},
        {"independent and closed blockers are loose",
         {{1, "ready", {}}, {2, "ready", {3}}, {3, "done", {}}},
         {},
         {1, 2},
         {}},
        {"a self reference is skipped", {{1, "ready", {1}}, {2, "ready", {}}}, {}, {1, 2}, {}},
        {"a line of three", {{1, "ready", {}}, {2, "proposed", {1}}, {3, "proposed", {2}}}, {{1}, {2}, {3}}, {}, {{1, 2, 3}}},
        {"two blockers of one task make one chain",
         {{1, "ready", {}}, {2, "ready", {}}, {3, "ready", {1, 2}}},
         {{1, 2}, {3}},
         {},
         {{1, 2, 3}}},
        {"a later step follows the earlier-placed blocker",
         {{1, "ready", {}}, {2, "ready", {}}, {3, "ready", {2}}, {4, "ready", {1}}, {5, "ready", {}}},
         {{1, 2}, {4, 3}},
         {5},
         {{1, 4}, {2, 3}}},
        {"a two-cycle: the member reached last is step 0",
         {{1, "ready", {2}}, {2, "ready", {1}}},
         {{2}, {1}},
         {},
         {{2, 1}}},
        {"a three-cycle ends", {{1, "ready", {3}}, {2, "ready", {1}}, {3, "ready", {2}}}, {{2}, {3}, {1}}, {}, {{2, 3, 1}}},
        {"the longest path decides the step",
         {{1, "ready", {}}, {2, "ready", {1}}, {3, "ready", {1, 2}}},
         {{1}, {2}, {3}},
         {},
         {{1, 2, 3}}},
    };
    for (const Layout_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Graph g(c.tasks);
        const Plan_Layout layout = g.layout();
        EXPECT_EQ(g.ids(layout.steps), c.steps);
        EXPECT_EQ(g.ids(layout.loose), c.loose);
        EXPECT_EQ(g.ids(plan_chains(layout)), c.chains);
    }
}

TEST(PlanModel, HiddenBlockersDoNotCountAndWithoutConnectionsEverythingIsLoose) {
    Graph g({{1, "ready", {}}, {2, "ready", {1}}, {3, "ready", {2}}});
    Task_View view;
    view.visible = {true, false, true};  // the filter hides the middle one
    const Plan_Layout hidden = plan_layout(g.app, 0, view);
    EXPECT_TRUE(hidden.steps.empty());
    EXPECT_EQ(g.ids(hidden.loose), (std::vector<int64_t>{1, 3}));
    connections_destroy(&g.app.store.connections);
    EXPECT_EQ(g.ids(g.layout().loose), (std::vector<int64_t>{1, 2, 3}));
}

TEST(PlanModel, DuplicateIdsResolveToTheFirstTask) {
    // Two files with id 0 and two with id 4: blockers name the first of each.
    Graph g({{0, "ready", {}}, {0, "ready", {}}, {4, "ready", {0}}, {4, "ready", {}}});
    const Plan_Layout layout = g.layout();
    EXPECT_EQ(layout.steps, (Lists{{0}, {2}}));
    EXPECT_EQ(layout.loose, (std::vector<int64_t>{1, 3}));
    // A plan of id 4 picks both tasks that carry it.
    EXPECT_EQ(plan_ordered(layout, g.project(), {4}), (std::vector<int64_t>{2, 3}));
}

// Plain task records and links, for graphs too large for files.
struct Big {
    Project project;
    std::vector<Task_Links> links;
    std::vector<int64_t> open;
    explicit Big(size_t n) : links(n) {
        project.tasks.resize(n);
        for (size_t i = 0; i < n; i++) {
            project.tasks[i].fields.id = int64_t(i) + 1;
            open.push_back(int64_t(i));
        }
    }
    void block(int64_t task, int64_t by) { links[size_t(task)].blocked_by.push_back({0, by}); }
};

TEST(PlanModel, AChainDeeperThanAnyStackAndACycleThroughIt) {
    const int64_t n = 20000;
    Big big{size_t(n)};
    for (int64_t i = 1; i < n; i++) big.block(i, i - 1);
    Plan_Layout layout = plan_layout_of(big.project, &big.links, big.open);
    ASSERT_EQ(int64_t(layout.steps.size()), n);
    EXPECT_EQ(layout.steps.back(), (std::vector<int64_t>{n - 1}));
    EXPECT_EQ(plan_chains(layout).size(), 1u);
    EXPECT_EQ(int64_t(plan_chain(layout, n - 1).size()), n);
    std::vector<int64_t> all;
    for (int64_t i = 0; i < n; i++) all.push_back(i + 1);
    const std::vector<int64_t> ordered = plan_ordered(layout, big.project, all);
    EXPECT_EQ(plan_steps(layout, big.project, ordered).back().phase, n);

    // Closing the ring: the walk starts at task 0, which meets itself at the far end.
    big.block(0, n - 1);
    layout = plan_layout_of(big.project, &big.links, big.open);
    ASSERT_EQ(int64_t(layout.steps.size()), n);
    EXPECT_EQ(layout.steps[0], (std::vector<int64_t>{1}));
    EXPECT_EQ(layout.steps.back(), (std::vector<int64_t>{0}));
}

TEST(PlanModel, RanksKeepStepOrderPastTenThousandTasksInAStep) {
    // Step 0 holds 10,600 tasks. In step 2, W (listed first) waits on the first task of step 1;
    // Z waits on task 10,500 of step 0 and on the second task of step 1. Z's earliest blocker
    // sits in step 0, so Z comes first although a rank of 10,000 per step would say otherwise.
    const int64_t wide = 10600;
    Big big{size_t(wide + 4)};
    const int64_t b = wide, b2 = wide + 1, w = wide + 2, z = wide + 3;
    big.block(b, 0);
    big.block(b2, wide - 1);
    big.block(w, b);
    big.block(z, 10500);
    big.block(z, b2);
    const Plan_Layout layout = plan_layout_of(big.project, &big.links, big.open);
    ASSERT_EQ(layout.steps.size(), 3u);
    EXPECT_EQ(layout.steps[1], (std::vector<int64_t>{b, b2}));
    EXPECT_EQ(layout.steps[2], (std::vector<int64_t>{z, w}));
}

TEST(PlanModel, ChainOrderAndPhases) {
    // 1 <- 2 <- 3, with 4 alone; 5 waits on 1 and 3.
    Graph g({{1, "ready", {}}, {2, "ready", {1}}, {3, "ready", {2}}, {4, "ready", {}}, {5, "ready", {3, 1, 1}}});
    const Plan_Layout layout = g.layout();
    EXPECT_EQ(g.ids(plan_chain(layout, 4)), (std::vector<int64_t>{5, 1, 3, 2}));
    EXPECT_EQ(g.ids(plan_chain(layout, 1)), (std::vector<int64_t>{2, 1}));
    // Plan order follows the steps, then the loose tasks, whatever the order of the ids;
    // unknown and repeated ids do nothing.
    const std::vector<int64_t> ordered = plan_ordered(layout, g.project(), {4, 5, 1, 99, 1, 2});
    EXPECT_EQ(g.ids(ordered), (std::vector<int64_t>{1, 2, 5, 4}));
    const std::vector<Plan_Step> steps = plan_steps(layout, g.project(), ordered);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].phase, 1);
    EXPECT_EQ(steps[1].phase, 2);
    EXPECT_EQ(steps[1].after, (std::vector<int64_t>{1}));
    EXPECT_EQ(steps[2].phase, 2);  // 3 is not planned: only 1 counts, once
    EXPECT_EQ(steps[2].after, (std::vector<int64_t>{1}));
    EXPECT_EQ(steps[3].phase, 1);
    EXPECT_TRUE(steps[3].after.empty());
}

TEST(PlanModel, PlanSetAndTheIdsOfAnotherProject) {
    Graph g({{1, "ready", {}}});
    plan_set(g.app, "other", {1});
    EXPECT_TRUE(g.app.shell.rebuild);
    EXPECT_TRUE(plan_ids_of(g.app, g.project()).empty());
    plan_set(g.app, "p", {1, 1});
    EXPECT_EQ(plan_ids_of(g.app, g.project()), (std::vector<int64_t>{1, 1}));
    plan_set(g.app, "p", {});
    EXPECT_EQ(g.app.overview.plan.project, "p");
    EXPECT_TRUE(g.app.overview.plan.ids.empty());
}

TEST(PlanText, EveryShapeByteForByte) {
    Graph g({{1, "ready", {}},
             {2, "ready", {1}},
             {3, "ready", {}},
             {5, "ready", {}},
             {12, "ready", {}},
             {13, "ready", {12, 5}},
             {10042, "ready", {}},
             {50, "ready", {}, true}});
    EXPECT_EQ(g.copy({1}), "Run /varnel-start for this task, then commit:\n"
                           "\n- /varnel-start 0001 (0001 \u2014 T1, docs/tasks/0001-t.md)");
    EXPECT_EQ(g.app.shell.status_message, "Copied plan for 1 task");
    EXPECT_EQ(g.copy({1, 3, 10042}),
              "These 3 tasks do not wait on each other, so they can run in parallel. Run /varnel-start for each, in its "
              "own session:\n"
              "\n- /varnel-start 0001 (0001 \u2014 T1, docs/tasks/0001-t.md)"
              "\n- /varnel-start 0003 (0003 \u2014 T3, docs/tasks/0003-t.md)"
              "\n- /varnel-start 10042 (10042 \u2014 T10042, docs/tasks/10042-t.md)");
    EXPECT_EQ(g.app.shell.status_message, "Copied plan for 3 tasks");
    EXPECT_EQ(g.copy({2, 3, 1}),
              "Work through these 3 tasks in 2 phases with /varnel-start. Tasks in one phase do not wait on each other "
              "and can run in parallel; start a phase only when every task before it is done and committed.\n"
              "\nPhase 1, in parallel"
              "\n- /varnel-start 0001 (0001 \u2014 T1, docs/tasks/0001-t.md)"
              "\n- /varnel-start 0003 (0003 \u2014 T3, docs/tasks/0003-t.md)\n"
              "\nPhase 2"
              "\n- /varnel-start 0002 (0002 \u2014 T2, docs/tasks/0002-t.md), after 1");
    EXPECT_EQ(g.copy({13, 12, 5}),
              "Work through these 3 tasks in 2 phases with /varnel-start. Tasks in one phase do not wait on each other "
              "and can run in parallel; start a phase only when every task before it is done and committed.\n"
              "\nPhase 1, in parallel"
              "\n- /varnel-start 0005 (0005 \u2014 T5, docs/tasks/0005-t.md)"
              "\n- /varnel-start 0012 (0012 \u2014 T12, docs/tasks/0012-t.md)\n"
              "\nPhase 2"
              "\n- /varnel-start 0013 (0013 \u2014 T13, docs/tasks/0013-t.md), after 5, 12");
    // A goal is left out of the text; a plan of only a goal copies nothing and says nothing.
    EXPECT_EQ(g.copy({50, 3}), "Run /varnel-start for this task, then commit:\n"
                               "\n- /varnel-start 0003 (0003 \u2014 T3, docs/tasks/0003-t.md)");
    g.app.shell.status_message = "before";
    EXPECT_EQ(g.copy({50}), "(nothing)");
    EXPECT_EQ(g.app.shell.status_message, "before");
    // Without a clipboard nothing happens either.
    g.ctx.clipboard_set = nullptr;
    plan_set(g.app, "p", {1});
    EXPECT_FALSE(plan_text(g.app, &g.ctx));
}

// A task an agent already runs gets no start command, or a second agent would take it up too;
// what waits on it still waits.
TEST(PlanText, ARunningTaskIsNotStartedAgain) {
    Graph g({{1, "in-progress", {}, false, true}, {2, "ready", {1}}, {3, "ready", {}}});
    EXPECT_EQ(g.copy({1, 2, 3}),
              "Work through these 3 tasks in 2 phases with /varnel-start. Tasks in one phase do not wait on each other "
              "and can run in parallel; start a phase only when every task before it is done and committed.\n"
              "\nPhase 1, in parallel"
              "\n- already running (0001 \u2014 T1, docs/tasks/0001-t.md)"
              "\n- /varnel-start 0003 (0003 \u2014 T3, docs/tasks/0003-t.md)\n"
              "\nPhase 2"
              "\n- /varnel-start 0002 (0002 \u2014 T2, docs/tasks/0002-t.md), after 1");
}

// A task that waits on an open task the plan leaves out names that task in place of its start
// command: the phases count only planned blockers, so it would stand among those that can start.
TEST(PlanText, ATaskWaitingOnAnOpenTaskOutsideThePlanIsNotStarted) {
    Graph g({{1, "ready", {}},
             {6, "in-progress", {}},
             {7, "ready", {6}},
             {8, "ready", {6, 9, 6}},
             {9, "proposed", {}},
             {11, "ready", {12}},
             {13, "ready", {1, 6}},
             {14, "ready", {6}, false, true},
             {12, "done", {}}});
    const std::string phased =
        "Work through these 2 tasks in 2 phases with /varnel-start. Tasks in one phase do not wait on each other "
        "and can run in parallel; start a phase only when every task before it is done and committed.\n";
    EXPECT_EQ(g.copy({1, 7}),
              "These 2 tasks do not wait on each other, so they can run in parallel. Run /varnel-start for each, in its "
              "own session:\n"
              "\n- /varnel-start 0001 (0001 \u2014 T1, docs/tasks/0001-t.md)"
              "\n- waits on 0006 (in progress), which is not in this plan (0007 \u2014 T7, docs/tasks/0007-t.md)");
    // Each blocker once, in header order; a closed blocker is no wait.
    EXPECT_EQ(g.copy({8, 11}),
              "These 2 tasks do not wait on each other, so they can run in parallel. Run /varnel-start for each, in its "
              "own session:\n"
              "\n- waits on 0006 (in progress) and 0009 (proposed), which are not in this plan (0008 \u2014 T8, "
              "docs/tasks/0008-t.md)"
              "\n- /varnel-start 0011 (0011 \u2014 T11, docs/tasks/0011-t.md)");
    // The phases stay: a wait outside and one inside the plan together.
    EXPECT_EQ(g.copy({1, 13}), phased +
                                   "\nPhase 1"
                                   "\n- /varnel-start 0001 (0001 \u2014 T1, docs/tasks/0001-t.md)\n"
                                   "\nPhase 2"
                                   "\n- waits on 0006 (in progress), which is not in this plan (0013 \u2014 T13, "
                                   "docs/tasks/0013-t.md), after 1");
    // A blocker in the plan is no wait outside it; a running task says it runs.
    EXPECT_EQ(g.copy({6, 7}), phased +
                                   "\nPhase 1"
                                   "\n- /varnel-start 0006 (0006 \u2014 T6, docs/tasks/0006-t.md)\n"
                                   "\nPhase 2"
                                   "\n- /varnel-start 0007 (0007 \u2014 T7, docs/tasks/0007-t.md), after 6");
    EXPECT_EQ(g.copy({14}), "Run /varnel-start for this task, then commit:\n"
                            "\n- already running (0014 \u2014 T14, docs/tasks/0014-t.md)");
}

TEST(PlanText, SeveralProjectsCarryTheProjectKey) {
    Graph g({{7, "ready", {}}, {8, "ready", {7}}}, "shop");
    EXPECT_EQ(g.copy({7, 8}),
              "Work through these 2 tasks in 2 phases with /varnel-start. Tasks in one phase do not wait on each other "
              "and can run in parallel; start a phase only when every task before it is done and committed.\n"
              "\nPhase 1"
              "\n- /varnel-start shop 0007 (0007 \u2014 T7, shop/docs/tasks/0007-t.md)\n"
              "\nPhase 2"
              "\n- /varnel-start shop 0008 (0008 \u2014 T8, shop/docs/tasks/0008-t.md), after 7");
    // A folder name with blanks is one quoted word, in the command and the path alike.
    Graph spaced({{7, "ready", {}}}, "Mobile App");
    EXPECT_EQ(spaced.copy({7}), "Run /varnel-start for this task, then commit:\n"
                                "\n- /varnel-start 'Mobile App' 0007 (0007 \u2014 T7, 'Mobile App/docs/tasks/0007-t.md')");
}

}  // namespace
