// tests/varnel/shell/reload_oracle_test.cpp: the store that follows the kernel's reports against
// the plain store. Two applications watch one tree: one takes the signature only after a report and
// reads again only the projects that reported, the other takes it afresh every frame and reads
// everything on every reload. After each of two hundred random outside changes both must hold the
// same signature, snapshot, connections and selection, and a reload must give what a fresh
// discovery, a fresh build of the connections and a fresh Home index give.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/fnv.h"
#include "base/format.h"
#include "base/fs.h"
#include "tests/varnel/store/links_print.h"
#include "tests/varnel/store/store_print.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/overview/dashboard.h"
#include "varnel/shell/program.h"
#include "varnel/shell/reload.h"
#include "varnel/store/connections.h"
#include "varnel/store/discovery.h"
#include "varnel/store/id_index.h"
#include "varnel/store/reload.h"
#include "varnel/store/watch.h"
#include "varnel/views/connection_list.h"
#include "varnel/views/select.h"

namespace {

using store_tree::Tree;

struct Model {
    Tree tree;
    std::mt19937 random;
    int next_id = 1;
    // Every body also names the project's design document and its API notes, so that one
    // file's list holds every task of the project; and most changes rewrite a task in place.
    bool shared = false;
    explicit Model(uint32_t seed, bool shared_files = false) : random(seed), shared(shared_files) {}

    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random); }
    bool chance(int percent) { return int(below(100)) < percent; }

    // The folders a task file may sit in, relative to the tree.
    std::vector<std::string> folders() const {
        std::vector<std::string> out;
        for (const char* base : {"root/p0/docs/tasks", "root/p1/docs/tasks", "root/p2/docs/tasks",
                                 "shared/linked-tasks", "solo/docs/tasks"}) {
            out.push_back(base);
            std::vector<base::File_Info> entries;
            if (base::list_folder(tree.path(base), &entries)) continue;
            for (const auto& e : entries)
                if (e.kind == base::File_Kind::Folder) out.push_back(std::string(base) + "/" + e.name);
        }
        for (int p = 3; p < 6; p++) {
            const std::string extra = base::format("root/p%d/docs/tasks", p);
            if (base::is_folder(tree.path(extra))) out.push_back(extra);
        }
        return out;
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const std::string& folder : folders()) {
            std::vector<base::File_Info> entries;
            if (base::list_folder(tree.path(folder), &entries)) continue;
            for (const auto& e : entries)
                if (e.kind == base::File_Kind::File && e.name.ends_with(".md")) out.push_back(folder + "/" + e.name);
        }
        return out;
    }

    std::string task_text() {
        const char* statuses[] = {"proposed", "ready", "in-progress", "done", "canceled"};
        const int id = 1 + int(below(size_t(next_id)));
        std::string members = base::format(R"("id": %d, "status": "%s", "title": "Task %d")", id, statuses[below(5)], id);
        if (chance(40)) members += base::format(R"(, "blocked_by": [%d])", 1 + int(below(size_t(next_id))));
        if (chance(30)) members += R"(, "running": "2026-01-01T10:00:00Z")";
        std::string body = "Body.\n";
        const std::vector<std::string> all = files();
        if (!all.empty() && chance(60)) {
            // A link from a task folder three levels down to another task of the root, and
            // one to a neighbour in the same folder.
            const std::string& other = all[below(all.size())];
            if (other.starts_with("root/")) body = "See [the other](../../../" + other.substr(5) + ")";
            body += " and [a sibling](./" + other.substr(other.rfind('/') + 1) + ").\n";
        }
        if (shared) body += "Read [the design](../design.md) and `docs/api.md` first.\n";
        return store_tree::task(members, body);
    }

    // One random outside change; its name, for the trace.
    std::string change() {
        const std::vector<std::string> all = files();
        const std::vector<std::string> places = folders();
        const size_t kind = shared && chance(60) ? 11 : below(11);
        const std::string file = all.empty() ? std::string() : all[below(all.size())];
        switch (all.empty() ? 0 : kind) {
            case 11: {
                // As an agent rewrites a task: its status, or its body's links, anew.
                std::string text = tree.read(file);
                const size_t end = text.find("\n---\n");
                if (chance(50) && end != std::string::npos) {
                    tree.file(file, task_text());
                    return "rewrite " + file;
                }
                if (size_t at = text.find("\"status\": \""); at != std::string::npos) text[at + 11] ^= 1;
                tree.file(file, text);
                return "status of " + file;
            }
            case 0: {
                const std::string path = base::format("%s/%04d-new.md", places[below(places.size())].c_str(), next_id++);
                tree.file(path, task_text());
                return "create " + path;
            }
            case 1: tree.remove(file); return "delete " + file;
            case 2: {
                const std::string to = file.substr(0, file.rfind('/')) + base::format("/%04d-renamed.md", next_id++);
                base::rename_path(tree.path(file), tree.path(to));
                return "rename " + file + " to " + to;
            }
            case 3: {
                const std::string to = places[below(places.size())] + base::format("/%04d-moved.md", next_id++);
                base::rename_path(tree.path(file), tree.path(to));
                return "move " + file + " to " + to;
            }
            case 4: {
                base::File_Info before;
                base::lstat_path(tree.path(file), &before);
                std::string text = tree.read(file);
                if (size_t at = text.find("\"status\": \""); at != std::string::npos) text[at + 11] ^= 1;
                tree.file(file, text);
                tree.touch(file, before.mtime_ns - 1'000'000'000);
                return "rewrite with the time set back " + file;
            }
            case 5:
                ::chmod(tree.path(file).c_str(), chance(50) ? 0 : 0644);
                return "chmod " + file;
            case 6: {
                const std::string goal = base::format("root/p%d/docs/tasks/%02d-goal", int(below(3)), int(below(5)));
                tree.file(goal + ".md", task_text());
                tree.file(goal + base::format("/%04d-member.md", next_id++), task_text());
                return "goal folder " + goal;
            }
            case 7: {
                const std::string project = base::format("root/p%d", 3 + int(below(3)));
                tree.file(project + base::format("/docs/tasks/%04d-first.md", next_id++), task_text());
                return "project folder " + project;
            }
            case 8: {
                const std::string project = base::format("root/p%d/docs/tasks", int(below(3)));
                if (base::is_folder(tree.path(project))) {
                    base::make_folders(tree.path(project + "/archive/02-old"));
                    const std::string to = project + (chance(50) ? "/archive/" : "/archive/02-old/") +
                                           file.substr(file.rfind('/') + 1);
                    base::rename_path(tree.path(file), tree.path(to));
                    return "archive " + file + " to " + to;
                }
                return "nothing";
            }
            case 9: {
                const std::string index = base::format("root/p%d/docs/tasks/tasks.json", int(below(3)));
                tree.file(index, chance(50) ? R"({"statuses": ["ready", "in-progress", "done"]})" : "{}");
                return "tasks.json " + index;
            }
            default: {
                tree.file(base::format("shared/linked-tasks/%04d-through.md", next_id++), task_text());
                return "through the linked tasks folder";
            }
        }
    }
};

