// tests/varnel/store/connections_test.cpp: blockers, missing and archived blockers, unblocks,
// links, backlinks, documents, files and readiness over a small tree, the demo projects and
// a project under a second discovery root.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/format.h"
#include "base/json.h"
#include "tests/varnel/store/links_print.h"
#include "tests/varnel/store/store_load.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/connections.h"
#include "varnel/store/reload.h"

namespace {

using store_load::links;
using store_load::ref_ids;
using store_tree::task;
using Ids = std::vector<int64_t>;
using Texts = std::vector<std::string>;

Texts texts(const varnel::Link_List<std::string_view>& keys) { return Texts(keys.begin(), keys.end()); }

// One project "alpha" that holds every case of the rules.
void alpha(store_tree::Tree& tree) {
    const std::string t = "alpha/docs/tasks/";
    tree.file("alpha/README.md", "# Alpha\n");
    tree.file("alpha/docs/guide.md", "guide\n");
    tree.folder("alpha/docs/folder.md");
    tree.file(t + "0001-base.md", task(R"("id": 1, "status": "done")",
                                       "See [a](0002-next.md), [b](./0002-next.md#top) and `docs/tasks/0002-next.md`.\n"));
    tree.file(t + "0002-next.md", task(R"("id": 2, "status": "ready", "blocked_by": [1])", "Me: [self](0002-next.md).\n"));
    tree.file(t + "0003-self.md", task(R"("id": 3, "status": "ready", "blocked_by": [3])"));
    tree.file(t + "0004-dup-a.md", task(R"("id": 4, "status": "proposed")"));
    tree.file(t + "0004-dup-b.md", task(R"("id": 4, "status": "proposed")"));
    tree.file(t + "0005-uses-dup.md", task(R"("id": 5, "status": "ready", "blocked_by": [4, 4])"));
    tree.file(t + "0006-archived-blocker.md", task(R"("id": 6, "status": "ready", "blocked_by": [9])"));
    tree.file(t + "archive/0009-old.md", task(R"("id": 9, "status": "done")"));
    tree.file(t + "0007-links.md",
              task(R"("id": 7, "status": "in-progress", "blocked_by": [2, 12])",
                   "From the project: [p](docs/tasks/0001-base.md), from the tasks folder: [f](0001-base.md).\n"
                   "Before it was archived: [old](0009-old.md).\n"
                   "\n"
                   "- [readme](../../README.md) and [gone](../../nothing.txt)\n"
                   "- `src/missing.c:12`, `docs/guide.md`, `docs/absent.md`, `docs/folder.md` and `notes.md`\n"
                   "- [Guide](../guide.md) again and [p2](../../docs/tasks/0002-next.md)\n"
                   "\n"
                   "Code follows.\n"
                   "\n"
                   "    [indented](0003-self.md)\n"
                   "\n"
                   "```\n[fenced](0003-self.md) `docs/tasks/0003-self.md`\n```\n"));
    tree.file(t + "0008-running.md", task(R"("id": 8, "status": "ready", "running": "2024-05-01T10:00:00Z")"));
    tree.file(t + "10-goal.md", task(R"("id": 10, "status": "ready")"));
    tree.file(t + "10-goal/0011-member.md", task(R"("id": 11, "status": "ready")"));
}

TEST(Connections, Rules) {
    store_tree::Tree tree;
    alpha(tree);
    store_load::Store s;
    store_load::load(s, tree.root());
    ASSERT_TRUE(s.store.connections.built);

    // Blockers: live, missing (its own id), the first of two tasks with one id, archived.
    EXPECT_EQ(ref_ids(s.store, links(s.store, "alpha", 2).blocked_by), Ids{1});
    EXPECT_EQ(links(s.store, "alpha", 3).missing, Ids{3});
    EXPECT_TRUE(links(s.store, "alpha", 3).blocked_by.empty());
    const auto& uses_dup = links(s.store, "alpha", 5);
    ASSERT_EQ(uses_dup.blocked_by.size(), 2u);  // duplicates kept
    const int64_t p = store_load::project_index(s.store, "alpha");
    EXPECT_EQ(varnel::task_name(s.store.snapshot.projects[size_t(p)].tasks[size_t(uses_dup.blocked_by[0].task)]), "0004-dup-a.md");
    EXPECT_EQ(ref_ids(s.store, links(s.store, "alpha", 6).archived_blocked_by, true), Ids{9});
    EXPECT_TRUE(links(s.store, "alpha", 6).missing.empty());
    EXPECT_EQ(links(s.store, "alpha", 7).missing, Ids{12});

    // Unblocks, in snapshot order.
    EXPECT_EQ(ref_ids(s.store, links(s.store, "alpha", 1).unblocks), Ids{2});
    EXPECT_EQ(ref_ids(s.store, links(s.store, "alpha", 2).unblocks), Ids{7});

    // Links: three ways to one task listed once, never the task itself; backlinks once.
    EXPECT_EQ(ref_ids(s.store, links(s.store, "alpha", 1).links), Ids{2});
    EXPECT_TRUE(links(s.store, "alpha", 2).links.empty());
    EXPECT_EQ(ref_ids(s.store, links(s.store, "alpha", 2).backlinks), (Ids{7, 1}));  // the done task comes last
    const auto& seven = links(s.store, "alpha", 7);
    EXPECT_EQ(ref_ids(s.store, seven.links), (Ids{1, 2}));  // code blocks are not read
    EXPECT_EQ(ref_ids(s.store, seven.archived_links, true), Ids{9});
    EXPECT_EQ(texts(seven.documents), (Texts{"alpha/README.md", "alpha/docs/guide.md"}));
    EXPECT_EQ(texts(seven.files), (Texts{"alpha/README.md", "alpha/docs/absent.md", "alpha/docs/folder.md",
                                  "alpha/docs/guide.md", "alpha/src/missing.c"}));
    EXPECT_EQ(s.store.connections.files.at("alpha/docs/guide.md").size(), 1u);

    // Readiness.
    const auto can_start = [&](int64_t id) {
        return varnel::task_can_start(s.store.connections, s.store, p, store_load::task_index(s.store, p, id));
    };
    EXPECT_TRUE(can_start(2));
    EXPECT_FALSE(can_start(3));   // its blocker id is missing
    EXPECT_FALSE(can_start(5));   // its blocker is proposed
    EXPECT_TRUE(can_start(6));    // an archived blocker does not hold it back
    EXPECT_FALSE(can_start(8));   // running
    EXPECT_FALSE(can_start(10));  // a goal's own task
    EXPECT_TRUE(can_start(11));
    EXPECT_FALSE(varnel::task_can_start(s.store.connections, s.store, p, 999));
    EXPECT_FALSE(varnel::task_can_start(s.store.connections, s.store, 7, 0));

    // Who still needs a task.
    const auto dependent = varnel::connections_dependent(s.store.connections, s.store, p, store_load::task_index(s.store, p, 1));
    ASSERT_TRUE(dependent);
    EXPECT_TRUE(dependent->waits_on);
    EXPECT_EQ(varnel::connections_unblocks_open(s.store.connections, s.store, p, store_load::task_index(s.store, p, 2)), 1);
    EXPECT_EQ(varnel::connections_unblocks_open(s.store.connections, s.store, p, store_load::task_index(s.store, p, 1)), 0);

    varnel::connections_destroy(&s.store.connections);
    EXPECT_FALSE(s.store.connections.built);
    EXPECT_FALSE(varnel::task_can_start(s.store.connections, s.store, p, store_load::task_index(s.store, p, 2)));
}

// The packed named values read back as they were appended, on both sides of the length where
// the head takes more than its one byte, links and code texts alternating.
TEST(Connections, NamedValuesOfEveryLengthReadBack) {
    const size_t lengths[] = {0, 1, 126, 127, 128, 253, 254, 255, 70000, 5};
    std::string packed;
    std::vector<varnel::Named_Value> appended;
    std::vector<std::string> texts;
    for (size_t i = 0; i < std::size(lengths); i++) texts.push_back(std::string(lengths[i], char('a' + i)));
    for (size_t i = 0; i < texts.size(); i++) {
        varnel::named_value_append(&packed, texts[i], i % 2 == 0);
        appended.push_back({texts[i], i % 2 == 0});
    }
    size_t i = 0;
    for (const varnel::Named_Value value : varnel::Named_Range{packed}) {
        ASSERT_LT(i, appended.size());
        EXPECT_EQ(value.text, appended[i].text) << "value " << i;
        EXPECT_EQ(value.link, appended[i].link) << "value " << i;
        i++;
    }
    EXPECT_EQ(i, appended.size());
}

TEST(Connections, KeysRelativeToTheRoot) {
    varnel::Connections c;
    c.root = "demo/fixtures";
    c.root_absolute = "/work/demo/fixtures";
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"/work/demo/fixtures", ""},
        {"/work/demo/fixtures/shop/docs/tasks/0001.md", "shop/docs/tasks/0001.md"},
        {"/work/demo/fixtures//shop/./a/../b.md", "shop/b.md"},
        {"demo/fixtures/shop", "shop"},
        {"/work/demo/fixturesque/a.md", "/work/demo/fixturesque/a.md"},
        {"/elsewhere/a.md", "/elsewhere/a.md"},
        {"", ""},
    };
    for (const auto& k : cases) EXPECT_EQ(varnel::connections_key(c, k.path), k.key) << k.path;
    c.root_absolute.clear();
    EXPECT_EQ(varnel::connections_key(c, "demo/fixtures/a.md"), "a.md");
    EXPECT_EQ(varnel::connections_disk_path(c, "/abs/a.md"), "/abs/a.md");
    EXPECT_EQ(varnel::connections_disk_path(c, "a.md"), "demo/fixtures/a.md");
}

