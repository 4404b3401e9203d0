// tests/varnel/store/reload_test.cpp: a reload after changes on disk keeps the selected project and
// task, the multi-selection and the reference, falls back as it must, and hands the changes
// to the move animation (or holds a baseline while the window is hidden).
#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "base/format.h"
#include "tests/varnel/store/store_app.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/shell/reload.h"
#include "varnel/store/discovery.h"
#include "varnel/views/moves.h"
#include "varnel/views/reference.h"
#include "varnel/store/reload.h"

namespace {

using store_tree::task;
using Ids = std::vector<int64_t>;

std::string ready(int64_t id, const char* title, const char* status = "ready") {
    return task("\"id\": " + std::to_string(id) + ", \"status\": \"" + status + "\", \"title\": \"" + title + "\"");
}

struct Fixture {
    store_tree::Tree tree;
    varnel::App_State app;
    Fixture() {
        tree.file("alpha/docs/tasks/0001-a.md", ready(1, "Done one", "done"));
        tree.file("beta/docs/tasks/0001-a.md", ready(1, "One"));
        tree.file("beta/docs/tasks/0002-b.md", ready(2, "Two"));
        tree.file("beta/docs/tasks/0003-c.md", ready(3, "Three"));
        tree.file("beta/docs/tasks/0004-d.md", ready(4, "Four"));
        store_app::load(app, tree.root());
        app.views.view_mode = varnel::View_Mode::List;
    }
    std::string project() const {
        return app.store.selected_project < 0 ? "" : app.store.snapshot.projects[size_t(app.store.selected_project)].name;
    }
    int64_t current() const {
        return store_app::ids(app, app.store.selected_project, {app.store.selected_task})[0];
    }
};

TEST(Reload, StartUpPicksTheFirstProjectWithAnOpenTask) {
    Fixture f;
    EXPECT_EQ(f.project(), "beta");
    EXPECT_EQ(f.current(), 1);
}

TEST(Reload, KeepsTheTaskAnAgentMoved) {
    Fixture f;
    store_app::select(f.app, "beta", 3);
    f.app.views.moves.paints = 1;  // the board has painted its cards once
    f.tree.file("beta/docs/tasks/0003-c.md", ready(3, "Three", "in-progress"));
    varnel::reload_projects(f.app);
    EXPECT_EQ(f.project(), "beta");
    EXPECT_EQ(f.current(), 3);
    const uint64_t key = varnel::moves_key(f.tree.path("beta/docs/tasks/0003-c.md"));
    EXPECT_TRUE(f.app.views.moves.armed);
    EXPECT_TRUE(f.app.views.moves.changed.contains(key));
    EXPECT_TRUE(f.app.views.moves.tint_next.contains(key));
    EXPECT_FALSE(f.app.store.search.results_valid);

    // The application's own edit moves the card but does not tint it.
    f.app.views.moves = {};
    f.app.views.moves.paints = 1;
    f.app.views.moves.own_edit = true;
    f.tree.file("beta/docs/tasks/0003-c.md", ready(3, "Three", "done"));
    varnel::reload_projects(f.app);
    EXPECT_TRUE(f.app.views.moves.changed.contains(key));
    EXPECT_FALSE(f.app.views.moves.tint_next.contains(key));
    EXPECT_FALSE(f.app.views.moves.own_edit);

    // After a new root or tasks folder nothing is compared.
    f.app.views.moves = {};
    f.app.views.moves.paints = 1;
    f.app.views.moves.skip_next = true;
    f.tree.file("beta/docs/tasks/0002-b.md", ready(2, "Two", "in-progress"));
    varnel::reload_projects(f.app);
    EXPECT_FALSE(f.app.views.moves.armed);
    EXPECT_FALSE(f.app.views.moves.skip_next);
}

TEST(Reload, ARetitledTaskIsNotFoundByItsLabel) {
    Fixture f;
    store_app::select(f.app, "beta", 3);
    f.app.views.preview_restore_pending = false;
    f.tree.file("beta/docs/tasks/0003-c.md", ready(3, "Three, renamed"));
    varnel::reload_projects(f.app);
    EXPECT_EQ(f.current(), 1);  // the first row the list shows
    EXPECT_TRUE(f.app.views.preview_restore_pending);
    EXPECT_EQ(f.app.views.preview_restore_y, 0);
    EXPECT_EQ(varnel::project_selection_find(f.app, "beta")->task, "0001 \u2014 One");
}

TEST(Reload, ProjectFallbacks) {
    Fixture f;
    store_app::select(f.app, "alpha", 1);
    f.tree.remove("alpha");
    varnel::reload_projects(f.app);
    EXPECT_EQ(f.project(), "beta");  // the first with an open task

    f.tree.remove("beta");
    f.tree.file("gamma/docs/tasks/0001-a.md", ready(1, "Closed", "done"));
    f.tree.file("delta/docs/tasks/0001-a.md", ready(1, "Closed", "canceled"));
    varnel::reload_projects(f.app);
    EXPECT_EQ(f.app.store.selected_project, 0);  // no open task anywhere: the first project

    f.tree.remove("gamma");
    f.tree.remove("delta");
    varnel::reload_projects(f.app);
    EXPECT_EQ(f.app.store.selected_project, -1);
}

TEST(Reload, MultiSelectionByPath) {
    Fixture f;
    store_app::select(f.app, "beta", 2);
    const int64_t p = f.app.store.selected_project;
    const auto at = [&](int64_t id) { return store_app::task_index(f.app, p, id); };
    f.app.store.selection = {at(1), at(2), at(3)};
    f.tree.remove("beta/docs/tasks/0001-a.md");
    varnel::reload_projects(f.app);
    EXPECT_EQ(store_app::ids(f.app, f.app.store.selected_project, f.app.store.selection), (Ids{2, 3}));
    EXPECT_EQ(f.current(), 2);

    // An agent renames a selected file: fewer than two remain, so the selection empties.
    f.tree.remove("beta/docs/tasks/0003-c.md");
    f.tree.file("beta/docs/tasks/0003-renamed.md", ready(3, "Three"));
    varnel::reload_projects(f.app);
    EXPECT_TRUE(f.app.store.selection.empty());

    // The selected task itself deleted: the multi-selection is emptied, even though two of
    // its tasks remain.
    f.tree.file("beta/docs/tasks/0005-e.md", ready(5, "Five"));
    varnel::reload_projects(f.app);
    store_app::select(f.app, "beta", 3);
    f.app.store.selection = {at(3), at(4), at(5)};
    f.tree.remove("beta/docs/tasks/0003-renamed.md");
    varnel::reload_projects(f.app);
    EXPECT_TRUE(f.app.store.selection.empty());
}

TEST(Reload, BaselineHeldWhileHidden) {
    Fixture f;
    store_app::select(f.app, "beta", 1);
    f.app.views.moves.paints = 1;
    f.app.views.moves.hidden = true;
    for (const char* status : {"in-progress", "done", "in-progress"}) {
        f.tree.file("beta/docs/tasks/0002-b.md", ready(2, "Two", status));
        varnel::reload_projects(f.app);
    }
    EXPECT_TRUE(f.app.views.moves.held);
    EXPECT_FALSE(f.app.views.moves.armed);
    size_t traced = 0;
    for (const auto& trace : f.app.views.moves.baseline)
        if (trace.path == f.tree.path("beta/docs/tasks/0002-b.md")) {
            EXPECT_EQ(trace.status, "ready");  // from before the first reload
            traced++;
        }
    EXPECT_EQ(traced, 1u);
    const auto changes = varnel::task_changes_compare(f.app.views.moves.baseline, f.app.store.snapshot);
    ASSERT_EQ(changes.changed.size(), 1u);
    EXPECT_EQ(changes.changed[0], f.tree.path("beta/docs/tasks/0002-b.md"));
}

TEST(Reload, Changes) {
    Fixture f;
    const std::vector<varnel::Task_Trace> before = varnel::task_traces(f.app.store.snapshot);
    f.tree.file("beta/docs/tasks/0002-b.md", ready(2, "Two, with a new title"));  // not a change
    f.tree.remove("beta/docs/tasks/0003-c.md");
    f.tree.file("beta/docs/tasks/0003-new-name.md", ready(3, "Three", "done"));  // renamed, status changed
    f.tree.remove("beta/docs/tasks/0004-d.md");
    f.tree.file("alpha/docs/tasks/0004-d.md", ready(4, "Four"));  // another project: removed and added
    varnel::reload_projects(f.app);
    const auto changes = varnel::task_changes_compare(before, f.app.store.snapshot);
    ASSERT_EQ(changes.renames.size(), 1u);
    EXPECT_EQ(changes.renames[0].to, f.tree.path("beta/docs/tasks/0003-new-name.md"));
    EXPECT_EQ(changes.changed, std::vector<std::string_view>{f.tree.path("beta/docs/tasks/0003-new-name.md")});
    EXPECT_EQ(changes.removed, std::vector<std::string_view>{before.back().path});
    EXPECT_EQ(changes.added, std::vector<std::string_view>{f.tree.path("alpha/docs/tasks/0004-d.md")});

    // More than twelve changes slide the whole view instead of moving cards.
    varnel::Task_Changes many;
    for (int i = 0; i < 13; i++) many.added.push_back(before[0].path);
    f.app.views.moves.paints = 1;
    varnel::moves_apply_changes(f.app, many, false);
    EXPECT_TRUE(f.app.views.scene_pending);
    EXPECT_FALSE(f.app.views.moves.armed);
}

TEST(Reload, TheReferenceFollowsItsFile) {
    Fixture f;
    f.tree.file("beta/docs/guide.md", "# Guide\n");
    varnel::reference_open(f.app, f.tree.path("beta/docs/guide.md"), f.tree.path("beta"));
    EXPECT_EQ(f.app.views.reference.name, "docs/guide.md");
    EXPECT_FALSE(f.app.views.reference.is_task);
    f.tree.file("beta/docs/guide.md", task(R"("id": 9, "title": "Now a task")"));
    varnel::reload_projects(f.app);
    EXPECT_TRUE(f.app.views.reference.is_task);
    f.tree.file("beta/docs/guide.md", std::string((1 << 20) + 1, 'x'));
    varnel::reload_projects(f.app);
    EXPECT_TRUE(f.app.views.reference.path.empty());
    EXPECT_EQ(f.app.views.preview_tab, varnel::Preview_Tab::Task);

    // Opening: exactly 1 MiB opens; one byte more keeps the open reference.
    f.tree.file("beta/exact.md", std::string(1 << 20, 'x'));
    varnel::reference_open(f.app, f.tree.path("beta/exact.md"), f.tree.path("beta"));
    EXPECT_EQ(f.app.views.reference.name, "exact.md");
    f.tree.file("beta/big.md", std::string((1 << 20) + 1, 'x'));
    varnel::reference_open(f.app, f.tree.path("beta/big.md"), f.tree.path("beta"));
    EXPECT_EQ(f.app.shell.status_message, "Could not open big.md");
    EXPECT_EQ(f.app.views.reference.path, f.tree.path("beta/exact.md"));
    varnel::reference_open(f.app, f.tree.path("alpha/docs/tasks/0001-a.md"), f.tree.path("beta"));
    EXPECT_EQ(f.app.views.reference.name, "../alpha/docs/tasks/0001-a.md");
    EXPECT_TRUE(f.app.views.reference.is_task);
    f.tree.fifo("beta/pipe.md");
    varnel::reference_open(f.app, f.tree.path("beta/pipe.md"), f.tree.path("beta"));  // never blocks
    EXPECT_EQ(f.app.shell.status_message, "Could not open pipe.md");
}

// The same snapshot with and without taking over unchanged tasks.
void expect_same(const varnel::Snapshot& a, const varnel::Snapshot& b) {
    ASSERT_EQ(a.projects.size(), b.projects.size());
    for (size_t p = 0; p < a.projects.size(); p++) {
        const auto& x = a.projects[p];
        const auto& y = b.projects[p];
        EXPECT_EQ(x.name, y.name);
        for (const auto* lists : {&x.tasks, &x.archived}) {
            const auto& other = lists == &x.tasks ? y.tasks : y.archived;
            ASSERT_EQ(lists->size(), other.size()) << x.name;
            for (size_t t = 0; t < lists->size(); t++) {
                const varnel::Task& u = (*lists)[t];
                const varnel::Task& v = other[t];
                EXPECT_EQ(u.path, v.path);
                EXPECT_EQ(u.text, v.text) << u.path;
                EXPECT_EQ(u.label, v.label);
                EXPECT_EQ(u.fields.status, v.fields.status);
                EXPECT_EQ(u.body, v.body);
                EXPECT_EQ(u.goal, v.goal) << u.path;
                EXPECT_EQ(u.is_goal, v.is_goal) << u.path;
                EXPECT_EQ(u.error, v.error);
            }
        }
    }
}

TEST(Reload, UnchangedFilesAreTakenOver) {
    store_tree::Tree tree;
    ASSERT_TRUE(store_tree::demo_projects(tree, "demo", "2025-06-15"));
    varnel::App_State app;
    store_app::load(app, tree.path("demo"));
    varnel::reload_projects(app);
    for (const auto& project : app.store.snapshot.projects)
        for (const auto& t : project.tasks) EXPECT_TRUE(t.stamp.taken) << t.path;
    expect_same(app.store.snapshot, varnel::discover_roots(app.store.discovery_roots, app.store.tasks_folder));

    // A changed file is read again, whatever its size; a new goal folder regroups its tasks.
    const std::string task = tree.path("demo/quarry/docs/tasks/0007-regex-match.md");
    std::string text = tree.read("demo/quarry/docs/tasks/0007-regex-match.md");
    text.replace(text.find("\"ready\""), 7, "\"done!\"");
    tree.file("demo/quarry/docs/tasks/0007-regex-match.md", text);
    tree.touch("demo/quarry/docs/tasks/0007-regex-match.md", int64_t(1700000000) * 1000000000);
    tree.file("demo/quarry/docs/tasks/0015-gzip-input/0099-inside.md", store_tree::task(R"("id": 99)"));
    varnel::reload_projects(app);
    expect_same(app.store.snapshot, varnel::discover_roots(app.store.discovery_roots, app.store.tasks_folder));
    const int64_t q = store_app::project_index(app, "quarry");
    EXPECT_EQ(app.store.snapshot.projects[size_t(q)].tasks[size_t(store_app::task_index(app, q, 7))].fields.status, "done!");
    const varnel::Task& changed = app.store.snapshot.projects[size_t(q)].tasks[size_t(store_app::task_index(app, q, 7))];
    EXPECT_EQ(changed.path, task);
    EXPECT_TRUE(changed.stamp.taken);
    EXPECT_EQ(changed.stamp.mtime_ns, int64_t(1700000000) * 1000000000);
    EXPECT_TRUE(app.store.task_reuse.kept.empty());
}

TEST(Reload, TearDownTwice) {
    Fixture f;
    store_app::select(f.app, "beta", 2);
    f.app.store.selection = {0, 1};
    varnel::app_state_destroy(f.app);
    EXPECT_TRUE(f.app.store.snapshot.projects.empty());
    EXPECT_FALSE(f.app.store.connections.built);
    EXPECT_TRUE(f.app.store.selection.empty());
    varnel::app_state_destroy(f.app);
}


// The comparison as its rule says it, through one map of every new path: what the walk side by
// side must give.
varnel::Task_Changes changes_by_map(const std::vector<varnel::Task_Trace>& old_traces, const varnel::Snapshot& snapshot) {
    struct Entry {
        const varnel::Task* task;
        const std::string* project;
        bool seen = false;
    };
    varnel::Task_Changes changes;
    std::vector<Entry> entries;
    std::unordered_map<std::string_view, size_t> by_path;
    for (const varnel::Project& project : snapshot.projects)
        for (const varnel::Task& task : project.tasks)
            if (by_path.try_emplace(task.path, entries.size()).second) entries.push_back({&task, &project.name});
    std::vector<const varnel::Task_Trace*> missing;
    for (const varnel::Task_Trace& trace : old_traces) {
        const auto found = by_path.find(trace.path);
        if (found == by_path.end()) {
            missing.push_back(&trace);
            continue;
        }
        entries[found->second].seen = true;
        if (entries[found->second].task->fields.status != trace.status) changes.changed.push_back(trace.path);
    }
    for (const varnel::Task_Trace* trace : missing) {
        Entry* match = nullptr;
        for (Entry& e : entries)
            if (trace->id != 0 && !e.seen && *e.project == trace->project && e.task->fields.id == trace->id) {
                match = &e;
                break;
            }
        if (!match) {
            changes.removed.push_back(trace->path);
            continue;
        }
        match->seen = true;
        changes.renames.push_back({trace->path, match->task->path});
        if (match->task->fields.status != trace->status) changes.changed.push_back(match->task->path);
    }
    for (const Entry& e : entries)
        if (!e.seen) changes.added.push_back(e.task->path);
    return changes;
}

std::string changes_text(const varnel::Task_Changes& c) {
    std::string out;
    for (auto* list : {&c.changed, &c.added, &c.removed}) {
        for (std::string_view path : *list) out += std::string(path) + ";";
        out += "|";
    }
    for (const auto& r : c.renames) out += std::string(r.from) + ">" + std::string(r.to) + ";";
    return out;
}

// Random snapshots in memory and random changes to them - tasks moved near and far, statuses
// toggled, tasks renamed (a new path, the same id), removed, added, moved to another project,
// and now and then traces that hold a path twice or projects whose tasks share a path - give
// what one map of every path gives, in the same order.
TEST(Reload, TheChangesWalkedSideBySideAreTheMapsChanges) {
    std::mt19937 random(20261217);
    const char* statuses[] = {"ready", "proposed", "done"};
    for (int round = 0; round < 400; round++) {
        SCOPED_TRACE(round);
        varnel::Snapshot snapshot;
        const int projects = 1 + int(random() % 3);
        int next = 1;
        for (int p = 0; p < projects; p++) {
            varnel::Project project;
            project.name = base::format("p%d", p);
            project.path = base::format("/r/p%d", p);
            for (int n = int(random() % 40); n > 0; n--, next++) {
                varnel::Task task;
                task.path = base::format("%s/docs/tasks/%04d.md", project.path.c_str(), next);
                task.fields.id = next % 17 == 0 ? 0 : next;
                task.fields.status = statuses[random() % 3];
                project.tasks.push_back(std::move(task));
            }
            snapshot.projects.push_back(std::move(project));
        }
        std::vector<varnel::Task_Trace> traces = varnel::task_traces(snapshot);
        if (round % 10 == 0 && !traces.empty()) traces.push_back(traces[random() % traces.size()]);  // a path twice
        for (int n = int(random() % 6); n > 0; n--) {
            varnel::Project& project = snapshot.projects[random() % snapshot.projects.size()];
            auto& tasks = project.tasks;
            switch (tasks.empty() ? 4 : random() % 6) {
                case 0: {  // moved
                    const size_t from = random() % tasks.size(), to = random() % tasks.size();
                    varnel::Task task = std::move(tasks[from]);
                    tasks.erase(tasks.begin() + std::ptrdiff_t(from));
                    tasks.insert(tasks.begin() + std::ptrdiff_t(std::min(to, tasks.size())), std::move(task));
                    break;
                }
                case 1: tasks[random() % tasks.size()].fields.status = statuses[random() % 3]; break;
                case 2: tasks[random() % tasks.size()].path += ".renamed.md"; break;
                case 3: tasks.erase(tasks.begin() + std::ptrdiff_t(random() % tasks.size())); break;
                case 4: {
                    varnel::Task task;
                    task.path = base::format("%s/docs/tasks/%04d-new.md", project.path.c_str(), next);
                    task.fields.id = next++;
                    tasks.insert(tasks.begin() + std::ptrdiff_t(random() % (tasks.size() + 1)), std::move(task));
                    break;
                }
                default: {  // to another project, under its path or still under the old one
                    varnel::Project& other = snapshot.projects[random() % snapshot.projects.size()];
                    const size_t from = random() % tasks.size();
                    varnel::Task task = std::move(tasks[from]);
                    tasks.erase(tasks.begin() + std::ptrdiff_t(from));
                    if (random() % 2) task.path = other.path + task.path.substr(task.path.find("/docs/"));
                    other.tasks.insert(other.tasks.begin() + std::ptrdiff_t(random() % (other.tasks.size() + 1)),
                                       std::move(task));
                    break;
                }
            }
        }
        if (round % 7 == 0 && snapshot.projects.size() > 1 && !snapshot.projects[0].tasks.empty())
            snapshot.projects[1].tasks.push_back(snapshot.projects[0].tasks[0]);  // one path in two projects
        ASSERT_EQ(changes_text(varnel::task_changes_compare(traces, snapshot)), changes_text(changes_by_map(traces, snapshot)));
    }
}

}  // namespace