std::string state_text(const varnel::App_State& app) {
    base::Json_Value v = base::json_object();
    base::json_add(&v, "snapshot", store_print::snapshot(app.store.snapshot));
    base::json_add(&v, "connections", links_print::connections(app.store));
    base::json_add(&v, "selected_project", base::json_int(app.store.selected_project));
    base::json_add(&v, "selected_task", base::json_int(app.store.selected_task));
    return store_print::print(v);
}

// The Home index: each running task's place and file time.
std::string home_text(const varnel::App_State& app) {
    std::string text;
    for (const varnel::Home_Modified& m : app.overview.home.modified)
        text += base::format("%lld:%lld@%lld;", (long long)m.task.project, (long long)m.task.task, (long long)m.mtime_ns);
    return text;
}

// The references themselves, which the printed form names by label.
void expect_same_refs(const varnel::Connections& a, const varnel::Connections& b) {
    ASSERT_EQ(a.tasks.size(), b.tasks.size());
    for (size_t p = 0; p < a.tasks.size(); p++) {
        ASSERT_EQ(a.tasks[p].size(), b.tasks[p].size());
        for (size_t t = 0; t < a.tasks[p].size(); t++) {
            const varnel::Task_Links& x = a.tasks[p][t];
            const varnel::Task_Links& y = b.tasks[p][t];
            EXPECT_EQ(x.blocked_by, y.blocked_by);
            EXPECT_EQ(x.missing, y.missing);
            EXPECT_EQ(x.archived_blocked_by, y.archived_blocked_by);
            EXPECT_EQ(x.unblocks, y.unblocks);
            EXPECT_EQ(x.links, y.links);
            EXPECT_EQ(x.backlinks, y.backlinks);
            EXPECT_EQ(x.archived_links, y.archived_links);
            EXPECT_EQ(x.documents, y.documents);
            EXPECT_EQ(x.files, y.files);
        }
    }
}