// A project under a second root has keys outside the first root; its files are looked for
// where they really are, not under the first root.
TEST(Connections, FilesOfALaterRootAreCheckedWhereTheyAre) {
    store_tree::Tree tree;
    tree.file("one/first/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready")"));
    tree.file("two/NOTES.md", "notes\n");
    tree.file("two/docs/tasks/0001-b.md", task(R"("id": 1, "status": "ready")",
                                               "[notes](../../NOTES.md) and [none](../../NONE.md)\n"));
    store_load::Store s;
    s.store.discovery_roots = {{tree.path("one"), false}, {tree.path("two"), true}};
    store_load::reload(s);
    ASSERT_EQ(s.store.snapshot.projects.size(), 2u);
    const auto& l = links(s.store, "two", 1);
    EXPECT_EQ(texts(l.documents), Texts{tree.path("two/NOTES.md")});
    EXPECT_EQ(texts(l.files), Texts{tree.path("two/NOTES.md")});
}

// A body that did not change keeps what it named; one that changed is read again.
TEST(Connections, RebuildFollowsChangedBodies) {
    store_tree::Tree tree;
    tree.file("p/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready")", "[b](0002-b.md)\n"));
    tree.file("p/docs/tasks/0002-b.md", task(R"("id": 2, "status": "ready")"));
    store_load::Store s;
    store_load::load(s, tree.root());
    EXPECT_EQ(ref_ids(s.store, links(s.store, "p", 1).links), Ids{2});
    tree.file("p/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready")", "nothing\n"));
    store_load::reload(s);
    EXPECT_TRUE(links(s.store, "p", 1).links.empty());
    EXPECT_TRUE(links(s.store, "p", 2).backlinks.empty());
    tree.remove("p/docs/tasks/0001-a.md");
    store_load::reload(s);
    EXPECT_EQ(s.store.connections.named_cache.size(), 1u);
}

