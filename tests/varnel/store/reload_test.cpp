// tests/varnel/store/reload_test.cpp: the store's reload after changes on disk: the project it
// selects and falls back to, the files it takes over unread, and the changes between two
// snapshots. What the whole reload keeps and animates around it is the shell's
// (tests/varnel/shell/reload_test.cpp).
#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "base/format.h"
#include "tests/varnel/store/reload_tree.h"
#include "tests/varnel/store/store_load.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/discovery.h"
#include "varnel/store/reload.h"
#include "varnel/store/task_changes.h"

namespace {

using reload_tree::ready;

// The two projects of reload_tree, loaded by the store's own reload.
struct Fixture {
    // The tree stands before the store, so it is built first and destroyed last: the files outlive
    // the store that was loaded from them.
    store_tree::Tree tree;
    store_load::Store s;
    Fixture() {
        // The files must be on disk before the load, because the load is what picks the first
        // selection.
        reload_tree::two_projects(tree);
        store_load::load(s, tree.root());
    }
    std::string project() const {
        // A selection of -1 means no project. It is caught before the cast, which would turn it
        // into a huge index.
        return s.store.selected_project < 0 ? "" : s.store.snapshot.projects[size_t(s.store.selected_project)].name;
    }
    // Turns the selected index into the task's id. Tests compare ids because an index moves when
    // files before it come or go.
    int64_t current() const { return store_load::ids(s.store, s.store.selected_project, {s.store.selected_task})[0]; }
};

TEST(Reload, StartUpPicksTheFirstProjectWithAnOpenTask) {
    Fixture f;
    // alpha has nothing but a done task, so it is passed over, and the first of beta's four ready
    // tasks is selected.
    EXPECT_EQ(f.project(), "beta");
    EXPECT_EQ(f.current(), 1);
}

TEST(Reload, ProjectFallbacks) {
    Fixture f;
    // The selection is moved by hand to alpha, which start-up would not pick, so that deleting
    // alpha takes away the selected project and forces the fallback.
    f.s.store.selected_project = store_load::project_index(f.s.store, "alpha");
    f.s.store.selected_task = store_load::task_index(f.s.store, f.s.store.selected_project, 1);
    f.tree.remove("alpha");
    store_load::reload(f.s);
    EXPECT_EQ(f.project(), "beta");  // the first with an open task

    f.tree.remove("beta");
    // Both statuses count as closed: with one project all done and the other all canceled, no
    // project has an open task.
    f.tree.file("gamma/docs/tasks/0001-a.md", ready(1, "Closed", "done"));
    f.tree.file("delta/docs/tasks/0001-a.md", ready(1, "Closed", "canceled"));
    store_load::reload(f.s);
    EXPECT_EQ(f.s.store.selected_project, 0);  // no open task anywhere: the first project

    f.tree.remove("gamma");
    f.tree.remove("delta");
    store_load::reload(f.s);
    EXPECT_EQ(f.s.store.selected_project, -1);
}

TEST(Reload, Changes) {
    Fixture f;
    // The traces have to be taken before the reload replaces the snapshot. They must also outlive
    // the comparison's result, whose paths are string views: a removed path is in the old traces
    // but no longer in the new snapshot.
    const std::vector<varnel::Task_Trace> before = varnel::task_traces(f.s.store.snapshot);
    // Path and status stay the same and only the title differs, so beta's task 2 must be missing
    // from every list below.
    f.tree.file("beta/docs/tasks/0002-b.md", ready(2, "Two, with a new title"));  // not a change
    f.tree.remove("beta/docs/tasks/0003-c.md");
    // The old path is gone, but the same project has a new path with id 3, which makes it a
    // rename. Since the status went from ready to done as well, the task is also listed as
    // changed, under its new path.
    f.tree.file("beta/docs/tasks/0003-new-name.md", ready(3, "Three", "done"));  // renamed, status changed
    f.tree.remove("beta/docs/tasks/0004-d.md");
    // The id alone does not make a rename: id 4 turns up in alpha, not in beta where it was lost,
    // so the two paths are reported separately.
    f.tree.file("alpha/docs/tasks/0004-d.md", ready(4, "Four"));  // another project: removed and added
    store_load::reload(f.s);
    const auto changes = varnel::task_changes_compare(before, f.s.store.snapshot);
    ASSERT_EQ(changes.renames.size(), 1u);
    EXPECT_EQ(changes.renames[0].to, f.tree.path("beta/docs/tasks/0003-new-name.md"));
    EXPECT_EQ(changes.changed, std::vector<std::string_view>{f.tree.path("beta/docs/tasks/0003-new-name.md")});
    EXPECT_EQ(changes.removed, std::vector<std::string_view>{before.back().path});
    EXPECT_EQ(changes.added, std::vector<std::string_view>{f.tree.path("alpha/docs/tasks/0004-d.md")});
}

// The same snapshot with and without taking over unchanged tasks.
void expect_same(const varnel::Snapshot& a, const varnel::Snapshot& b) {
    // The counts are asserted because the loops index both sides with one counter. A failed assert
    // leaves just this helper, and the calling test goes on.
    ASSERT_EQ(a.projects.size(), b.projects.size());
    for (size_t p = 0; p < a.projects.size(); p++) {
        const auto& x = a.projects[p];
        const auto& y = b.projects[p];
        EXPECT_EQ(x.name, y.name);
        for (const auto* lists : {&x.tasks, &x.archived}) {
            // The loop walks a's two lists by address, so comparing the pointer tells which list
            // of b to set against it.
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
    store_load::Store s;
    store_load::load(s, tree.path("demo"));
    store_load::reload(s);
    // The flag is set for tasks of untouched files here and for a rewritten file further down, so
    // it does not tell whether a file was read again. The comparison with a fresh discovery is
    // what checks the contents.
    for (const auto& project : s.store.snapshot.projects)
        for (const auto& t : project.tasks) EXPECT_TRUE(t.stamp.taken) << t.path;
    expect_same(s.store.snapshot, varnel::discover_roots(s.store.discovery_roots, s.store.tasks_folder));

    // A changed file is read again, whatever its size; a new goal folder regroups its tasks.
    const std::string task = tree.path("demo/quarry/docs/tasks/0007-regex-match.md");
    std::string text = tree.read("demo/quarry/docs/tasks/0007-regex-match.md");
    // Both words are seven characters with their quotes, so the file keeps its size and a check of
    // size alone would miss the edit. If the demo task had no "ready", find would give npos and
    // replace would throw.
    text.replace(text.find("\"ready\""), 7, "\"done!\"");
    tree.file("demo/quarry/docs/tasks/0007-regex-match.md", text);
    // The time is set after the write, since writing sets it too. It is in nanoseconds, and the
    // cast comes first so that the product is worked out in 64 bits.
    tree.touch("demo/quarry/docs/tasks/0007-regex-match.md", int64_t(1700000000) * 1000000000);
    tree.file("demo/quarry/docs/tasks/0015-gzip-input/0099-inside.md", store_tree::task(R"("id": 99)"));
    store_load::reload(s);
    expect_same(s.store.snapshot, varnel::discover_roots(s.store.discovery_roots, s.store.tasks_folder));
    // Indexes are looked up again after the reload, because the added file can shift the positions
    // of the tasks.
    const int64_t q = store_load::project_index(s.store, "quarry");
    EXPECT_EQ(s.store.snapshot.projects[size_t(q)].tasks[size_t(store_load::task_index(s.store, q, 7))].fields.status, "done!");
    const varnel::Task& changed = s.store.snapshot.projects[size_t(q)].tasks[size_t(store_load::task_index(s.store, q, 7))];
    EXPECT_EQ(changed.path, task);
    EXPECT_TRUE(changed.stamp.taken);
    EXPECT_EQ(changed.stamp.mtime_ns, int64_t(1700000000) * 1000000000);
    // Once the reload is over, nothing may be left in the reuse store.
    EXPECT_TRUE(s.store.task_reuse.kept.empty());
}

// The comparison as its rule says it, through one map of every new path: what the walk side by
// side must give.
varnel::Task_Changes changes_by_map(const std::vector<varnel::Task_Trace>& old_traces, const varnel::Snapshot& snapshot) {
    // Points into the snapshot, which must stay unchanged while the entries are in use. seen means
    // that an old trace has claimed this task, by path or by rename.
    struct Entry {
        const varnel::Task* task;
        const std::string* project;
        bool seen = false;
    };
    varnel::Task_Changes changes;
    std::vector<Entry> entries;
    // Holds positions in entries, not pointers, because entries grows while the map is filled.
    // When two tasks share a path the first one in snapshot order wins, and the later one gets no
    // entry, so it is never reported as added.
    std::unordered_map<std::string_view, size_t> by_path;
    for (const varnel::Project& project : snapshot.projects)
        for (const varnel::Task& task : project.tasks)
            if (by_path.try_emplace(task.path, entries.size()).second) entries.push_back({&task, &project.name});
    // Traces without a path match wait until every trace has been looked up. Matching ids at once
    // could take a task as a rename target although a later trace holds its very path.
    std::vector<const varnel::Task_Trace*> missing;
    for (const varnel::Task_Trace& trace : old_traces) {
        const auto found = by_path.find(trace.path);
        if (found == by_path.end()) {
            missing.push_back(&trace);
            continue;
        }
        // A path held by two traces finds the same entry twice. That is allowed, and a changed
        // status is then listed once for each trace.
        entries[found->second].seen = true;
        if (entries[found->second].task->fields.status != trace.status) changes.changed.push_back(trace.path);
    }
    for (const varnel::Task_Trace* trace : missing) {
        Entry* match = nullptr;
        // The first unclaimed task with the same project name and id wins, in snapshot order. A
        // trace with id 0 never matches, so a renamed task without an id comes out as one removed
        // and one added path.
        for (Entry& e : entries)
            if (trace->id != 0 && !e.seen && *e.project == trace->project && e.task->fields.id == trace->id) {
                match = &e;
                break;
            }
        if (!match) {
            changes.removed.push_back(trace->path);
            continue;
        }
        // Claiming the entry keeps it out of the added list and stops a second trace with the same
        // id from taking it; that trace goes on to the next match or is removed.
        match->seen = true;
        changes.renames.push_back({trace->path, match->task->path});
        // Renames come after all path matches, so their status changes stand at the end of the
        // changed list, under the new path.
        if (match->task->fields.status != trace->status) changes.changed.push_back(match->task->path);
    }
    for (const Entry& e : entries)
        if (!e.seen) changes.added.push_back(e.task->path);
    return changes;
}

// Puts all four lists in one string, so a single comparison checks contents and order. With a
// changed, b removed and nothing else, it gives "a;||b;|".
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
    // The fixed seed gives the same rounds on each run, so the round number in a failure is enough
    // to find it again.
    std::mt19937 random(20261217);
    const char* statuses[] = {"ready", "proposed", "done"};
    for (int round = 0; round < 400; round++) {
        SCOPED_TRACE(round);
        varnel::Snapshot snapshot;
        const int projects = 1 + int(random() % 3);
        // Counts on across the projects, so no two tasks of the starting snapshot share a path or
        // a nonzero id.
        int next = 1;
        for (int p = 0; p < projects; p++) {
            varnel::Project project;
            project.name = base::format("p%d", p);
            project.path = base::format("/r/p%d", p);
            // Gives 0 to 39 tasks, so empty projects come up too.
            for (int n = int(random() % 40); n > 0; n--, next++) {
                varnel::Task task;
                task.path = base::format("%s/docs/tasks/%04d.md", project.path.c_str(), next);
                // Every 17th task gets id 0, which covers the tasks that cannot be matched as
                // renames.
                task.fields.id = next % 17 == 0 ? 0 : next;
                task.fields.status = statuses[random() % 3];
                project.tasks.push_back(std::move(task));
            }
            snapshot.projects.push_back(std::move(project));
        }
        // This is the old side of the comparison, so it is taken before the edits below change the
        // snapshot.
        std::vector<varnel::Task_Trace> traces = varnel::task_traces(snapshot);
        if (round % 10 == 0 && !traces.empty()) traces.push_back(traces[random() % traces.size()]);  // a path twice
        for (int n = int(random() % 6); n > 0; n--) {
            varnel::Project& project = snapshot.projects[random() % snapshot.projects.size()];
            auto& tasks = project.tasks;
            // An empty project can only be added to: the other cases take a remainder by
            // tasks.size(), which would divide by zero. Otherwise the draw is 0 to 5, with 5 going
            // to the default.
            switch (tasks.empty() ? 4 : random() % 6) {
                case 0: {  // moved
                    const size_t from = random() % tasks.size(), to = random() % tasks.size();
                    varnel::Task task = std::move(tasks[from]);
                    tasks.erase(tasks.begin() + std::ptrdiff_t(from));
                    // The list is one shorter after the erase. With five tasks, to is at most 4,
                    // which is then the end of the remaining four and still a valid place to
                    // insert.
                    tasks.insert(tasks.begin() + std::ptrdiff_t(std::min(to, tasks.size())), std::move(task));
                    break;
                }
                case 1: tasks[random() % tasks.size()].fields.status = statuses[random() % 3]; break;
                // The id stays, so the comparison should see a rename, unless the id is 0.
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
                    // This may be the same project, which makes it a move within one list. The
                    // insert position is therefore drawn after the erase, from the size the list
                    // has by then.
                    varnel::Project& other = snapshot.projects[random() % snapshot.projects.size()];
                    const size_t from = random() % tasks.size();
                    varnel::Task task = std::move(tasks[from]);
                    tasks.erase(tasks.begin() + std::ptrdiff_t(from));
                    // Swaps the project part of the path: /r/p0/docs/tasks/0005.md moved to p2
                    // becomes /r/p2/docs/tasks/0005.md. In the other half of the draws the path
                    // stays, so the old trace still finds the task by path although its project
                    // differs.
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