// What the kept record holds of each task's text for the next build stands for the snapshot's
// texts, as a build that read every number afresh would hold it.
void expect_numbers_of_snapshot(const varnel::Store_State& store) {
    const varnel::Connections& c = store.connections;
    ASSERT_EQ(c.text_numbers.size(), store.snapshot.projects.size());
    for (size_t p = 0; p < c.text_numbers.size(); p++) {
        std::vector<uint64_t> numbers;
        for (const auto* list : {&store.snapshot.projects[p].tasks, &store.snapshot.projects[p].archived})
            for (const varnel::Task& task : *list) numbers.push_back(task.text_number);
        EXPECT_EQ(c.text_numbers[p], numbers) << store.snapshot.projects[p].path;
    }
}

void start(varnel::App_State& app, const Tree& tree, bool incremental) {
    app.store.incremental = incremental;
    app.store.watch.notify = incremental;
    app.store.discovery_roots = {{tree.path("root"), false}, {tree.path("solo"), true}};
    app.views.moves.skip_next = true;
    app.views.moves.paints = 1;  // as after the first paint: reloads mark what moved
    varnel::reload_projects(app);
    varnel::watch_renew(app.store);
}

// The connections and the Home index put together from every project's parts, as the start
// makes them on its workers, in place of the ones the application holds.
void rebuild_from_parts(varnel::App_State& app) {
    const varnel::Snapshot& snapshot = app.store.snapshot;
    const varnel::Connections_Base base = varnel::connections_base(snapshot.root, snapshot.tasks_folder);
    std::vector<varnel::Connections_Part> parts;
    std::vector<varnel::Home_Part> home;
    for (const varnel::Project& project : snapshot.projects) {
        parts.push_back(varnel::connections_part(base, project));
        home.push_back(varnel::home_index_part(project));
    }
    varnel::connections_destroy(&app.store.connections);
    app.overview.home.connections_build = 0;
    varnel::connections_build(&app.store.connections, snapshot, &parts);
    varnel::home_index_build(&app.overview.home, app, &home);
    ASSERT_EQ(app.store.connections.from_parts, 1u);
}

// What the move detection of the last reload marked; the marks are cleared for the next one.
std::string moves_taken(varnel::App_State& app) {
    std::vector<uint64_t> changed(app.views.moves.changed.begin(), app.views.moves.changed.end());
    std::vector<uint64_t> tinted(app.views.moves.tint_next.begin(), app.views.moves.tint_next.end());
    std::sort(changed.begin(), changed.end());
    std::sort(tinted.begin(), tinted.end());
    std::string text = app.views.scene_pending ? "slide;" : "";
    for (uint64_t key : changed) text += base::format("c%llx;", (unsigned long long)key);
    for (uint64_t key : tinted) text += base::format("t%llx;", (unsigned long long)key);
    app.views.moves.changed.clear();
    app.views.moves.tint_next.clear();
    app.views.scene_pending = false;
    return text;
}

// The frame's watch step as the window's run takes it, the listings on the watch's thread:
// when the check handed them over, the frame after the thread's wake takes their signature.
bool threaded_check(varnel::Store_State& store, int64_t now) {
    if (varnel::watch_check(store, now)) return true;
    varnel::watch_wait(store.watch);
    return varnel::watch_check(store, now);
}