// Every task's lists and the files' lists, as text, to compare two builds.
std::string connections_text(const varnel::Store_State& store) {
    std::string out = base::json_text(links_print::connections(store));
    std::vector<std::string> files;
    for (const auto& [key, refs] : store.connections.files) {
        std::string line(key);
        for (const varnel::Task_Ref& r : refs) line += " " + std::to_string(r.project) + ":" + std::to_string(r.task);
        files.push_back(line);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& line : files) out += "\n" + line;
    return out;
}

// A build after a change works out again only the project that changed and keeps the rest;
// it must give what a fresh build gives, whether a body, a header, the tasks or a named file
// changed.
TEST(Connections, AKeptBuildEqualsAFreshOne) {
    store_tree::Tree tree;
    alpha(tree);
    store_load::Store s;
    store_load::load(s, tree.root());
    const std::string t = "alpha/docs/tasks/";
    struct Step {
        const char* what;
        std::function<void()> change;
        bool kept;  // the named files' statuses held, so the maps were kept
    };
    const Step steps[] = {
        {"a body names other tasks and files",
         [&] { tree.file(t + "0002-next.md", task(R"("id": 2, "status": "ready", "blocked_by": [1])",
                                                  "[base](0001-base.md), [guide](../guide.md), `src/new.c`\n")); },
         true},
        {"a header's blockers change",
         [&] { tree.file(t + "0003-self.md", task(R"("id": 3, "status": "ready", "blocked_by": [7, 1, 12])")); }, true},
        {"an id changes, and with it the tasks' order",
         [&] { tree.file(t + "0003-self.md", task(R"("id": 13, "status": "done", "blocked_by": [7])")); }, true},
        {"a body stops naming a file only it named",
         [&] { tree.file(t + "0002-next.md", task(R"("id": 2, "status": "ready", "blocked_by": [1])", "none\n")); },
         true},
        {"a named file appears", [&] { tree.file("alpha/nothing.txt", "now\n"); }, false},
        {"a named document goes", [&] { tree.remove("alpha/docs/guide.md"); }, false},
        {"a named folder becomes a file",
         [&] {
             tree.remove("alpha/docs/folder.md");
             tree.file("alpha/docs/folder.md", "a file\n");
         },
         false},
        {"a task appears", [&] { tree.file(t + "0012-new.md", task(R"("id": 12, "status": "ready")", "[s](0003-self.md)\n")); },
         true},
        {"a task goes", [&] { tree.remove(t + "0004-dup-a.md"); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const uint64_t fresh_before = s.store.connections.fresh_builds;
        step.change();
        store_load::reload(s);
        EXPECT_EQ(s.store.connections.fresh_builds == fresh_before, step.kept);
        store_load::Store fresh;
        store_load::load(fresh, tree.root());
        EXPECT_EQ(connections_text(s.store), connections_text(fresh.store));
    }
}

// A fresh build decides its bodies a batch at a time on a few threads, and fills the files'
// lists after them, each thread a share of the files; a build after a change decides and puts
// a project's bodies in one by one. Over enough tasks for several batches, and files that tasks
// of every batch and of both projects name (some there, some missing, one a document), the
// two give the same record.
TEST(Connections, ManyBodiesDecidedAndFilledOnTheWorkersEqualOnesPutInOneByOne) {
    store_tree::Tree tree;
    constexpr int big = 2600, small = 400;
    tree.file("root/big/docs/design.md", "# Design\n");
    for (int n = 0; n < 40; n += 2) tree.file(base::format("root/big/docs/notes/n%02d.md", n), "note\n");
    for (int n = 0; n < 30; n += 3) tree.file(base::format("root/big/src/f%02d.c", n), "int f;\n");
    const auto body = [](int id, int count) {
        return base::format("[design](../design.md), [note](../notes/n%02d.md), `src/f%02d.c`, "
                            "[next](%04d-t.md), [gone](missing%d.md), [shared](../../../small/docs/design.md)\n",
                            (id * 7) % 40, id % 30, id % count + 1, id % 5);
    };
    for (int id = 1; id <= big; id++)
        tree.file(base::format("root/big/docs/tasks/%04d-t.md", id), task(base::format(R"("id": %d, "status": "ready")", id), body(id, big)));
    tree.file("root/small/docs/design.md", "# Small\n");
    for (int id = 1; id <= small; id++)
        tree.file(base::format("root/small/docs/tasks/%04d-t.md", id),
                  task(base::format(R"("id": %d, "status": "ready")", id), body(id, small)));
    store_load::Store kept;
    store_load::load(kept, tree.path("root"));
    // A task that comes makes the next build work the project out again whole, body by body.
    tree.file("root/big/docs/tasks/9999-t.md", task(R"("id": 9999, "status": "ready")", body(9999, big)));
    const uint64_t fresh_before = kept.store.connections.fresh_builds;
    store_load::reload(kept);
    ASSERT_EQ(kept.store.connections.fresh_builds, fresh_before);
    store_load::Store fresh;
    store_load::load(fresh, tree.path("root"));
    EXPECT_EQ(connections_text(kept.store), connections_text(fresh.store));
    EXPECT_EQ(fresh.store.connections.files.at("big/docs/design.md").size(), size_t(big + 1));
}

// What the bodies name is kept in blocks that many tasks share: a project's block stays while
// one of its tasks is rewritten again and again, the rewritten values go into blocks of their
// own, and the values still in use are packed into one block once as many bytes lie unused.
// Every task keeps what its own body names through all of it, as a fresh build finds.
TEST(Connections, NamedValuesSharedByAProjectFollowEachRewrite) {
    store_tree::Tree tree;
    alpha(tree);
    store_load::Store s;
    store_load::load(s, tree.root());
    const varnel::Named_Cache& cache = s.store.connections.named_cache;
    const std::string t = "alpha/docs/tasks/";
    bool packed = false;
    for (int round = 0; round < 9; round++) {
        SCOPED_TRACE(round);
        // 0007 names the most: rewritten, it leaves most of the project's block unused.
        const std::string names = round % 3 == 2 ? "nothing\n"
                                                 : "[base](0001-base.md), [guide](../guide.md), `src/r" +
                                                       std::to_string(round) + ".c`, [self](0003-self.md)\n";
        tree.file(t + (round % 2 ? "0007-links.md" : "0002-next.md"),
                  task(round % 2 ? R"("id": 7, "status": "in-progress", "blocked_by": [2, 12])"
                                 : R"("id": 2, "status": "ready", "blocked_by": [1])",
                       names));
        if (round == 5) tree.remove(t + "0005-uses-dup.md");
        store_load::reload(s);
        packed = packed || (cache.blocks.size() == 1 && cache.values_unused == 0);
        store_load::Store fresh;
        store_load::load(fresh, tree.root());
        EXPECT_EQ(connections_text(s.store), connections_text(fresh.store));
    }
    EXPECT_TRUE(packed);
}

// Tasks of one project that name tasks of another follow that project's changes, though
// their own files did not change: the other project's tasks move, go, are archived and come
// back, and a task of the first project joins in.
TEST(Connections, AChangeReachesTheTasksOfOtherProjectsThatNameIt) {
    store_tree::Tree tree;
    const std::string a = "root/alpha/docs/tasks/", b = "root/beta/docs/tasks/";
    tree.file(a + "0001-one.md", task(R"("id": 1, "status": "ready")"));
    tree.file(a + "0002-two.md", task(R"("id": 2, "status": "ready")", "[back](../../../beta/docs/tasks/0001-uses.md)\n"));
    tree.file(a + "0003-three.md", task(R"("id": 3, "status": "proposed")"));
    tree.file(b + "0001-uses.md", task(R"("id": 1, "status": "ready")",
                                       "[two](../../../alpha/docs/tasks/0002-two.md), "
                                       "[three](../../../alpha/docs/tasks/0003-three.md)\n"));
    tree.file(b + "0002-plain.md", task(R"("id": 2, "status": "ready")", "[one](../../../alpha/docs/tasks/0001-one.md)\n"));
    tree.file("root/gamma/docs/tasks/0001-alone.md", task(R"("id": 1, "status": "ready")"));
    store_load::Store s;
    store_load::load(s, tree.path("root"));
    ASSERT_TRUE(s.store.connections.regions_apart);
    const std::string archived = task(R"("id": 2, "status": "done")", "[back](../../../beta/docs/tasks/0001-uses.md)\n");
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"a named task moves behind the others",
         [&] { tree.file(a + "0002-two.md", task(R"("id": 2, "status": "done")", "[back](../../../beta/docs/tasks/0001-uses.md)\n")); }},
        {"a task before it goes", [&] { tree.remove(a + "0001-one.md"); }},
        {"the named task is archived",
         [&] {
             tree.remove(a + "0002-two.md");
             tree.file(a + "archive/0002-two.md", archived);
         }},
        {"it comes back", [&] {
             tree.remove(a + "archive/0002-two.md");
             tree.file(a + "0002-two.md", task(R"("id": 2, "status": "ready")"));
         }},
        {"a task of the naming project moves ahead",
         [&] { tree.file(b + "0002-plain.md", task(R"("id": 2, "status": "in-progress")", "[three](../../../alpha/docs/tasks/0003-three.md)\n")); }},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        const uint64_t fresh_before = s.store.connections.fresh_builds;
        change();
        store_load::reload(s);
        EXPECT_EQ(s.store.connections.fresh_builds, fresh_before);
        store_load::Store fresh;
        store_load::load(fresh, tree.path("root"));
        EXPECT_EQ(connections_text(s.store), connections_text(fresh.store));
        EXPECT_EQ(s.store.connections.by_path.size(), fresh.store.connections.by_path.size());
        EXPECT_EQ(s.store.connections.archived_by_path.size(), fresh.store.connections.archived_by_path.size());
    }
}

