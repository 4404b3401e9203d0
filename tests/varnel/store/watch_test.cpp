// tests/varnel/store/watch_test.cpp: the folder watch signature: the same value as the signature
// made from full folder listings, and which changes on disk change it and which do not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/fnv.h"
#include "base/fs.h"
#include "base/path.h"
#include "base/utf8.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/watch.h"

namespace {

using store_tree::Tree;
using store_tree::task;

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

TEST(Watch, WhatChangesIt) {
    const std::string tasks = "r/a/docs/tasks/";
    const Change_Case cases[] = {
        {"a task file with new content",
         [&](Tree& t) { t.file(tasks + "0001-first.md", task(R"("status": "in-progress")")); }, true},
        {"a task file touched", [&](Tree& t) { t.touch(tasks + "0001-first.md", 1'000'000'123); }, true},
        {"a task file rewritten with the same size and time",
         [&](Tree& t) {
             const int64_t before = mtime_of(t, "r/a/docs/tasks/0001-first.md");
             t.file(tasks + "0001-first.md", task(R"("status": "xxxxx")"));
             t.touch(tasks + "0001-first.md", before);
         },
         false},
        {"a task file added", [&](Tree& t) { t.file(tasks + "0012-new.md", task("")); }, true},
        {"a task file removed", [&](Tree& t) { t.remove(tasks + "0001-first.md"); }, true},
        {"a task file renamed",
         [&](Tree& t) { base::rename_path(t.path(tasks + "0001-first.md"), t.path(tasks + "0001-renamed.md")); }, true},
        {"tasks.json changed", [&](Tree& t) { t.file(tasks + "tasks.json", "{}"); }, true},
        {"a goal member changed", [&](Tree& t) { t.file(tasks + "01-goal/0002-member.md", "changed"); }, true},
        {"a goal member added", [&](Tree& t) { t.file(tasks + "01-goal/0013-member.md", task("")); }, true},
        {"a goal folder added", [&](Tree& t) { t.folder(tasks + "02-new"); }, true},
        {"a task file in another project", [&](Tree& t) { t.file("r/b/docs/tasks/0014.md", task("")); }, true},
        {"a task file of the project root", [&](Tree& t) { t.file("solo/docs/tasks/0011-solo.md", "new"); }, true},
        {"the archive changed",
         [&](Tree& t) {
             t.file(tasks + "archive/0003-old.md", "changed");
             t.file(tasks + "archive/0015-new.md", task(""));
             t.file(tasks + "archive/02-old/0016-new.md", task(""));
         },
         false},
        {"a folder that does not begin with a digit", [&](Tree& t) { t.file(tasks + "notes/0017.md", task("")); }, false},
        {"deeper inside a goal folder", [&](Tree& t) { t.file(tasks + "01-goal/deep/0018.md", task("")); }, false},
        {"a file with another ending", [&](Tree& t) { t.file(tasks + "readme.txt", "changed"); t.file(tasks + "x.json", "{}"); }, false},
        {"a link named like a task", [&](Tree& t) { t.link(tasks + "0019-link.md", "0001-first.md"); }, false},
        {"outside the tasks folder", [&](Tree& t) { t.file("r/a/README.md", "changed"); t.file("r/a/docs/0020.md", "x"); }, false},
        {"a hidden project", [&](Tree& t) { t.file("r/.hidden/docs/tasks/0010-hidden.md", "changed"); }, false},
        {"a new sub-folder without a tasks folder", [&](Tree& t) { t.folder("r/d/src"); }, false},
    };
    for (const auto& c : cases) {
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

}  // namespace