// Runs `steps` random outside changes against both stores, checking after each.
// With `from_parts`, the reported store starts from connections put together from parts;
// with `threaded`, its checks do not wait for their listings.
void run_oracle(Model& m, uint32_t seed, int steps, varnel::App_State& reported, bool from_parts = false,
                bool threaded = false) {
    varnel::App_State plain;
    reported.store.watch.in_frame = !threaded;
    start(reported, m.tree, true);
    start(plain, m.tree, false);
    if (from_parts) rebuild_from_parts(reported);
    ASSERT_FALSE(varnel::watch_root_polled(reported.store.watch, 0));
    int64_t now = 0;
    for (int step = 0; step < steps; step++) {
        const std::string change = m.change();
        SCOPED_TRACE(base::format("seed %u, step %d: %s", seed, step, change.c_str()));
        now += 750'000'000;
        if (threaded ? threaded_check(reported.store, now) : varnel::watch_check(reported.store, now))
            varnel::reload_projects(reported);
        const bool reloaded = varnel::watch_check(plain.store, now);
        if (reloaded) varnel::reload_projects(plain);
        ASSERT_EQ(reported.store.watch_signature, plain.store.watch_signature);
        ASSERT_EQ(state_text(reported), state_text(plain));
        expect_same_refs(reported.store.connections, plain.store.connections);
        ASSERT_EQ(moves_taken(reported), moves_taken(plain));
        if (::testing::Test::HasFailure()) return;
        if (reloaded) {
            // Both kept what still held of their last build; a fresh one starts from nothing.
            varnel::App_State fresh;
            fresh.store.discovery_roots = plain.store.discovery_roots;
            varnel::snapshot_replace(fresh, varnel::discover_roots(fresh.store.discovery_roots, plain.store.tasks_folder));
            ASSERT_EQ(store_print::print(store_print::snapshot(fresh.store.snapshot)),
                      store_print::print(store_print::snapshot(plain.store.snapshot)));
            ASSERT_EQ(store_print::print(links_print::connections(fresh.store)),
                      store_print::print(links_print::connections(reported.store)));
            expect_same_refs(fresh.store.connections, reported.store.connections);
            expect_numbers_of_snapshot(reported.store);
            ASSERT_EQ(home_text(fresh), home_text(reported));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Three projects under a root with a goal, an archive and a tasks folder that is a link,
// and a project of its own.
void mixed_tree(Model& m) {
    for (int p = 0; p < 3; p++) {
        for (int i = 0; i < 4; i++)
            m.tree.file(base::format("root/p%d/docs/tasks/%04d-t.md", p, m.next_id++), m.task_text());
        m.tree.file(base::format("root/p%d/README.md", p), "# Read me\n");
    }
    m.tree.file("root/p0/docs/tasks/01-goal.md", m.task_text());
    m.tree.file(base::format("root/p0/docs/tasks/01-goal/%04d-member.md", m.next_id++), m.task_text());
    m.tree.file(base::format("root/p1/docs/tasks/archive/%04d-old.md", m.next_id++), m.task_text());
    m.tree.file(base::format("shared/linked-tasks/%04d-l.md", m.next_id++), m.task_text());
    m.tree.remove("root/p2/docs/tasks");  // made as a folder above; a link takes its place
    m.tree.link("root/p2/docs/tasks", "../../../shared/linked-tasks");
    m.tree.file(base::format("solo/docs/tasks/%04d-s.md", m.next_id++), m.task_text());
}

// The store as it starts from connections put together from the projects' parts follows
// every change as one that built them itself.
TEST(Oracle, TheReportedStoreEqualsThePlainOneAfterEveryOutsideChange) {
    const uint32_t seed = 20261215;
    Model m(seed);
    mixed_tree(m);
    varnel::App_State reported;
    run_oracle(m, seed, 200, reported, true);
    // Most steps were followed by the reports alone: no fresh listing for a change.
    EXPECT_LT(reported.store.watch.fresh, 20u);
}

// The same with the listings on the watch's thread, taken a frame later, as the window runs.
TEST(Oracle, TheReportedStoreFollowsAsWellWithItsListingsOnTheWatchsThread) {
    const uint32_t seed = 20261220;
    Model m(seed);
    mixed_tree(m);
    varnel::App_State reported;
    run_oracle(m, seed, 120, reported, false, true);
    EXPECT_GT(reported.store.watch.signatures, 60u);
}

// The start reads the projects on its workers, each making its project's parts of the
// connections and the Home index as it goes: what it installs equals a sequential discovery
// with a fresh build, over several trees of the oracle. One tree holds a project large enough
// that its worker parses the bodies on a few threads. The window's start, whose discovery runs
// on a thread of its own beside the window's making, installs the same.
TEST(Oracle, TheStartOnTheWorkersEqualsTheSequentialOne) {
    for (uint32_t seed : {20261217u, 20261218u, 20261219u}) {
        SCOPED_TRACE(base::format("seed %u", seed));
        Model m(seed, seed % 2 == 0);
        mixed_tree(m);
        if (seed == 20261217u)
            for (int i = 0; i < 700; i++) m.tree.file(base::format("root/big/docs/tasks/%04d-t.md", m.next_id++), m.task_text());
        for (int i = 0; i < 40; i++) m.change();
        const std::vector<varnel::Discovery_Root> roots = {{m.tree.path("root"), false}, {m.tree.path("solo"), true}};
        varnel::App_State workers, sequential, started;
        for (varnel::App_State* app : {&workers, &sequential, &started}) {
            app->store.discovery_roots = roots;
            app->settings.restored_project = "p1";
        }
        varnel::snapshot_discover(workers);
        EXPECT_EQ(workers.store.connections.from_parts, 1u) << "the parts were not used";
        varnel::snapshot_replace(sequential, varnel::discover_roots(roots, "", &sequential.store.task_reuse, false));
        for (varnel::App_State* app : {&workers, &sequential}) {
            app->store.selected_project = varnel::project_to_select(app->store.snapshot, app->settings.restored_project);
            app->store.selected_task = varnel::project_task_restore(*app, app->store.selected_project);
        }
        // The window's start: the discovery on a thread of its own beside other work, returned
        // once it is done with the thread handed over still to be joined.
        bool beside_ran = false;
        std::thread ending;
        varnel::start_discovery(started, [&] { beside_ran = true; }, &ending);
        EXPECT_TRUE(beside_ran);
        ASSERT_TRUE(ending.joinable());
        ending.join();
        EXPECT_EQ(started.store.connections.from_parts, 1u);
        for (const varnel::App_State* app : {&workers, &started}) {
            EXPECT_EQ(state_text(*app), state_text(sequential));
            expect_same_refs(app->store.connections, sequential.store.connections);
            EXPECT_EQ(home_text(*app), home_text(sequential));
        }
        EXPECT_FALSE(home_text(workers).empty());
    }
}

// Projects whose every task names one design document, rewritten in place by the agents: the
// builds after a change patch the projects, and every one equals a fresh build.
TEST(Oracle, ProjectsWhoseTasksAllNameOneFileArePatchedAsAFreshBuildWouldBe) {
    const uint32_t seed = 20261216;
    Model m(seed, true);
    for (int p = 0; p < 3; p++) {
        m.tree.file(base::format("root/p%d/docs/design.md", p), "# Design\n");
        m.tree.file(base::format("root/p%d/docs/api.md", p), "# API\n");
        for (int i = 0; i < (p == 0 ? 30 : 4); i++)
            m.tree.file(base::format("root/p%d/docs/tasks/%04d-t.md", p, m.next_id++), m.task_text());
    }
    m.tree.file("root/p0/docs/tasks/01-goal.md", m.task_text());
    m.tree.file(base::format("root/p0/docs/tasks/01-goal/%04d-member.md", m.next_id++), m.task_text());
    m.tree.file(base::format("root/p1/docs/tasks/archive/%04d-old.md", m.next_id++), m.task_text());
    m.tree.file(base::format("solo/docs/tasks/%04d-s.md", m.next_id++), m.task_text());

    varnel::App_State reported;
    run_oracle(m, seed, 150, reported);
    EXPECT_GT(reported.store.connections.patched, 40u);
}


// One large project as agents change it, each kind of change in turn: a status toggled in
// place, a title rewritten through a new file renamed over the old one, a task added, one
// deleted, a blocker edited and a link put in a body. Every body names the project's design
// document and its API notes, so that their lists hold every task, and a fifth of the tasks
// block on the task before them. After each change the kept connections equal a fresh build,
// and the relation rows the readers keep for a few tasks equal rows collected afresh.
TEST(Oracle, OneLargeProjectFollowsEveryKindOfChangeAsAFreshBuildWould) {
    Tree tree;
    constexpr int tasks = 300;
    const auto task_file = [](int id) { return base::format("root/big/docs/tasks/%04d-task.md", id); };
    const auto text = [&](int id, std::string_view status, std::string_view title, std::string_view blocked,
                          std::string_view extra) {
        std::string body = base::format("Read [the design](../design.md), `docs/api.md` and [task %d](%04d-task.md).\n",
                                        id > 1 ? id - 1 : 2, id > 1 ? id - 1 : 2);
        body += extra;
        return store_tree::task(base::format(R"("id": %d, "status": "%.*s", "title": "%.*s", "order": %d%s)", id,
                                             int(status.size()), status.data(), int(title.size()), title.data(),
                                             (id * 7) % 13, std::string(blocked).c_str()),
                                body);
    };
    const char* statuses[] = {"proposed", "ready", "in-progress", "done", "canceled", "ready"};
    for (int id = 1; id <= tasks; id++)
        tree.file(task_file(id), text(id, statuses[id % 6], base::format("Task %d", id),
                                      id % 5 == 0 ? base::format(R"(, "blocked_by": [%d])", id - 1) : "", ""));
    tree.file("root/big/docs/design.md", "# Design\n");
    tree.file("root/big/docs/api.md", "# API\n");

    varnel::App_State reported, plain;
    start(reported, tree, true);
    start(plain, tree, false);
    int next_id = tasks + 1;
    std::mt19937 random(20261217);
    const auto live = [&] {
        int id = 0;
        while (id == 0 || !base::is_regular_file(tree.path(task_file(id)))) id = 1 + int(random() % unsigned(next_id - 1));
        return id;
    };
    // The rows of the selected task, of one that every change's neighbour links to and of one
    // that shares nothing, as the readers ask for them.
    const auto rows_check = [&](varnel::App_State& app) {
        const varnel::Project* project = varnel::selected_project_of(app.store);
        ASSERT_NE(project, nullptr);
        for (const size_t t : {size_t(app.store.selected_task), size_t(0), project->tasks.size() / 2}) {
            if (t >= project->tasks.size()) continue;
            const varnel::Task_Ref self{app.store.selected_project, int64_t(t)};
            const varnel::Task_Links* links = varnel::connections_links(app.store.connections, app.store.snapshot,
                                                                         self.project, self.task);
            ASSERT_NE(links, nullptr);
            const std::string& path = project->tasks[t].path;
            const auto print = [](const std::vector<varnel::Connection_Item>& items) {
                std::string out;
                for (const auto& i : items)
                    out += base::format("%s|%s|%s|%s|%s|%d|%lld:%lld%s\n", i.group.c_str(), i.label.c_str(), i.number.c_str(),
                                        i.title.c_str(), i.note.c_str(), int(i.tone), (long long)i.target.task.project,
                                        (long long)i.target.task.task, i.target.archived ? "a" : "");
                return out;
            };
            varnel::Connection_Rows& kept = varnel::connection_rows(app, self, *links, path);
            const std::string fresh = print(varnel::connection_items(app, self, *links));
            const std::vector<varnel::Connection_Item> items = varnel::connection_rows_items(app, kept);
            ASSERT_EQ(print(items), fresh) << path;
            ASSERT_EQ(varnel::connection_rows_size(kept), items.size());
            for (size_t i = 0; i < items.size(); i++) {
                const auto& item = items[i];
                ASSERT_EQ(varnel::connection_row_key(kept, i),
                          base::format("%s-%llx", item.group.c_str(), (unsigned long long)base::fnv1a(item.label)));
                ASSERT_EQ(varnel::connection_row_opens(kept, i), i == 0 || item.group != items[i - 1].group);
            }
        }
    };
    // The ids the connections hold for the List are the snapshot's own, sorted afresh; a
    // fresh build holds them for every project.
    int ids_kept = 0;
    const auto ids_check = [&](const varnel::App_State& app, bool fresh) {
        for (size_t p = 0; p < app.store.snapshot.projects.size(); p++) {
            const varnel::Task_Ids* ids =
                varnel::connections_task_ids(app.store.connections, app.store.snapshot_generation, int64_t(p));
            if (fresh) {
                ASSERT_NE(ids, nullptr) << "project " << p;
            }
            if (!ids) continue;
            if (!fresh) ids_kept++;
            const varnel::Task_Ids made = varnel::task_ids_make(app.store.snapshot.projects[p]);
            ASSERT_EQ(ids->live, made.live) << "project " << p;
            ASSERT_EQ(ids->archived, made.archived) << "project " << p;
        }
        EXPECT_EQ(varnel::connections_task_ids(app.store.connections, app.store.snapshot_generation + 1, 0), nullptr)
            << "another snapshot's";
    };
    rows_check(reported);
    ids_check(reported, true);
    int64_t now = 0;
    for (int step = 0; step < 36; step++) {
        std::string change;
        int id = live();
        // Every other status change is the selected task's own, whose kept rows then follow
        // a rewrite of their task.
        if (const varnel::Task* selected = varnel::selected_task_of(reported.store); selected && step % 12 == 6)
            id = int(selected->fields.id);
        const std::string file = task_file(id);
        switch (step % 6) {
            case 0:
                tree.file(file, text(id, step % 12 == 0 ? "done" : "proposed", base::format("Task %d", id), "", ""));
                change = "status of " + file;
                break;
            case 1: {
                tree.file(file + ".tmp", text(id, statuses[id % 6], base::format("Rewritten title %d", step), "", ""));
                base::rename_path(tree.path(file + ".tmp"), tree.path(file));
                change = "title of " + file + " by rename";
                break;
            }
            case 2:
                tree.file(task_file(next_id), text(next_id, "ready", "New task", "", ""));
                change = "new " + task_file(next_id++);
                break;
            case 3:
                tree.remove(file);
                change = "delete " + file;
                break;
            case 4:
                tree.file(file, text(id, statuses[id % 6], base::format("Task %d", id),
                                     base::format(R"(, "blocked_by": [%d, 9999])", live()), ""));
                change = "blockers of " + file;
                break;
            default:
                tree.file(file, text(id, statuses[id % 6], base::format("Task %d", id), "",
                                     base::format("Also [this one](%04d-task.md).\n", live())));
                change = "link in " + file;
                break;
        }
        SCOPED_TRACE(base::format("step %d: %s", step, change.c_str()));
        now += 750'000'000;
        ASSERT_TRUE(varnel::watch_check(reported.store, now));
        varnel::reload_projects(reported);
        ASSERT_TRUE(varnel::watch_check(plain.store, now));
        varnel::reload_projects(plain);
        ASSERT_EQ(state_text(reported), state_text(plain));
        ASSERT_EQ(moves_taken(reported), moves_taken(plain));
        varnel::App_State fresh;
        fresh.store.discovery_roots = plain.store.discovery_roots;
        varnel::snapshot_replace(fresh, varnel::discover_roots(fresh.store.discovery_roots, plain.store.tasks_folder));
        ASSERT_EQ(store_print::print(links_print::connections(fresh.store)),
                  store_print::print(links_print::connections(reported.store)));
        expect_same_refs(fresh.store.connections, reported.store.connections);
        expect_numbers_of_snapshot(reported.store);
        rows_check(reported);
        ids_check(fresh, true);
        ids_check(reported, false);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(ids_kept, 0) << "a change that resolved the project's blockers whole kept its ids";
    EXPECT_GT(reported.store.connections.patched, 12u) << "the in-place changes were patched";
    EXPECT_GT(reported.views.connection_rows.patched, 20u) << "and so were the rows";
}

}  // namespace