// The keys a build made and what the disk said of those it asked, as text.
std::string keys_text(const varnel::Connections& c) {
    std::vector<std::string> asked;
    for (const varnel::Key_Entry_Ref entry : c.asked)
        asked.push_back(base::format("%.*s %d %d", int(entry->first.size()), entry->first.data(), entry->second.exists,
                                     entry->second.regular));
    std::sort(asked.begin(), asked.end());
    std::string out = base::format("%zu keys, %zu asked", c.keys.size(), asked.size());
    for (const std::string& line : asked) out += "\n" + line;
    return out;
}

// The start's workers decide each project's bodies against its own keys; the build takes
// that only where no other project's task can be meant, and decides the bodies itself
// otherwise. Either way the record, the keys it made and the statuses it asked equal a build
// that decided every body itself. The large project's bodies are decided in several runs,
// and a project under a second root names files by absolute keys.
TEST(Connections, BodiesTheWorkersDecidedEqualOnesTheBuildDecides) {
    const auto own_links = [](store_tree::Tree& tree) {
        alpha(tree);
        tree.file("big/docs/design.md", "# Design\n");
        tree.file("big/src/f1.c", "int f;\n");
        tree.file("big/docs/tasks/archive/0900-old.md", task(R"("id": 900, "status": "done")"));
        for (int id = 1; id <= 600; id++)
            tree.file(base::format("big/docs/tasks/%04d-t.md", id),
                      task(base::format(R"("id": %d, "status": "ready")", id),
                           base::format("[next](%04d-t.md), [design](../design.md), [old](0900-old.md), "
                                        "[readme](../../README.md), [outside](../../../alpha/README.md), "
                                        "`src/f%d.c`, `docs/design.md`, [p](docs/tasks/%04d-t.md)\n",
                                        id % 600 + 1, id % 3, (id * 7) % 600 + 1)));
    };
    const struct {
        const char* what;
        std::function<void(store_tree::Tree&)> make;
        bool inner_root;  // big/docs/tasks/inner is a root of its own
        bool decided;
    } cases[] = {
        {"every link within its project", own_links, false, true},
        {"a goal folder's members naming the same texts from their own folder",
         [&](store_tree::Tree& tree) {
             own_links(tree);
             tree.file("big/docs/tasks/design.md", "# Near\n");
             for (int id = 601; id <= 640; id++)
                 tree.file(base::format("big/docs/tasks/0001-t/%04d-m.md", id),
                           task(base::format(R"("id": %d, "status": "ready")", id),
                                "[design](../design.md), [next](0002-t.md), [readme](../../README.md), "
                                "[up](../0001-t.md), `docs/design.md`\n"));
         },
         false, true},
        {"a project of many tasks, whose merge makes their backlinks on a few threads",
         [&](store_tree::Tree& tree) {
             own_links(tree);
             for (int id = 601; id <= 2200; id++)
                 tree.file(base::format("big/docs/tasks/%04d-t.md", id),
                           task(base::format(R"("id": %d, "status": "ready")", id),
                                base::format("[back](%04d-t.md), [far](%04d-t.md), [first](0001-t.md), [old](0900-old.md)\n",
                                             id - 1, (id * 13) % 2200 + 1)));
         },
         false, true},
        {"a link to another project's task",
         [&](store_tree::Tree& tree) {
             own_links(tree);
             tree.file("big/docs/tasks/0999-cross.md",
                       task(R"("id": 999, "status": "ready")", "[base](../../../alpha/docs/tasks/0001-base.md)\n"));
         },
         false, false},
        {"a project inside another's tasks folder",
         [&](store_tree::Tree& tree) {
             own_links(tree);
             tree.file("big/docs/tasks/inner/docs/tasks/0001-in.md",
                       task(R"("id": 1, "status": "ready")", "[up](../../../0001-t.md)\n"));
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store_tree::Tree tree, other;
        c.make(tree);
        // A project under a second root: its keys are absolute paths.
        other.file("two/NOTES.md", "notes\n");
        other.file("two/docs/tasks/0001-b.md", task(R"("id": 1, "status": "ready")",
                                                    "[notes](../../NOTES.md), [none](../../NONE.md), [c](0002-c.md)\n"));
        other.file("two/docs/tasks/0002-c.md", task(R"("id": 2, "status": "ready")"));
        store_load::Store s;
        s.store.discovery_roots = {{tree.root(), false}, {other.path("two"), true}};
        if (c.inner_root) s.store.discovery_roots.push_back({tree.path("big/docs/tasks/inner"), true});
        store_load::reload(s);
        ASSERT_EQ(s.store.snapshot.projects.size(), c.inner_root ? 4u : 3u);
        const std::string built = connections_text(s.store), keys = keys_text(s.store.connections);
        const varnel::Snapshot& snapshot = s.store.snapshot;
        const varnel::Connections_Base base = varnel::connections_base(snapshot.root, snapshot.tasks_folder);
        std::vector<varnel::Connections_Part> parts;
        for (const varnel::Project& project : snapshot.projects) parts.push_back(varnel::connections_part(base, project));
        varnel::connections_destroy(&s.store.connections);
        varnel::connections_build(&s.store.connections, snapshot, &parts);
        ASSERT_EQ(s.store.connections.from_parts, 1u);
        EXPECT_EQ(s.store.connections.from_decided, c.decided ? 1u : 0u);
        EXPECT_EQ(connections_text(s.store), built);
        EXPECT_EQ(keys_text(s.store.connections), keys);
        // Merged as the projects are read, the parts handed in last project first: the same
        // record, the parts taken where the build takes them as decided, built from the parts
        // where it would decide the bodies itself, and from the snapshot where a project never
        // came. Parts made for the merge hand a large project's keys in ahead of the part.
        for (const auto& [missing, for_merge] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            SCOPED_TRACE(base::format("merged%s%s", missing ? ", the first project missing" : "",
                                      for_merge ? ", the parts made for the merge" : ""));
            varnel::connections_destroy(&s.store.connections);
            const uint64_t from_parts = s.store.connections.from_parts;
            const uint64_t from_decided = s.store.connections.from_decided;
            varnel::Connections_Merge_Ptr merge = varnel::connections_merge_start(&s.store.connections, base);
            ASSERT_TRUE(merge);
            for (size_t p = snapshot.projects.size(); p-- > (missing ? 1u : 0u);)
                varnel::connections_merge_hand(
                    merge.get(), p, snapshot.projects[p],
                    varnel::connections_part(base, snapshot.projects[p], for_merge ? merge.get() : nullptr, p));
            EXPECT_EQ(varnel::connections_merge_finish(std::move(merge), snapshot), c.decided && !missing);
            EXPECT_EQ(s.store.connections.from_parts - from_parts, missing ? 0u : 1u);
            EXPECT_EQ(s.store.connections.from_decided - from_decided, c.decided && !missing ? 1u : 0u);
            EXPECT_EQ(connections_text(s.store), built);
            EXPECT_EQ(keys_text(s.store.connections), keys);
        }
    }
}

TEST(Connections, DemoProjects) {
    store_tree::Tree tree;
    ASSERT_TRUE(store_tree::demo_projects(tree, "demo", "2025-06-15"));
    store_load::Store s;
    store_load::load(s, tree.path("demo"));
    // A release blocked by two open tasks and the gap a deleted task left.
    const auto& release = links(s.store, "quarry", 25);
    EXPECT_EQ(ref_ids(s.store, release.blocked_by), (Ids{19, 24}));
    EXPECT_EQ(release.missing, Ids{5});
    EXPECT_EQ(texts(release.documents), Texts{"quarry/docs/releasing.md"});
    // Inline code with a line number names a source file; a relative link names a document.
    const auto& parser = links(s.store, "quarry", 14);
    EXPECT_EQ(texts(parser.files), (Texts{"quarry/docs/query-language.md", "quarry/src/query/parser.rs"}));
    EXPECT_EQ(ref_ids(s.store, parser.unblocks), (Ids{21, 18}));
    // An archived blocker, linked as well, does not hold a ready task back.
    const auto& reserve = links(s.store, "shopfront-api", 16);
    EXPECT_EQ(ref_ids(s.store, reserve.archived_blocked_by, true), Ids{7});
    EXPECT_EQ(ref_ids(s.store, reserve.archived_links, true), Ids{7});
    const int64_t shop = store_load::project_index(s.store, "shopfront-api");
    EXPECT_TRUE(varnel::task_can_start(s.store.connections, s.store, shop, store_load::task_index(s.store, shop, 16)));
    // Links both ways.
    EXPECT_EQ(ref_ids(s.store, links(s.store, "quarry", 16).links), Ids{8});
    EXPECT_EQ(ref_ids(s.store, links(s.store, "quarry", 16).backlinks), Ids{8});
    // Every demo task resolves: no task blocks on itself, and every link points at a live task.
    for (const auto& project : s.store.connections.tasks)
        for (const auto& l : project)
            for (const auto& ref : l.links) EXPECT_LT(ref.task, int64_t(s.store.snapshot.projects[size_t(ref.project)].tasks.size()));
}

}  // namespace
