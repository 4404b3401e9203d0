// tests/varnel/store/watch_test.cpp: the folder watch signature: the same value as the signature
// made from full folder listings, and which changes on disk change it and which do not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/fnv.h"
#include "base/folder_notify.h"
#include "base/fs.h"
#include "base/path.h"
#include "base/utf8.h"
#include "tests/varnel/store/store_print.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/reload.h"
#include "varnel/store/store_state.h"
#include "varnel/store/task_write.h"
#include "varnel/store/watch.h"

namespace {

using store_tree::Tree;
using store_tree::task;

// The store's parts of an application, which these tests drive alone.
struct Store_App {
    varnel::Store_State store;
    varnel::Store_Queues queued;
};

// The start's store part: the watches and the signature taken before the folders are read,
// nothing left pending, then the discovery.
void start(Store_App& app) {
    varnel::watch_renew(app.store);
    varnel::watch_changes_take(app.store);
    varnel::snapshot_discover(app.store);
}

// The store's step of a reload.
void reload(Store_App& app) { varnel::reload_store(app.store, app.queued.writes, varnel::Reload_Trace::None); }

// The signature built from base::list_folder, step by step as the watch is defined; the
// watch itself reads folders another way, so the two must agree on every tree.
uint64_t reference_mix(uint64_t s, const base::File_Info& e) {
    s ^= uint64_t(e.size) ^ uint64_t(e.mtime_ns);
    for (size_t i = 0; i < e.full_path.size();) {
        base::Decoded d = base::utf8_decode(e.full_path, i);
        s ^= uint64_t(d.code);
        s *= base::fnv_prime;
        i += size_t(d.width);
    }
    return s;
}

bool is_md(const std::string& name) { return name.size() >= 3 && name.ends_with(".md"); }

uint64_t reference_project(uint64_t s, const std::string& path, const std::string& tasks_folder) {
    std::vector<base::File_Info> entries;
    if (base::list_folder(base::path_join(path, tasks_folder), &entries)) return s;
    for (const auto& e : entries) {
        if (e.kind == base::File_Kind::Folder) {
            if (e.name == "archive" || e.name.empty() || e.name[0] < '0' || e.name[0] > '9') continue;
            s = reference_mix(s, e);
            std::vector<base::File_Info> inner;
            if (base::list_folder(e.full_path, &inner)) continue;
            for (const auto& f : inner)
                if (f.kind == base::File_Kind::File && is_md(f.name)) s = reference_mix(s, f);
        } else if (e.kind == base::File_Kind::File && (e.name == "tasks.json" || is_md(e.name))) {
            s = reference_mix(s, e);
        }
    }
    return s;
}

uint64_t reference_roots(const std::vector<varnel::Discovery_Root>& roots, const std::string& tasks_folder) {
    uint64_t s = base::fnv_basis;
    for (const auto& root : roots) {
        s = reference_project(s, root.path, tasks_folder);
        if (root.project) continue;
        std::vector<base::File_Info> entries;
        if (base::list_folder(root.path, &entries)) continue;
        for (const auto& e : entries)
            if (e.kind == base::File_Kind::Folder && (e.name.empty() || e.name[0] != '.'))
                s = reference_project(s, e.full_path, tasks_folder);
    }
    return s;
}

// A folder root "r" with three projects, and a project root "solo" reached through a link.
void make_projects(Tree& t) {
    t.file("r/a/docs/tasks/0001-first.md", task(R"("status": "ready")"));
    t.file("r/a/docs/tasks/tasks.json", R"({"statuses": ["ready", "done"]})");
    t.file("r/a/docs/tasks/01-goal.md", task(""));
    t.file("r/a/docs/tasks/01-goal/0002-member.md", task(""));
    t.file("r/a/docs/tasks/01-goal/deep/0009-deep.md", task(""));
    t.file("r/a/docs/tasks/archive/0003-old.md", task(""));
    t.file("r/a/docs/tasks/archive/02-old/0004-older.md", task(""));
    t.file("r/a/docs/tasks/notes/0005-note.md", task(""));
    t.file("r/a/docs/tasks/readme.txt", "x");
    t.file("r/a/README.md", "x");
    t.file("r/b/docs/tasks/0006-b.md", task(""));
    t.file("r/b/docs/tasks/\xC3\xA9t\xC3\xA9-\xFF.md", task(""));  // UTF-8 and an invalid byte
    t.fifo("r/b/docs/tasks/0007-fifo.md");
    t.link("r/b/docs/tasks/0008-link.md", "0006-b.md");
    t.folder("r/c");
    t.folder("r/.hidden/docs/tasks");
    t.file("r/.hidden/docs/tasks/0010-hidden.md", task(""));
    t.file("solo/docs/tasks/0011-solo.md", task(""));
    t.link("solo-link", "solo");
    t.file("shared/e-tasks/0021-e.md", task(""));
    t.link("r/e/docs/tasks", "../../../shared/e-tasks");  // a tasks folder elsewhere, through a link
}

std::vector<varnel::Discovery_Root> roots_of(const Tree& t) {
    return {{t.path("r"), false}, {t.path("solo-link"), true}};
}

TEST(Watch, AgreesWithFullListings) {
    Tree tree;
    make_projects(tree);
    const auto roots = roots_of(tree);
    EXPECT_EQ(varnel::watch_roots_signature(roots, ""), reference_roots(roots, "docs/tasks"));
    EXPECT_EQ(varnel::watch_roots_signature(roots, "tasks"), reference_roots(roots, "tasks"));
    EXPECT_NE(varnel::watch_roots_signature(roots, ""), varnel::watch_roots_signature(roots, "tasks"));
}

// Enough projects that the scan is spread over several threads; the value must not depend
// on how the work was split.
TEST(Watch, ManyProjectsAgreeWithFullListings) {
    Tree tree;
    make_projects(tree);
    for (int p = 0; p < 70; p++)
        for (int i = 0; i < 3; i++)
            tree.file("many/p" + std::to_string(p) + "/docs/tasks/000" + std::to_string(i) + "-t.md", task(""));
    tree.file("many/p7/docs/tasks/01-goal/0001-member.md", task(""));
    std::vector<varnel::Discovery_Root> roots = roots_of(tree);
    roots.push_back({tree.path("many"), false});
    const uint64_t expected = reference_roots(roots, "docs/tasks");
    for (int run = 0; run < 3; run++) EXPECT_EQ(varnel::watch_roots_signature(roots, ""), expected);
}

// A tasks folder whose entries take the kernel several reads to hand over, with a goal folder
// among them; every entry is still seen once.
TEST(Watch, AFolderOfManyEntriesAgreesWithFullListings) {
    Tree tree;
    const std::string tasks = "big/docs/tasks/";
    for (int i = 0; i < 700; i++)
        tree.file(tasks + std::to_string(1000 + i) + "-a-task-file-with-a-long-name-to-fill-the-reads.md", "x");
    tree.file(tasks + "50-goal/0001-member.md", "x");
    const std::vector<varnel::Discovery_Root> roots = {{tree.path("big"), true}};
    EXPECT_EQ(varnel::watch_roots_signature(roots, ""), reference_roots(roots, "docs/tasks"));
}

TEST(Watch, NoRootsGiveTheStartValue) {
    EXPECT_EQ(varnel::watch_roots_signature({}, ""), 0xcbf29ce484222325ull);
}

TEST(Watch, VanishedRootLeavesTheOthers) {
    Tree tree;
    make_projects(tree);
    const varnel::Discovery_Root solo = {tree.path("solo"), true};
    const uint64_t alone = varnel::watch_roots_signature({solo}, "");
    EXPECT_NE(alone, base::fnv_basis);
    EXPECT_EQ(varnel::watch_roots_signature({{tree.path("gone"), false}, solo}, ""), alone);
    EXPECT_EQ(varnel::watch_roots_signature({{tree.path("gone"), true}, solo}, ""), alone);
}

struct Change_Case {
    const char* name;
    std::function<void(Tree&)> change;
    bool changes;
};

int64_t mtime_of(const Tree& t, const char* relative) {
    base::File_Info info;
    base::lstat_path(t.path(relative), &info);
    return info.mtime_ns;
}

// Changes on disk and whether each changes the signature.
std::vector<Change_Case> change_cases() {
    const std::string tasks = "r/a/docs/tasks/";
    return {
        {"a task file with new content",
         [tasks](Tree& t) { t.file(tasks + "0001-first.md", task(R"("status": "in-progress")")); }, true},
        {"a task file touched", [tasks](Tree& t) { t.touch(tasks + "0001-first.md", 1'000'000'123); }, true},
        {"a task file rewritten with the same size and time",
         [tasks](Tree& t) {
             const int64_t before = mtime_of(t, "r/a/docs/tasks/0001-first.md");
             t.file(tasks + "0001-first.md", task(R"("status": "xxxxx")"));
             t.touch(tasks + "0001-first.md", before);
         },
         false},
        {"a task file added", [tasks](Tree& t) { t.file(tasks + "0012-new.md", task("")); }, true},
        {"a task file removed", [tasks](Tree& t) { t.remove(tasks + "0001-first.md"); }, true},
        {"a task file renamed",
         [tasks](Tree& t) { base::rename_path(t.path(tasks + "0001-first.md"), t.path(tasks + "0001-renamed.md")); }, true},
        {"tasks.json changed", [tasks](Tree& t) { t.file(tasks + "tasks.json", "{}"); }, true},
        {"a goal member changed", [tasks](Tree& t) { t.file(tasks + "01-goal/0002-member.md", "changed"); }, true},
        {"a goal member added", [tasks](Tree& t) { t.file(tasks + "01-goal/0013-member.md", task("")); }, true},
        {"a goal folder added", [tasks](Tree& t) { t.folder(tasks + "02-new"); }, true},
        {"a task file in another project", [tasks](Tree& t) { t.file("r/b/docs/tasks/0014.md", task("")); }, true},
        {"a task file of the project root", [tasks](Tree& t) { t.file("solo/docs/tasks/0011-solo.md", "new"); }, true},
        {"the archive changed",
         [tasks](Tree& t) {
             t.file(tasks + "archive/0003-old.md", "changed");
             t.file(tasks + "archive/0015-new.md", task(""));
             t.file(tasks + "archive/02-old/0016-new.md", task(""));
         },
         false},
        {"a folder that does not begin with a digit", [tasks](Tree& t) { t.file(tasks + "notes/0017.md", task("")); }, false},
        {"deeper inside a goal folder", [tasks](Tree& t) { t.file(tasks + "01-goal/deep/0018.md", task("")); }, false},
        {"a file with another ending", [tasks](Tree& t) { t.file(tasks + "readme.txt", "changed"); t.file(tasks + "x.json", "{}"); }, false},
        {"a link named like a task", [tasks](Tree& t) { t.link(tasks + "0019-link.md", "0001-first.md"); }, false},
        {"outside the tasks folder", [tasks](Tree& t) { t.file("r/a/README.md", "changed"); t.file("r/a/docs/0020.md", "x"); }, false},
        {"a hidden project", [tasks](Tree& t) { t.file("r/.hidden/docs/tasks/0010-hidden.md", "changed"); }, false},
        {"a new sub-folder without a tasks folder", [tasks](Tree& t) { t.folder("r/d/src"); }, false},
        {"a new project with tasks", [tasks](Tree& t) { t.file("r/f/docs/tasks/0022-f.md", task("")); }, true},
        {"a tasks folder made in a project without one", [tasks](Tree& t) { t.file("r/c/docs/tasks/0023-c.md", task("")); }, true},
        {"a goal folder filled as it is made", [tasks](Tree& t) { t.file(tasks + "03-new/0024-member.md", task("")); }, true},
        {"a task written through a linked tasks folder", [tasks](Tree& t) { t.file("shared/e-tasks/0021-e.md", "new"); }, true},
        {"a linked tasks folder pointed elsewhere",
         [tasks](Tree& t) {
             t.file("shared/other/0025-o.md", task(""));
             t.remove("r/e/docs/tasks");
             t.link("r/e/docs/tasks", "../../../shared/other");
         },
         true},
        {"a linked tasks folder pointed at a copy of its files, of the same names, sizes and times",
         [tasks](Tree& t) {
             t.file("shared/copy/0021-e.md", task(""));
             t.touch("shared/copy/0021-e.md", mtime_of(t, "shared/e-tasks/0021-e.md"));
             t.remove("r/e/docs/tasks");
             t.link("r/e/docs/tasks", "../../../shared/copy");
         },
         true},
        {"a project folder renamed", [tasks](Tree& t) { base::rename_path(t.path("r/b"), t.path("r/b2")); }, true},
        {"a project folder removed", [tasks](Tree& t) { t.remove("r/b"); }, true},
        {"a task file made unreadable", [tasks](Tree& t) { ::chmod(t.path(tasks + "0001-first.md").c_str(), 0); }, false},
    };
}

TEST(Watch, WhatChangesIt) {
    for (const auto& c : change_cases()) {
        SCOPED_TRACE(c.name);
        Tree tree;
        make_projects(tree);
        const auto roots = roots_of(tree);
        const uint64_t before = varnel::watch_roots_signature(roots, "");
        EXPECT_EQ(varnel::watch_roots_signature(roots, ""), before);  // an unchanged tree
        c.change(tree);
        const uint64_t after = varnel::watch_roots_signature(roots, "");
        EXPECT_EQ(after != before, c.changes);
        EXPECT_EQ(after, reference_roots(roots, "docs/tasks"));
    }
}

// ---- The watch between frames: the kernel's reports, the fallbacks and the safety net ----

// An application over the test tree, its signature taken as start-up leaves it.
struct Watched_App {
    Tree tree;
    Store_App app;
    explicit Watched_App(const std::function<void(varnel::Folder_Watch&)>& setup = {}) {
        make_projects(tree);
        app.store.discovery_roots = roots_of(tree);
        if (setup) setup(app.store.watch);
        varnel::watch_renew(app.store);
    }
    bool fresh_signature() const { return app.store.watch_signature == varnel::watch_roots_signature(app.store); }
};

constexpr int64_t ms = 1'000'000;

TEST(WatchReports, EveryChangeIsReportedAndGivesTheFreshSignature) {
    for (const auto& c : change_cases()) {
        SCOPED_TRACE(c.name);
        Watched_App w;
        ASSERT_GE(varnel::watch_notify_fd(w.app.store.watch), 0);
        EXPECT_FALSE(varnel::watch_root_polled(w.app.store.watch, 0));
        EXPECT_FALSE(varnel::watch_check(w.app.store, 0));
        const uint64_t before = w.app.store.watch_signature;
        const uint64_t taken = w.app.store.watch.signatures;
        c.change(w.tree);
        EXPECT_EQ(varnel::watch_check(w.app.store, 750 * ms), c.changes);
        EXPECT_TRUE(w.fresh_signature());
        EXPECT_EQ(w.app.store.watch_signature != before, c.changes);
        // Taken once, on the report; a folder nothing reads is not watched at all.
        if (c.changes) {
            EXPECT_EQ(w.app.store.watch.signatures, taken + 1);
        }
        EXPECT_LE(w.app.store.watch.signatures, taken + 1);
        EXPECT_EQ(w.app.store.watch.fresh, 0u);              // no fresh listing was needed
        // A second change after the first is reported as well: the watches followed.
        w.tree.file("r/a/docs/tasks/0030-later.md", task(""));
        w.tree.file("solo/docs/tasks/0031-later.md", task(""));
        EXPECT_TRUE(varnel::watch_check(w.app.store, 1500 * ms));
        EXPECT_TRUE(w.fresh_signature());
    }
}

// How often the safety net looks at everything again: rarely, a few files at each check,
// where the kernel's reports can be trusted; every 10 s where they cannot.
TEST(WatchNet, TheNetIsRareOnlyWhereTheReportsCanBeTrusted) {
    struct Case {
        const char* name;
        std::function<void(varnel::Folder_Watch&)> setup;
        bool trusted;
    };
    const Case cases[] = {
        {"a tree on a local file system", {}, true},
        {"no watch left", [](varnel::Folder_Watch& w) { w.watch_limit = 3; }, false},
        {"no reports from the kernel", [](varnel::Folder_Watch& w) { w.notify = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched_App w(c.setup);
        const uint64_t fresh = w.app.store.watch.fresh;
        for (int64_t t = 0; t <= 35'000 * ms; t += 750 * ms) EXPECT_FALSE(varnel::watch_check(w.app.store, t));
        const varnel::Watch_Trust trust = varnel::watch_trust(w.app.store.watch);
        EXPECT_EQ(varnel::watch_net_interval_ns(trust),
                  c.trusted ? varnel::watch_trusted_interval_ns : varnel::watch_fresh_interval_ns);
        // Untrusted: fresh signatures at 10.5, 21 and 31.5 s. Trusted: none, and the net has
        // asked for a few files only.
        EXPECT_EQ(w.app.store.watch.fresh, fresh + (c.trusted ? 0 : 3));
        if (c.trusted) {
            EXPECT_LT(w.app.store.watch.net_files, 10u);
        }
        w.tree.file("r/b/docs/tasks/0006-b.md", "changed");
        EXPECT_TRUE(varnel::watch_check(w.app.store, 36'000 * ms));
        EXPECT_TRUE(w.fresh_signature());
    }
    // The file systems the reports are trusted on: local disks and memory, not the kernel's
    // own views nor a missing path.
    struct File_System {
        const char* path;
        bool reports;
    };
    for (const File_System& f : {File_System{"/proc", false}, File_System{"/sys", false}, File_System{"/no/such/path", false}}) {
        SCOPED_TRACE(f.path);
        EXPECT_EQ(base::folder_reports_changes(f.path), f.reports);
    }
    Tree local;
    local.folder("here");
    EXPECT_TRUE(base::folder_reports_changes(local.path("here")));
}

// A change the kernel does not report: a byte written through a shared memory mapping, which
// moves the file's time stamp (on most file systems) but sends no report while the mapping
// stays; letting it go closes the file, which is reported.
struct Unreported_Write {
    void* map = nullptr;
    size_t size = 0;
    std::string skip;  // why the file system cannot show it; empty when it was written
    Unreported_Write(const std::string& path, char byte) {
        std::string text;
        base::File_Info before, after;
        if (base::read_entire_file(path, &text) || text.size() < 2 || base::lstat_path(path, &before)) {
            skip = "the file cannot be read";
            return;
        }
        const int fd = ::open(path.c_str(), O_RDWR);
        void* m = fd >= 0 ? ::mmap(nullptr, text.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (fd >= 0) ::close(fd);
        if (m == MAP_FAILED) {
            skip = "the file cannot be mapped";
            return;
        }
        map = m;
        size = text.size();
        ::usleep(20'000);  // a later time stamp than the read's
        static_cast<char*>(map)[size - 2] = byte;
        ::msync(map, size, MS_SYNC);
        base::lstat_path(path, &after);
        if (after.mtime_ns == before.mtime_ns) skip = "this file system does not stamp a write through a mapping";
    }
    ~Unreported_Write() {
        if (map) ::munmap(map, size);
    }
};

// The spread net looks at every file once in its interval, a few at each check; a change the
// kernel does not report is found by it, everything is then read again, and the net goes back
// to every 10 s.
TEST(WatchNet, TheSpreadNetFindsWhatTheKernelDidNotReport) {
    Watched_App w;
    ASSERT_EQ(varnel::watch_net_interval_ns(varnel::watch_trust(w.app.store.watch)), varnel::watch_trusted_interval_ns);
    varnel::watch_changes_take(w.app.store);
    EXPECT_FALSE(varnel::watch_check(w.app.store, 1000 * ms));
    const Unreported_Write write(w.tree.path("r/b/docs/tasks/0006-b.md"), 'X');
    if (!write.skip.empty()) GTEST_SKIP() << write.skip;
    if (varnel::watch_check(w.app.store, 1750 * ms)) GTEST_SKIP() << "this kernel reports a write through a mapping";
    uint64_t most = 0, before = w.app.store.watch.net_files;
    bool found = false;
    for (int64_t t = 2500 * ms; t <= varnel::watch_trusted_interval_ns + 2000 * ms && !found; t += 750 * ms) {
        found = varnel::watch_check(w.app.store, t);
        most = std::max(most, w.app.store.watch.net_files - before);
        before = w.app.store.watch.net_files;
    }
    ASSERT_TRUE(found) << "the net never found the mapped write";
    EXPECT_LE(most, 3u);
    EXPECT_TRUE(w.fresh_signature());
    EXPECT_TRUE(varnel::watch_changes_take(w.app.store).all);
    const varnel::Watch_Trust trust = varnel::watch_trust(w.app.store.watch);
    EXPECT_TRUE(trust.missed);
    EXPECT_EQ(varnel::watch_net_interval_ns(trust), varnel::watch_fresh_interval_ns);
}

// A reload after reports that name files asks the disk only for those: a file of the same
// folder changed without a report keeps the text read before. A report beyond named files
// (a goal folder made) has every file of the project asked for again.
// The start's listings go on beside its reads. Held until the reads are done and a task file
// then rewritten, they take the new file into the signature: the report must still bring the
// change in. Without a change, the start leaves the signature a fresh listing gives.
TEST(WatchStart, AFileRewrittenAfterItsReadIsReadAgainThoughTheListingsSawIt) {
    for (const bool rewrite : {true, false}) {
        SCOPED_TRACE(rewrite ? "rewritten after its read" : "unchanged");
        Tree tree;
        make_projects(tree);
        Store_App app;
        app.store.discovery_roots = roots_of(tree);
        std::mutex lock;
        std::condition_variable turned;
        bool read = false;
        app.store.watch.listing_hook = [&] {
            std::unique_lock<std::mutex> hold(lock);
            turned.wait_for(hold, std::chrono::seconds(30), [&] { return read; });
        };
        varnel::watch_start(app.store, [&] {
            varnel::snapshot_discover(app.store);
            if (rewrite) tree.file("r/a/docs/tasks/0001-first.md", task(R"("status": "in-progress")"));
            const std::lock_guard<std::mutex> hold(lock);
            read = true;
            turned.notify_all();
        });
        app.store.watch.listing_hook = nullptr;
        EXPECT_EQ(app.store.watch_signature == varnel::watch_roots_signature(app.store), !rewrite);
        EXPECT_EQ(varnel::watch_check(app.store, 750 * ms), rewrite);
        if (!rewrite) continue;
        reload(app);
        const varnel::Task* first = nullptr;
        for (const varnel::Project& p : app.store.snapshot.projects)
            for (const varnel::Task& t : p.tasks)
                if (varnel::task_name(t) == "0001-first.md" && p.path.ends_with("/a")) first = &t;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->fields.status, "in-progress");
        EXPECT_TRUE(app.store.watch_signature == varnel::watch_roots_signature(app.store));
    }
}

// Each project folder is watched by the worker that reads it, before its read. Writes made on
// the workers right after a project's read, one kind a project (one project left alone), must
// each be reported: the next checks bring them in, and the store then equals a discovery in
// turn, with the signature of fresh listings and no change taken for a missed one.
TEST(WatchStart, WritesRightAfterEachProjectsReadAreReportedAndReadAgain) {
    Tree tree;
    for (int p = 0; p < 6; p++)
        for (int i = 1; i <= 3; i++)
            tree.file("r/p" + std::to_string(p) + "/docs/tasks/000" + std::to_string(i) + "-t.md",
                      task(R"("id": )" + std::to_string(i)));
    tree.file("r/p3/docs/tasks/01-goal.md", task(R"("id": 9)"));
    const struct {
        const char* project;
        std::function<void()> write;
    } writes[] = {
        {"p0", [&] { tree.file("r/p0/docs/tasks/0001-t.md", task(R"("id": 1, "status": "done")")); }},
        {"p1", [&] { tree.file("r/p1/docs/tasks/0009-new.md", task(R"("id": 9)")); }},
        {"p2", [&] { base::remove_file(tree.path("r/p2/docs/tasks/0002-t.md")); }},
        {"p3", [&] { tree.file("r/p3/docs/tasks/01-goal/0007-member.md", task(R"("id": 7)")); }},
        {"p4", [&] { tree.file("r/p4/docs/tasks/tasks.json", R"({"statuses": ["done", "ready"]})"); }},
    };
    Store_App app;
    app.store.discovery_roots = {{tree.path("r"), false}};
    varnel::watch_start(app.store, [&] {
        varnel::snapshot_discover(app.store, {}, [&](size_t, const varnel::Project& project) {
            for (const auto& w : writes)
                if (project.name == w.project) w.write();
        });
    });
    EXPECT_NE(app.store.watch_signature, varnel::watch_roots_signature(app.store));
    ASSERT_TRUE(varnel::watch_check(app.store, 750 * ms));
    reload(app);
    for (int64_t t = 1500 * ms; varnel::watch_check(app.store, t) && t < 20 * 750 * ms; t += 750 * ms) reload(app);
    const varnel::Snapshot in_turn = varnel::discover_roots(app.store.discovery_roots, "", nullptr, false);
    EXPECT_EQ(store_print::print(store_print::snapshot(app.store.snapshot)),
              store_print::print(store_print::snapshot(in_turn)));
    EXPECT_EQ(app.store.watch_signature, varnel::watch_roots_signature(app.store));
    EXPECT_FALSE(varnel::watch_trust(app.store.watch).missed);
}

TEST(WatchReports, AReloadAsksOnlyForTheFilesReported) {
    Tree tree;
    make_projects(tree);
    Store_App app;
    app.store.discovery_roots = roots_of(tree);
    start(app);
    EXPECT_FALSE(varnel::watch_check(app.store, 0));
    const std::string unreported = tree.path("r/a/docs/tasks/0001-first.md");
    const auto text_of = [&](const std::string& path) {
        for (const auto& project : app.store.snapshot.projects)
            for (const auto& t : project.tasks)
                if (t.path.ends_with(path)) return t.text;
        return std::string("(none)");
    };
    const std::string before = text_of("/r/a/docs/tasks/0001-first.md");
    const Unreported_Write write(unreported, 'X');
    if (!write.skip.empty()) GTEST_SKIP() << write.skip;
    tree.file("r/a/docs/tasks/01-goal/0002-member.md", task(R"("status": "done")"));
    ASSERT_TRUE(varnel::watch_check(app.store, 750 * ms));
    reload(app);
    EXPECT_NE(text_of("/01-goal/0002-member.md").find("done"), std::string::npos);
    EXPECT_EQ(text_of("/r/a/docs/tasks/0001-first.md"), before);
    tree.folder("r/a/docs/tasks/02-new");
    ASSERT_TRUE(varnel::watch_check(app.store, 1500 * ms));
    reload(app);
    EXPECT_NE(text_of("/r/a/docs/tasks/0001-first.md"), before);
}

// After reports that name a few files of a watched project, the reload traces only those and
// gives the same change list, in the same order, as comparing every task: a file written twice,
// a task renamed, a file that is no task beside a change, each with the fields it had.
TEST(WatchReports, TheChangesTracedFromTheReportsAreTheWholeComparisons) {
    const auto path_text = [](const varnel::Task_Changes& c) {
        std::string out;
        for (const auto* list : {&c.changed, &c.added, &c.removed}) {
            for (std::string_view path : *list) out += std::string(path.substr(path.rfind('/') + 1)) + ";";
            out += "|";
        }
        for (const auto& r : c.renames)
            out += std::string(r.from.substr(r.from.rfind('/') + 1)) + ">" + std::string(r.to.substr(r.to.rfind('/') + 1)) + ";";
        return out;
    };
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
        const char* changes;  // changed | added | removed | renames, by file name
        // A change made in memory first, ahead of the disk (an edit shown while it is saved).
        std::function<void(varnel::Snapshot*)> in_memory = {};
    };
    // The task of a file name in the snapshot, its stamp dropped as an edit in memory drops it.
    const auto edited = [](std::string_view name, std::string_view status) {
        return [name, status](varnel::Snapshot* s) {
            for (auto& project : s->projects)
                for (auto& t : project.tasks)
                    if (t.path.ends_with(name)) {
                        t.fields.status = std::string(status);
                        t.stamp = {};
                    }
        };
    };
    const Case cases[] = {
        {"a status toggled", [](Tree& t) { t.file("r/a/docs/tasks/0001-first.md", task(R"("status": "done")")); },
         "0001-first.md;|||"},
        {"a file written twice",
         [](Tree& t) {
             t.file("r/a/docs/tasks/0001-first.md", task(R"("status": "done")"));
             t.file("r/a/docs/tasks/0001-first.md", task(R"("status": "done", "title": "Again")"));
         },
         "0001-first.md;|||"},
        {"a task renamed",
         [](Tree& t) {
             ASSERT_EQ(std::rename(t.path("r/a/docs/tasks/0001-first.md").c_str(),
                                   t.path("r/a/docs/tasks/0001-renamed.md").c_str()), 0);
         },
         "|||0001-first.md>0001-renamed.md;"},
        {"a task renamed and rewritten",
         [](Tree& t) {
             t.file("r/a/docs/tasks/0001-first.md", task(R"("status": "done")"));
             ASSERT_EQ(std::rename(t.path("r/a/docs/tasks/0001-first.md").c_str(),
                                   t.path("r/a/docs/tasks/0001-renamed.md").c_str()), 0);
         },
         "0001-renamed.md;|||0001-first.md>0001-renamed.md;"},
        {"files that are no tasks beside a change",
         [](Tree& t) {
             t.file("r/a/docs/tasks/readme.txt", "y");
             t.file("r/a/docs/tasks/0012-draft.md.txt", "y");
             t.file("r/a/docs/tasks/01-goal/0002-member.md", task(R"("status": "done")"));
         },
         "0002-member.md;|||"},
        {"a task added and one removed",
         [](Tree& t) {
             t.file("r/a/docs/tasks/0013-new.md", task(R"("status": "ready")"));
             t.remove("r/a/docs/tasks/01-goal/0002-member.md");
         },
         "|0013-new.md;|0002-member.md;|"},
        {"changes in two projects at once",
         [](Tree& t) {
             t.file("r/a/docs/tasks/0001-first.md", task(R"("status": "done")"));
             t.file("r/b/docs/tasks/0006-b.md", task(R"("status": "done")"));
         },
         "0001-first.md;0006-b.md;|||"},
        {"a task of a tasks folder reached through a link",
         [](Tree& t) { t.file("shared/e-tasks/0021-e.md", task(R"("status": "done")")); }, "0021-e.md;|||"},
        {"a task edited in memory, then another one on disk",
         [](Tree& t) { t.file("r/a/docs/tasks/01-goal/0002-member.md", task(R"("status": "done")")); },
         "0001-first.md;0002-member.md;|||", edited("/0001-first.md", "done")},
        {"a task edited in memory whose save was refused, beside a change",
         [](Tree& t) { t.file("r/a/docs/tasks/01-goal/0002-member.md", task(R"("status": "done")")); },
         "0002-member.md;|||", edited("/0001-first.md", "ready")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        make_projects(tree);
        tree.file("r/a/docs/tasks/0001-first.md", task(R"("id": 1, "status": "ready")"));
        Store_App app;
        app.store.discovery_roots = roots_of(tree);
        start(app);
        app.store.selected_project = varnel::project_to_select(app.store.snapshot, "");  // kept across
        if (c.in_memory) varnel::reload_store_in_memory(app.store, varnel::Reload_Trace::None, c.in_memory);
        const std::vector<varnel::Task_Trace> all = varnel::task_traces(app.store.snapshot);
        c.change(tree);
        ASSERT_TRUE(varnel::watch_check(app.store, 750 * ms));
        const varnel::Reload_Result result =
            varnel::reload_store(app.store, app.queued.writes, varnel::Reload_Trace::Changes);
        ASSERT_TRUE(result.changes_known);
        EXPECT_LT(result.traces.size(), all.size());  // traced from the reports alone
        const std::string whole = path_text(varnel::task_changes_compare(all, app.store.snapshot));
        EXPECT_EQ(path_text(result.changes), whole);
        EXPECT_EQ(whole, c.changes);
    }
}

// The start takes the watches before it reads the folders, so the first outside change
// afterwards names only the project it touched, as every later one does.
TEST(WatchReports, TheFirstChangeAfterTheStartNamesOnlyItsProject) {
    Tree tree;
    make_projects(tree);
    Store_App app;
    app.store.discovery_roots = roots_of(tree);
    start(app);
    ASSERT_FALSE(app.store.snapshot.projects.empty());
    EXPECT_FALSE(varnel::watch_check(app.store, 0));
    tree.file("r/b/docs/tasks/0006-b.md", task(R"("status": "done")"));
    EXPECT_TRUE(varnel::watch_check(app.store, 750 * ms));
    const varnel::Watch_Changes changes = varnel::watch_changes_take(app.store);
    EXPECT_FALSE(changes.all);
    ASSERT_EQ(changes.projects.size(), 1u);
    EXPECT_TRUE(changes.projects.begin()->ends_with("/r/b"));
}

// Where the kernel cannot serve a root, the root is listed afresh every frame and every
// change is still seen at once.
TEST(WatchReports, RootsTheKernelCannotServeAreListedEveryFrame) {
    struct Fallback {
        const char* name;
        std::function<void(varnel::Folder_Watch&)> setup;
    };
    const Fallback fallbacks[] = {
        {"notification switched off (a file system that sends none)", [](varnel::Folder_Watch& w) { w.notify = false; }},
        {"no watch left", [](varnel::Folder_Watch& w) { w.watch_limit = 3; }},
    };
    for (const auto& f : fallbacks) {
        SCOPED_TRACE(f.name);
        Watched_App w(f.setup);
        EXPECT_TRUE(varnel::watch_root_polled(w.app.store.watch, 0));
        const uint64_t taken = w.app.store.watch.signatures;
        EXPECT_FALSE(varnel::watch_check(w.app.store, 0));
        EXPECT_FALSE(varnel::watch_check(w.app.store, 750 * ms));
        EXPECT_EQ(w.app.store.watch.signatures, taken + 2);
        w.tree.file("r/a/docs/tasks/0001-first.md", task(R"("status": "done")"));
        EXPECT_TRUE(varnel::watch_check(w.app.store, 1500 * ms));
        EXPECT_TRUE(w.fresh_signature());
        // Everything under a root listed every frame is read again at the next reload.
        EXPECT_EQ(varnel::watch_changes_take(w.app.store).roots.count(0), 1u);
    }
}

TEST(WatchReports, AnOverflowedQueueTakesEverythingAsChanged) {
    std::string limit_text;
    base::read_entire_file("/proc/sys/fs/inotify/max_queued_events", &limit_text);
    const long limit = std::atol(limit_text.c_str());
    if (limit <= 0 || limit > 200000) GTEST_SKIP() << "the kernel's queue holds " << limit << " events";
    Watched_App w;
    varnel::watch_changes_take(w.app.store);
    // Alternating between two files, so that the kernel cannot merge the reports.
    const std::string a = w.tree.path("r/a/README.md"), b = w.tree.path("r/b/docs/tasks/0006-b.md");
    for (long i = 0; i <= limit; i++) ::utimensat(AT_FDCWD, (i % 2 ? a : b).c_str(), nullptr, 0);
    w.tree.file("r/a/docs/tasks/0001-first.md", task(R"("status": "done")"));
    EXPECT_TRUE(varnel::watch_check(w.app.store, 750 * ms));
    EXPECT_TRUE(w.fresh_signature());
    EXPECT_TRUE(varnel::watch_changes_take(w.app.store).all);
    // Reports were lost once: the net no longer trusts them to be rare.
    EXPECT_EQ(varnel::watch_net_interval_ns(varnel::watch_trust(w.app.store.watch)), varnel::watch_fresh_interval_ns);
    // The watches were taken anew: the next change is reported.
    w.tree.file("r/b/docs/tasks/0014.md", task(""));
    EXPECT_TRUE(varnel::watch_check(w.app.store, 1500 * ms));
    EXPECT_TRUE(w.fresh_signature());
}

// The kernel's watches of a descriptor, as the process's fdinfo lists them.
size_t kernel_watches(int fd) {
    std::string info;
    base::read_entire_file("/proc/self/fdinfo/" + std::to_string(fd), &info);
    size_t count = 0;
    for (size_t at = info.find("inotify wd:"); at != std::string::npos; at = info.find("inotify wd:", at + 1)) count++;
    return count;
}

TEST(WatchReports, TheDescriptorIsCloseOnExecAndWatchesGoWithTheirRoot) {
    Watched_App w;
    const int fd = varnel::watch_notify_fd(w.app.store.watch);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    const size_t both = kernel_watches(fd);
    EXPECT_GT(both, 10u);
    w.app.store.discovery_roots = {{w.tree.path("solo-link"), true}};
    varnel::watch_renew(w.app.store);
    const int solo_fd = varnel::watch_notify_fd(w.app.store.watch);
    // solo, solo/docs and solo/docs/tasks; the first descriptor is closed with all its watches.
    EXPECT_EQ(kernel_watches(solo_fd), 3u);
    if (solo_fd != fd) {
        EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    }
    EXPECT_TRUE(w.fresh_signature());
    w.app.store.discovery_roots.clear();
    varnel::watch_renew(w.app.store);
    EXPECT_EQ(kernel_watches(varnel::watch_notify_fd(w.app.store.watch)), 0u);
}

// ---- The watch's thread ---------------------------------------------------------------

// The watch's listings held on its thread while the test says so (a slow disk), and the run
// loop's wake as an event to wait for. Made before the watch it serves, so that it outlives
// the watch's thread.
struct Held_Listing {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int reached = 0;        // listings that came to the hold
    int wakes = 0;
    bool overran = false;   // a hold ended by its bound, not by the test: something waited for it

    void install(varnel::Folder_Watch& w) {
        w.in_frame = false;
        w.listing_hook = [this] {
            std::unique_lock<std::mutex> lock(mutex);
            reached++;
            changed.notify_all();
            if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return open; })) overran = true;
        };
        varnel::watch_wake(w, [](void* user) {
            auto* held = static_cast<Held_Listing*>(user);
            const std::lock_guard<std::mutex> hold(held->mutex);
            held->wakes++;
            held->changed.notify_all();
        }, this);
    }
    void set_open(bool value) {
        const std::lock_guard<std::mutex> hold(mutex);
        open = value;
        changed.notify_all();
    }
    // Waits until `count` of what `field` counts happened; false when they did not in 20 s.
    bool wait_for(int Held_Listing::*field, int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return this->*field >= count; });
    }
    bool overrun() {
        const std::lock_guard<std::mutex> hold(mutex);
        return overran;
    }
};

// A folder slow to list holds no frame: the check hands the listing over and returns, the
// frames after it return at once while it is out (the run loop then waits for the thread's
// wake, not on the reports), and the change is taken by the first check after it.
TEST(WatchThread, ASlowListingHoldsNoCheck) {
    Held_Listing held;
    Watched_App w([&](varnel::Folder_Watch& watch) { held.install(watch); });
    varnel::Store_State& store = w.app.store;
    const int fd = varnel::watch_notify_fd(store.watch);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(varnel::watch_check(store, 0));
    held.set_open(false);
    w.tree.file("r/a/docs/tasks/0001-first.md", task(R"("status": "done")"));
    EXPECT_FALSE(varnel::watch_check(store, 750 * ms));
    ASSERT_TRUE(held.wait_for(&Held_Listing::reached, 1));
    for (int64_t t = 1500 * ms; t <= 3000 * ms; t += 750 * ms) EXPECT_FALSE(varnel::watch_check(store, t));
    EXPECT_EQ(varnel::watch_notify_fd(store.watch), -1);
    EXPECT_FALSE(held.overrun()) << "a check waited for the listing";
    held.set_open(true);
    ASSERT_TRUE(held.wait_for(&Held_Listing::wakes, 1)) << "the run loop was never woken";
    EXPECT_EQ(varnel::watch_notify_fd(store.watch), fd);
    EXPECT_TRUE(varnel::watch_check(store, 3750 * ms));
    EXPECT_TRUE(w.fresh_signature());
    // Nothing more changed: whatever the next checks list, they find nothing.
    for (int64_t t = 4500 * ms; t <= 6000 * ms; t += 750 * ms) {
        EXPECT_FALSE(varnel::watch_check(store, t));
        varnel::watch_wait(store.watch);
    }
    EXPECT_FALSE(varnel::watch_check(store, 6750 * ms));
}

// A task's report taken off the descriptor by the followed file's step, after the frame's check
// passed (an agent's write landing while that frame reloaded), still brings a check: the run
// loop, which waits on the descriptor, is woken for it.
TEST(WatchThread, AReportTakenByTheFollowedFilesStepWakesTheLoop) {
    Held_Listing held;
    Watched_App w([&](varnel::Folder_Watch& watch) { held.install(watch); });
    varnel::Store_State& store = w.app.store;
    w.tree.file("r/a/docs/design.md", "# Design\n");
    varnel::watch_file(store, w.tree.path("r/a/docs/design.md"));
    EXPECT_FALSE(varnel::watch_check(store, 0));
    EXPECT_FALSE(varnel::watch_file_changed(store));
    varnel::watch_wait(store.watch);
    const int wakes = held.wakes;
    w.tree.file("r/a/docs/tasks/0001-first.md", task(R"("status": "done")"));
    EXPECT_FALSE(varnel::watch_file_changed(store));
    ASSERT_TRUE(held.wait_for(&Held_Listing::wakes, wakes + 1)) << "the report was taken and the loop left asleep";
    EXPECT_FALSE(varnel::watch_check(store, 750 * ms));
    ASSERT_TRUE(held.wait_for(&Held_Listing::wakes, wakes + 2));
    EXPECT_TRUE(varnel::watch_check(store, 1500 * ms));
    EXPECT_TRUE(w.fresh_signature());
}

// The program's own write while a listing is out, or after one is done and not yet taken: the
// step after the write (the reload of its own edit, the signature renewed) waits for the
// listing, and its signature, taken before the renewed one, is never taken for an outside
// change. The agent's change the listing was for is shown all the same.
TEST(WatchThread, TheProgramsOwnWriteIsNotTakenForAnOutsideChange) {
    for (const bool done_first : {true, false}) {
        SCOPED_TRACE(done_first ? "the listing done before the write" : "the listing let go during the reload");
        Held_Listing held;
        Tree tree;
        make_projects(tree);
        Store_App app;
        app.store.discovery_roots = roots_of(tree);
        held.install(app.store.watch);
        start(app);
        varnel::Store_State& store = app.store;
        EXPECT_FALSE(varnel::watch_check(store, 0));
        held.set_open(false);
        tree.file("r/b/docs/tasks/0006-b.md", task(R"("status": "done")"));
        EXPECT_FALSE(varnel::watch_check(store, 750 * ms));
        ASSERT_TRUE(held.wait_for(&Held_Listing::reached, 1));
        if (done_first) {
            held.set_open(true);
            ASSERT_TRUE(held.wait_for(&Held_Listing::wakes, 1));
        }
        const std::string own = tree.path("r/a/docs/tasks/0001-first.md");
        std::string reason;
        ASSERT_TRUE(varnel::task_write({.path = own, .status = "done"}, "2026-03-04", &reason)) << reason;
        std::thread opener([&] { held.set_open(true); });
        varnel::reload_store(store, app.queued.writes, varnel::Reload_Trace::None);
        varnel::watch_renew(store);
        opener.join();
        EXPECT_EQ(store.watch_signature, varnel::watch_roots_signature(store));
        for (int64_t t = 1500 * ms; t <= 3000 * ms; t += 750 * ms) {
            EXPECT_FALSE(varnel::watch_check(store, t)) << "taken for an outside change";
            varnel::watch_wait(store.watch);
        }
        std::string statuses;
        for (const auto& project : store.snapshot.projects)
            for (const auto& t : project.tasks)
                if (t.path.ends_with("0001-first.md") || t.path.ends_with("0006-b.md")) statuses += t.fields.status + ";";
        EXPECT_EQ(statuses, "done;done;");
        EXPECT_FALSE(held.overrun());
    }
}

}  // namespace

// Where the reports are trusted, the net asks for what the time earned in steps at least
// watch_net_step_ns apart, and the watch says when the next is due: a check before then has
// no work. Where a root is listed every frame, every check has.
TEST(WatchNet, TheNetStepsAreSpacedAndTheWatchSaysWhenTheNextIsDue) {
    struct Case {
        const char* name;
        std::function<void(varnel::Folder_Watch&)> setup;
        bool trusted;
    };
    const Case cases[] = {
        {"a tree on a local file system", {}, true},
        {"no reports from the kernel", [](varnel::Folder_Watch& w) { w.notify = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched_App w(c.setup);
        const uint64_t taken = w.app.store.watch.signatures;
        int64_t checks_due = 0;
        for (int64_t t = 0; t <= 60'000 * ms; t += 750 * ms) {
            const int64_t due = varnel::watch_due_ns(w.app.store.watch);
            if (t >= due) checks_due++;
            EXPECT_FALSE(varnel::watch_check(w.app.store, t));
            const int64_t next = varnel::watch_due_ns(w.app.store.watch);
            if (c.trusted) {
                EXPECT_GT(next, t);
                EXPECT_LE(next, t + varnel::watch_net_step_ns);
            } else {
                EXPECT_EQ(next, 0);
            }
        }
        if (c.trusted) {
            EXPECT_LE(checks_due, 7);  // the first check, then one each 10 s
            EXPECT_LE(w.app.store.watch.net_steps, 6u);
            EXPECT_EQ(w.app.store.watch.signatures, taken);
        }
        // A report asks for a check whatever is due.
        w.tree.file("r/b/docs/tasks/0006-b.md", "changed");
        EXPECT_TRUE(varnel::watch_check(w.app.store, 60'500 * ms));
        EXPECT_TRUE(w.fresh_signature());
    }
}
