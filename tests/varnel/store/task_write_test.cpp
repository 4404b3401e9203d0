// tests/varnel/store/task_write_test.cpp: the write-back of task headers: the edit rules with their
// dates, the order edits of a move in board order, the canonical header text byte for byte,
// every failure text, other writers in every window between the read and the replace, files
// that are not rewritten, the temporary files of others, permissions, hard links, batches of
// many files and store_dump --edit. The window's batches off the main thread, with the reload
// after them, are the shell's (tests/varnel/shell/store_steps_test.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/file_replace.h"
#include "base/format.h"
#include "base/fs.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/dates.h"
#include "varnel/store/task_write.h"
#include "varnel/store/task_write_queue.h"

namespace {

using store_tree::Tree;
using store_tree::task;

constexpr const char* today = "2026-03-04";

struct Dated {
    const char* status;
    const char* started;
    const char* finished;
    const char* reason;
    const char* running;
    const char* branch;
};

struct Rule_Case {
    const char* name;
    Dated before;
    varnel::Task_Edit edit;
    Dated after;
};

TEST(TaskWrite, EditRules) {
    const Rule_Case cases[] = {
        {"ready to in-progress sets started", {"ready", "", "", "", "", ""}, {.status = "in-progress"},
         {"in-progress", today, "", "", "", ""}},
        {"ready to in-progress keeps a started date", {"ready", "2026-01-01", "", "", "", ""}, {.status = "in-progress"},
         {"in-progress", "2026-01-01", "", "", "", ""}},
        {"in-progress to done", {"in-progress", "2026-01-01", "", "", "agent", "feat"}, {.status = "done"},
         {"done", "2026-01-01", today, "", "", "feat"}},
        {"done to in-progress", {"done", "", "2026-02-01", "why", "", ""}, {.status = "in-progress"},
         {"in-progress", today, "", "", "", ""}},
        {"done to ready", {"done", "2026-01-01", "2026-02-01", "why", "", ""}, {.status = "ready"},
         {"ready", "2026-01-01", "", "", "", ""}},
        {"canceled to done keeps the reason", {"canceled", "", "2026-02-01", "duplicate", "", ""}, {.status = "done"},
         {"done", "", today, "duplicate", "", ""}},
        {"ready to canceled with a reason", {"ready", "", "", "", "agent", "b"}, {.status = "canceled", .reason = "dup"},
         {"canceled", "", today, "dup", "", "b"}},
        {"to canceled without a reason empties it", {"in-progress", "", "", "old", "", ""}, {.status = "canceled"},
         {"canceled", "", today, "", "", ""}},
        {"a reason without canceled is ignored", {"ready", "", "", "", "", ""}, {.status = "proposed", .reason = "x"},
         {"proposed", "", "", "", "", ""}},
        {"the same status changes no date", {"done", "", "2026-02-01", "r", "agent", ""}, {.status = "done"},
         {"done", "", "2026-02-01", "r", "agent", ""}},
        {"done to a project's own status", {"done", "", "2026-02-01", "r", "", ""}, {.status = "review"},
         {"review", "", "", "", "", ""}},
        {"clear_running alone", {"in-progress", "", "", "", "agent", "feat"}, {.clear_running = true},
         {"in-progress", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        varnel::Task_Fields f;
        f.status = c.before.status, f.started = c.before.started, f.finished = c.before.finished;
        f.reason = c.before.reason, f.running = c.before.running, f.branch = c.before.branch;
        varnel::task_edit_apply(c.edit, today, &f);
        EXPECT_EQ(f.status, c.after.status);
        EXPECT_EQ(f.started, c.after.started);
        EXPECT_EQ(f.finished, c.after.finished);
        EXPECT_EQ(f.reason, c.after.reason);
        EXPECT_EQ(f.running, c.after.running);
        EXPECT_EQ(f.branch, c.after.branch);
    }

    varnel::Task_Fields f;
    f.hardness = "easy", f.order = 4;
    varnel::task_edit_apply({.hardness = "hard", .order = -2}, today, &f);
    EXPECT_EQ(f.hardness, "hard");
    EXPECT_EQ(f.order, -2);
    varnel::task_edit_apply({.order = 0}, today, &f);
    EXPECT_EQ(f.order, 0);
    EXPECT_EQ(f.hardness, "hard");  // an empty hardness leaves it
}

// A column of tasks "a", "b", ... in card order with these order values, and a task "x" of
// another status (order 0) that a move can bring in.
struct Reorder_Case {
    const char* name;
    std::vector<int64_t> orders;
    char moved;          // 'x': brought in from another status
    int64_t index;
    const char* edits;   // each "PATH[ STATUS] order N; "
    size_t at;
};

TEST(TaskWrite, ReorderEditsOnlyWhatChanges) {
    const Reorder_Case cases[] = {
        {"increasing orders dropped back in place write nothing", {1, 2, 3}, 'b', 1, "", 1},
        {"in place, only the values not yet increasing", {1, 1, 3}, 'a', 0, "b order 2; ", 0},
        {"two places down", {1, 1, 1}, 'a', 2, "c order 2; a order 3; ", 2},
        {"from another status: one above the project's largest", {1, 1, 1}, 'x', 1,
         "x ready order 2; b order 3; c order 4; ", 1},
        {"an index past the end lands last", {1, 2}, 'x', 9, "x ready order 3; ", 2},
        {"an index before the start lands first", {4, 5}, 'x', -3, "x ready order 4; a order 5; b order 6; ", 0},
    };
    for (const Reorder_Case& c : cases) {
        varnel::Project project;
        std::vector<int64_t> column;
        for (size_t i = 0; i < c.orders.size(); i++) {
            varnel::Task& t = project.tasks.emplace_back();
            t.path = std::string(1, char('a' + i));
            t.fields.status = "ready";
            t.fields.order = c.orders[i];
            column.push_back(int64_t(i));
        }
        varnel::Task& x = project.tasks.emplace_back();
        x.path = "x";
        x.fields.status = "proposed";
        const int64_t moved = c.moved == 'x' ? int64_t(project.tasks.size()) - 1 : int64_t(c.moved - 'a');
        const varnel::Task_Reorder reorder =
            varnel::task_reorder(project, column, moved, c.moved == 'x' ? "ready" : "", c.index);
        std::string edits;
        for (const varnel::Task_Edit& e : reorder.edits) {
            edits += e.path;
            if (!e.status.empty()) edits += " " + e.status;
            if (e.order) edits += " order " + std::to_string(*e.order);
            edits += "; ";
        }
        EXPECT_EQ(edits, c.edits) << c.name;
        EXPECT_EQ(reorder.at, c.at) << c.name;
        EXPECT_EQ(reorder.count, c.orders.size() + (c.moved == 'x' ? 1 : 0)) << c.name;
    }
}

TEST(TaskWrite, CanonicalHeader) {
    // One line, keys in another order, JSON5, other keys with nested values and a key given
    // twice; a body with "---" lines and blank lines at its start.
    const std::string text =
        "---\n"
        "{zeta: 3, branch: 'feat', id: 7, alpha: {b: 1, a: [1, 2.50, {}], c: []}, title: \"Fix \\\"it\\\"\\tnow\","
        " tags: ['a', 'b'], big: 12345678901234567890, status: 'ready', area: '', created: '2026-01-01',"
        " reason: null, flag: true, none: null, hex: 0x10, dup: 1, dup: 2, running: 'agent-1', blocked_by: [3, 4],"
        " \"\xC3\xA9t\xC3\xA9\": \"\xE2\x80\x8B\"}\n"
        "---\n"
        "\n\n---\nkept --- as it is\r\n";
    const std::string expected =
        "---\n"
        "{\n"
        "  \"id\": 7,\n"
        "  \"title\": \"Fix \\\"it\\\"\\tnow\",\n"
        "  \"status\": \"in-progress\",\n"
        "  \"hardness\": \"\",\n"
        "  \"area\": \"\",\n"
        "  \"tags\": [\n"
        "    \"a\",\n"
        "    \"b\"\n"
        "  ],\n"
        "  \"order\": 0,\n"
        "  \"blocked_by\": [\n"
        "    3,\n"
        "    4\n"
        "  ],\n"
        "  \"created\": \"2026-01-01\",\n"
        "  \"started\": \"2026-03-04\",\n"
        "  \"finished\": null,\n"
        "  \"reason\": null,\n"
        "  \"running\": \"agent-1\",\n"
        "  \"branch\": \"feat\",\n"
        "  \"alpha\": {\n"
        "    \"b\": 1,\n"
        "    \"a\": [\n"
        "      1,\n"
        "      2.50,\n"
        "      {}\n"
        "    ],\n"
        "    \"c\": []\n"
        "  },\n"
        "  \"big\": 12345678901234567890,\n"
        "  \"dup\": 2,\n"
        "  \"flag\": true,\n"
        "  \"hex\": 16,\n"
        "  \"none\": null,\n"
        "  \"zeta\": 3,\n"
        "  \"\xC3\xA9t\xC3\xA9\": \"\\u200b\"\n"
        "}\n"
        "---\n"
        "\n\n---\nkept --- as it is\r\n";
    std::string out, reason;
    ASSERT_TRUE(varnel::task_edit_text({.status = "in-progress"}, text, today, &out, &reason)) << reason;
    EXPECT_EQ(out, expected);

    // A header without keys gets all fourteen; the body after a closing line without "\n".
    ASSERT_TRUE(varnel::task_edit_text({}, "---\n{}\n---", today, &out, &reason));
    EXPECT_EQ(out,
              "---\n{\n  \"id\": 0,\n  \"title\": \"\",\n  \"status\": \"\",\n  \"hardness\": \"\",\n"
              "  \"area\": \"\",\n  \"tags\": [],\n  \"order\": 0,\n  \"blocked_by\": [],\n  \"created\": null,\n"
              "  \"started\": null,\n  \"finished\": null,\n  \"reason\": null,\n  \"running\": null,\n"
              "  \"branch\": null\n}\n---\n");

    // What it writes reads back the same, and writing it again changes nothing.
    std::string again;
    ASSERT_TRUE(varnel::task_edit_text({}, expected, today, &again, &reason));
    EXPECT_EQ(again, expected);
}

// The hidden temporary files of a replace left in a folder.
std::vector<std::string> temporaries(const Tree& tree, std::string_view folder = {}) {
    std::vector<base::File_Info> entries;
    base::list_folder(tree.path(folder), &entries);
    std::vector<std::string> out;
    for (const auto& e : entries)
        if (e.name.ends_with(base::replace_temporary_suffix)) out.push_back(e.name);
    return out;
}

// Writes through a descriptor of its own, as an agent does, without waiting on a lease: a
// write that would wait (the file is held with its lease) is left undone, and false.
bool write_in_place(const std::string& path, std::string_view text, int flags) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

struct Failure_Case {
    const char* name;
    std::string text;
    const char* reason;
};

TEST(TaskWrite, FailuresLeaveTheFileAlone) {
    const Failure_Case cases[] = {
        {"no frontmatter", "Just a note.\n", "it has no --- frontmatter"},
        {"no closing line", "---\n{}\n", "it has no --- frontmatter"},
        {"not JSON", "---\n{id: }\n---\nbody", "its frontmatter is not valid JSON"},
        {"a wrong type", "---\n{\"id\": \"seven\"}\n---\n", "its frontmatter is not valid JSON"},
        {"an array", "---\n[1]\n---\n", "its frontmatter is not valid JSON"},
        {"null", "---\nnull\n---\n", "its frontmatter is not a JSON object"},
        // Written back, the invalid bytes would become U+FFFD and the two keys one.
        {"keys apart only in invalid UTF-8", "---\n{\"x\xff\": 1, \"x\xfe\": 2}\n---\n", "its frontmatter is not valid UTF-8"},
        {"a string of invalid UTF-8", "---\n{\"title\": \"caf\xe9\"}\n---\n", "its frontmatter is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.file("t.md", c.text);
        std::string reason;
        EXPECT_FALSE(varnel::task_write({.path = tree.path("t.md"), .status = "done"}, today, &reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(tree.read("t.md"), c.text);
        EXPECT_TRUE(temporaries(tree).empty());
    }

    Tree tree;
    tree.folder("folder.md");
    tree.fifo("fifo.md");
    struct Unreadable { const char* name; const char* reason; };
    const Unreadable unreadable[] = {
        {"missing.md", "could not read it: Not_Exist"},
        {"folder.md", "could not read it: EISDIR"},
        {"fifo.md", "could not read it: EINVAL"},
    };
    for (const auto& u : unreadable) {
        SCOPED_TRACE(u.name);
        std::string reason;
        EXPECT_FALSE(varnel::task_write({.path = tree.path(u.name), .status = "done"}, today, &reason));
        EXPECT_EQ(reason, u.reason);
        EXPECT_TRUE(temporaries(tree).empty());
    }
}

// The writer of each window between the read and the replace, played once, on the first
// attempt; whatever it wrote must survive, and a save reported must be on disk.
struct Window_Case {
    const char* name;
    base::Replace_Stage stage;
    std::function<void(Tree&)> agent;
    bool vanishes;       // the agent deleted or moved the file: it must stay gone
    bool with_fallback;  // also on the rename fallback's path, which cannot see what lands by
                         // name between its check and its rename (a replace, a delete)
};

TEST(TaskWrite, AnotherWriterWins) {
    using Stage = base::Replace_Stage;
    const std::string original = task(R"("id": 1, "status": "ready")", "Body.\n");
    const Window_Case cases[] = {
        {"rewritten in place before the check", Stage::Written,
         [](Tree& t) { write_in_place(t.path("t.md"), task(R"("id": 1, "status": "ready", "title": "Agent")"), O_TRUNC); },
         false, true},
        {"appended between the check and the replace", Stage::Checked,
         [](Tree& t) { write_in_place(t.path("t.md"), "Agent\n", O_APPEND); }, false, true},
        {"same size with the time set back", Stage::Checked,
         [&](Tree& t) {
             base::File_Info before;
             base::stat_path(t.path("t.md"), &before);
             write_in_place(t.path("t.md"), store_tree::replace_all(original, "Body.", "Agent"), 0);
             t.touch("t.md", before.mtime_ns);
         },
         false, true},
        {"replaced by rename", Stage::Checked,
         [](Tree& t) {
             t.file("agent.tmp", task(R"("id": 1, "status": "ready")", "Agent\n"));
             base::rename_path(t.path("agent.tmp"), t.path("t.md"));
         },
         false, false},
        {"written through an old descriptor after the replace", Stage::Exchanged,
         [](Tree& t) {
             // The displaced version sits at the temporary name, or is unlinked on the
             // fallback's path; either way the agent's descriptor still reaches it.
             std::vector<std::string> names = temporaries(t);
             if (!names.empty()) write_in_place(t.path(names[0]), "Agent\n", O_APPEND);
         },
         false, false},
        {"deleted", Stage::Checked, [](Tree& t) { t.remove("t.md"); }, true, false},
        {"archived", Stage::Checked,
         [](Tree& t) {
             t.folder("archive");
             base::rename_path(t.path("t.md"), t.path("archive/t.md"));
         },
         true, true},
    };
    for (bool fallback : {false, true}) {
        for (const auto& c : cases) {
            if (fallback && !c.with_fallback) continue;
            SCOPED_TRACE(std::string(c.name) + (fallback ? ", by rename" : ", by exchange"));
            Tree tree;
            tree.file("t.md", original);
            int calls = 0;
            varnel::Task_Write_Hooks hooks{.no_lease = true};
            hooks.replace.no_exchange = fallback;
            hooks.replace.at_stage = [&](Stage s) {
                if (s == c.stage && calls++ == 0) c.agent(tree);
            };
            std::string reason;
            const bool saved = varnel::task_write({.path = tree.path("t.md"), .status = "done"}, today, &reason, hooks);
            EXPECT_EQ(calls, c.vanishes ? 1 : 2) << "the window was reached once, then saved again";
            EXPECT_TRUE(temporaries(tree).empty());
            if (c.vanishes) {
                EXPECT_FALSE(saved);
                EXPECT_EQ(reason, "it was deleted or moved meanwhile");
                EXPECT_FALSE(base::path_exists(tree.path("t.md")));
                if (base::path_exists(tree.path("archive/t.md"))) {
                    EXPECT_EQ(tree.read("archive/t.md"), original);
                }
                continue;
            }
            ASSERT_TRUE(saved) << reason;
            const std::string text = tree.read("t.md");
            EXPECT_NE(text.find("Agent"), std::string::npos) << text;
            EXPECT_EQ(varnel::read_task(tree.path("t.md")).fields.status, "done");
        }
    }
}

TEST(TaskWrite, KeptChangingWhileSaving) {
    Tree tree;
    tree.file("t.md", task(R"("id": 1, "status": "ready")"));
    int writes = 0;
    varnel::Task_Write_Hooks hooks{.no_lease = true};
    hooks.replace.at_stage = [&](base::Replace_Stage s) {
        if (s == base::Replace_Stage::Checked) write_in_place(tree.path("t.md"), std::string(size_t(++writes), '!'), O_APPEND);
    };
    std::string reason;
    EXPECT_FALSE(varnel::task_write({.path = tree.path("t.md"), .status = "done"}, today, &reason, hooks));
    EXPECT_EQ(reason, "it kept changing while saving");
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(tree.read("t.md"), task(R"("id": 1, "status": "ready")") + "!!!!!!");
    EXPECT_TRUE(temporaries(tree).empty());
}

// Two instances saving one file at once, each with its own temporary file: the second waits
// for the first (a child process started in each window of the first), and both edits land.
TEST(TaskWrite, TwoWritersBothLand) {
    for (base::Replace_Stage stage :
         {base::Replace_Stage::Written, base::Replace_Stage::Checked, base::Replace_Stage::Exchanged}) {
        SCOPED_TRACE(int(stage));
        Tree tree;
        tree.file("t.md", task(R"("id": 1, "status": "ready")"));
        const std::string path = tree.path("t.md");
        pid_t child = -1;
        varnel::Task_Write_Hooks hooks;
        hooks.replace.at_stage = [&](base::Replace_Stage s) {
            if (s != stage || child >= 0) return;
            child = fork();
            if (child == 0) {
                // Without the parent's descriptors, whose locks a copy would keep.
                ::close_range(3, ~0u, 0);
                std::string inner;
                _exit(varnel::task_write({.path = path, .order = 9}, today, &inner) ? 0 : 1);
            }
        };
        std::string reason;
        EXPECT_TRUE(varnel::task_write({.path = path, .hardness = "hard"}, today, &reason, hooks)) << reason;
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(status, 0);
        const varnel::Task t = varnel::read_task(path);
        EXPECT_EQ(t.fields.hardness, "hard");
        EXPECT_EQ(t.fields.order, 9);
        EXPECT_TRUE(temporaries(tree).empty());
    }
}

// With the file's lease: a writer that holds it open is waited for and then refused, and
// one that opens it during the save waits, and what it writes lands.
TEST(TaskWrite, WritersHoldingTheFile) {
    Tree tree;
    const std::string first = "---\n{ id: 1, title: \"T\", status: \"ready\" }\n---\n# Body\nfirst half\n";
    tree.file("t.md", "");
    const std::string path = tree.path("t.md");
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, first.data(), first.size()), ssize_t(first.size()));
    std::string reason;
    const bool saved = varnel::task_write({.path = path, .status = "done"}, today, &reason);
    ASSERT_EQ(::write(fd, "second half\n", 12), 12);
    ::close(fd);
    {
        base::Held_File probe;
        ASSERT_EQ(probe.open(path, 1 << 20), 0);
        if (!probe.leased()) GTEST_SKIP() << "the file system grants no lease here";
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(reason, "another program has it open for writing");
    EXPECT_EQ(tree.read("t.md"), first + "second half\n");

    // A writer that opens the file while it is being replaced (a child process, blocking in
    // open as an agent would): whichever comes first, its line and the edit are both there.
    tree.file("t.md", task(R"("id": 1, "status": "ready")"));
    pid_t child = -1;
    varnel::Task_Write_Hooks hooks;
    hooks.replace.at_stage = [&](base::Replace_Stage s) {
        if (s != base::Replace_Stage::Checked || child >= 0) return;
        child = fork();
        if (child == 0) {
            ::close_range(3, ~0u, 0);
            int f = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            _exit(f >= 0 && ::write(f, "Agent\n", 6) == 6 ? 0 : 1);
        }
    };
    EXPECT_TRUE(varnel::task_write({.path = path, .status = "done"}, today, &reason, hooks)) << reason;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(status, 0);
    EXPECT_NE(tree.read("t.md").find("Agent\n"), std::string::npos);
    EXPECT_EQ(varnel::read_task(path).fields.status, "done");

    // One that asks to open it just after the exchange (without waiting) breaks the lease:
    // the exchange is undone and the save done again.
    tree.file("t.md", task(R"("id": 1, "status": "ready")"));
    int breaks = 0;
    hooks.replace.at_stage = [&](base::Replace_Stage s) {
        if (s != base::Replace_Stage::Exchanged || breaks > 0) return;
        std::vector<std::string> names = temporaries(tree);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_FALSE(write_in_place(tree.path(names[0]), "x", O_APPEND));  // it would wait
        breaks++;
    };
    int attempts = 0;
    auto counting = hooks.replace.at_stage;
    hooks.replace.at_stage = [&](base::Replace_Stage s) {
        if (s == base::Replace_Stage::Written) attempts++;
        counting(s);
    };
    EXPECT_TRUE(varnel::task_write({.path = path, .status = "done"}, today, &reason, hooks)) << reason;
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(varnel::read_task(path).fields.status, "done");
    EXPECT_TRUE(temporaries(tree).empty());
}

TEST(TaskWrite, FilesThatAreNotRewritten) {
    Tree tree;
    const std::string original = task(R"("id": 1, "status": "ready")");
    tree.file("target.md", original);
    tree.link("link.md", "target.md");
    tree.file("readonly.md", original);
    ASSERT_EQ(chmod(tree.path("readonly.md").c_str(), 0444), 0);
    tree.file("large.md", original);
    ASSERT_EQ(truncate(tree.path("large.md").c_str(), 17 << 20), 0);
    // Replaced, the name saved would part from the other: "twin.md" would keep the old header.
    tree.file("linked.md", original);
    ASSERT_EQ(::link(tree.path("linked.md").c_str(), tree.path("twin.md").c_str()), 0);
    tree.file("thrice.md", original);
    ASSERT_EQ(::link(tree.path("thrice.md").c_str(), tree.path("thrice-2.md").c_str()), 0);
    ASSERT_EQ(::link(tree.path("thrice.md").c_str(), tree.path("thrice-3.md").c_str()), 0);
    // Under the limit as it stands; its header in the canonical layout would take it over.
    const std::string compact = "---\n{\"id\":1,\"status\":\"ready\",\"tags\":[\"a\",\"b\"]}\n---\n";
    tree.file("near.md", compact + std::string(varnel::task_file_limit - 100 - compact.size(), 'x'));
    // Holes after the header: a rewrite would give the file its whole size on the disk.
    tree.file("sparse.md", original);
    ASSERT_EQ(truncate(tree.path("sparse.md").c_str(), 10 << 20), 0);
    bool holes_told = false;
    if (int fd = ::open(tree.path("sparse.md").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        holes_told = ::lseek(fd, 0, SEEK_HOLE) < (10 << 20);
        ::close(fd);
    }
    struct Case { const char* name; const char* reason; };
    const Case cases[] = {
        {"link.md", "it is a symbolic link"},
        {"readonly.md", "could not write it: Permission_Denied"},
        {"large.md", "it is 17825792 bytes, over the 16 MiB a task file may have"},
        {"near.md", "the saved header would make it larger than the 16 MiB a task file may have"},
        {"linked.md", "it has another name (a hard link) that would keep the old text"},
        {"thrice.md", "it has 2 other names (hard links) that would keep the old text"},
        {"sparse.md", "it is a sparse file (with holes) that a save would write out whole"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.name) == "sparse.md" && !holes_told) continue;  // the file system cannot tell
        base::File_Info before, after;
        ASSERT_EQ(base::lstat_path(tree.path(c.name), &before), 0);
        const std::string text = tree.read(c.name);
        std::string reason;
        EXPECT_FALSE(varnel::task_write({.path = tree.path(c.name), .status = "done"}, today, &reason));
        EXPECT_EQ(reason, c.reason);
        ASSERT_EQ(base::lstat_path(tree.path(c.name), &after), 0);
        EXPECT_EQ(after.mode, before.mode);
        EXPECT_EQ(after.size, before.size);
        EXPECT_EQ(after.mtime_ns, before.mtime_ns);
        EXPECT_TRUE(tree.read(c.name) == text) << "the file changed";
    }
    EXPECT_EQ(tree.read("target.md"), original);
    EXPECT_EQ(tree.read("twin.md"), original);

    // A hard link made while the save goes on, before the check or between it and the
    // exchange: the save is refused on its next attempt, and both names keep one text.
    for (base::Replace_Stage stage : {base::Replace_Stage::Written, base::Replace_Stage::Checked}) {
        SCOPED_TRACE(int(stage));
        if (base::path_exists(tree.path("late-twin.md"))) tree.remove("late-twin.md");
        tree.file("late.md", original);
        varnel::Task_Write_Hooks hooks;
        hooks.replace.at_stage = [&](base::Replace_Stage s) {
            if (s == stage && !base::path_exists(tree.path("late-twin.md"))) {
                ASSERT_EQ(::link(tree.path("late.md").c_str(), tree.path("late-twin.md").c_str()), 0);
            }
        };
        std::string reason;
        EXPECT_FALSE(varnel::task_write({.path = tree.path("late.md"), .status = "done"}, today, &reason, hooks));
        EXPECT_EQ(reason, "it has another name (a hard link) that would keep the old text");
        EXPECT_EQ(tree.read("late.md"), original);
        EXPECT_EQ(tree.read("late-twin.md"), original);
    }
    EXPECT_EQ(varnel::read_task(tree.path("large.md")).error,
              "Could not read the file: it is 17825792 bytes, over the 16 MiB a task file may have");
    EXPECT_TRUE(temporaries(tree).empty());
}

// The temporary files lying around: what belongs to a writer that died is removed once it is
// provably stale; what may be alive, or is not such a file at all, stays.
TEST(TaskWrite, TemporaryFilesOfOthers) {
    Tree tree;
    const std::string long_name = std::string(247, 'n') + ".md";  // 250 bytes
    tree.file(long_name, task(R"("id": 1, "status": "ready")"));
    tree.file("t.md", task(R"("id": 1, "status": "ready")"));
    tree.folder("t.md.varnel-tmp");                       // the name of an older writer's
    tree.file(".t.md.0000000000000001.varnel-tmp", "a writer that died");
    tree.file(".t.md.0000000000000002.varnel-tmp", "a writer that lives");
    tree.folder(".t.md.0000000000000003.varnel-tmp");
    tree.file("victim.txt", "keep me");
    tree.link(".t.md.0000000000000004.varnel-tmp", "victim.txt");
    int live = ::open(tree.path(".t.md.0000000000000002.varnel-tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX), 0);

    // Young ones may belong to a writer that has not taken its lock yet: all stay.
    std::string reason;
    EXPECT_TRUE(varnel::task_write({.path = tree.path("t.md"), .status = "done"}, today, &reason)) << reason;
    EXPECT_EQ(temporaries(tree).size(), 5u);

    varnel::Task_Write_Hooks hooks;
    hooks.replace.stale_after_ns = 1;
    EXPECT_TRUE(varnel::task_write({.path = tree.path(long_name), .status = "done"}, today, &reason, hooks)) << reason;
    ::close(live);
    std::vector<std::string> left = temporaries(tree);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".t.md.0000000000000002.varnel-tmp", ".t.md.0000000000000003.varnel-tmp",
                                              ".t.md.0000000000000004.varnel-tmp", "t.md.varnel-tmp"}));
    EXPECT_EQ(tree.read("victim.txt"), "keep me");
    EXPECT_EQ(varnel::read_task(tree.path(long_name)).fields.status, "done");
}

TEST(TaskWrite, PermissionBitsAreKept) {
    for (mode_t mode : {0600, 0664, 0640, 0755}) {
        SCOPED_TRACE(mode);
        Tree tree;
        tree.file("t.md", task(R"("status": "ready")"));
        ASSERT_EQ(chmod(tree.path("t.md").c_str(), mode), 0);
        std::string reason;
        ASSERT_TRUE(varnel::task_write({.path = tree.path("t.md"), .status = "done"}, today, &reason)) << reason;
        base::File_Info info;
        ASSERT_EQ(base::stat_path(tree.path("t.md"), &info), 0);
        EXPECT_EQ(info.mode & 07777, mode);
    }
}

// Whether some process waits in open() for a lease of this one to be given up (the kernel's
// list of locks shows the lease as breaking), looked for up to two seconds.
bool lease_break_waits() {
    for (int look = 0; look < 200; look++) {
        std::string locks;
        if (base::read_entire_file("/proc/locks", &locks) == 0 && locks.find("BREAKING") != std::string::npos) return true;
        ::usleep(10000);
    }
    return false;
}

// An agent renames its rewrite over the file between the save's check and its exchange, and
// another program opens the file just after the exchange, to read it or to write it: it waits
// for the save to decide, then finds the agent's text, never the save's text made from the
// version before it, and what it writes stays.
TEST(TaskWrite, AnOpenRightAfterAnExchangeFindsTheOtherWritersText) {
    const std::string original = task(R"("id": 1, "status": "ready")", "Body.\n");
    const std::string agents = task(R"("id": 1, "status": "ready")", "Agent\n");
    for (bool writes : {false, true}) {
        SCOPED_TRACE(writes ? "a writer" : "a reader");
        Tree tree;
        tree.file("t.md", original);
        const std::string path = tree.path("t.md");
        {
            base::Held_File probe;
            ASSERT_EQ(probe.open(path, 1 << 20), 0);
            if (!probe.leased()) GTEST_SKIP() << "the file system grants no lease here";
        }
        pid_t child = -1;
        bool waited = false;
        varnel::Task_Write_Hooks hooks;
        hooks.replace.at_stage = [&](base::Replace_Stage s) {
            if (s == base::Replace_Stage::Checked && child < 0) {
                tree.file("agent.tmp", agents);
                base::rename_path(tree.path("agent.tmp"), path);
            }
            if (s != base::Replace_Stage::Exchanged || child >= 0) return;
            child = fork();
            if (child == 0) {
                ::close_range(3, ~0u, 0);
                if (writes) {
                    int f = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                    _exit(f >= 0 && ::write(f, "Writer\n", 7) == 7 ? 0 : 1);
                }
                std::string seen;
                _exit(base::read_entire_file(path, &seen) == 0 &&
                              base::write_entire_file(tree.path("seen"), seen) == 0
                          ? 0
                          : 1);
            }
            waited = lease_break_waits();
        };
        std::string reason;
        EXPECT_TRUE(varnel::task_write({.path = path, .status = "done"}, today, &reason, hooks)) << reason;
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(waited) << "the open did not wait for the save";
        if (!writes) {
            // The reader's open waits for the save to decide; the read after it finds the
            // agent's text, or, when the save's next attempt lands before the read, that
            // attempt's edit of the agent's text: never the version before the agent's.
            const std::string seen = tree.read("seen");
            EXPECT_TRUE(seen == agents || (seen.find("Agent\n") != std::string::npos &&
                                           seen.find("Body.\n") == std::string::npos &&
                                           varnel::parse_task(path, seen).fields.status == "done"))
                << seen;
        }
        const std::string now = tree.read("t.md");
        EXPECT_NE(now.find("Agent\n"), std::string::npos) << now;
        if (writes) {
            EXPECT_NE(now.find("Writer\n"), std::string::npos) << now;
        }
        EXPECT_EQ(varnel::read_task(path).fields.status, "done");
        EXPECT_TRUE(temporaries(tree).empty());
    }
}

// The same race when the agent keeps the file it renamed into place open (so that it may not be
// taken over), with another program opening the file by name at each moment of the undo, or
// none: the agent's rewrite is on the disk, and what the opener read or wrote is made from it;
// or the save says that it failed. It never says "Saved" over an agent's rename it undid.
TEST(TaskWrite, AnAgentsRenameThatItHoldsOpenIsNeverUndoneUnseen) {
    const std::string original = task(R"("id": 1, "status": "ready")", "Body.\n");
    const std::string agents = task(R"("id": 1, "status": "ready")", "Agent\n");
    struct Case {
        const char* name;
        base::Replace_Stage opens_at;  // Written: nobody opens it
        bool writes;
        bool edits = false;  // the reader waits for its open, then renames what it read, edited, over the file
    };
    const Case cases[] = {
        {"nobody opens it", base::Replace_Stage::Written, false},
        {"a reader waits from the exchange on", base::Replace_Stage::Exchanged, false},
        {"a writer waits from the exchange on", base::Replace_Stage::Exchanged, true},
        {"a reader comes as the exchange is undone", base::Replace_Stage::Undoing, false},
        {"an editor comes as the exchange is undone", base::Replace_Stage::Undoing, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.file("t.md", original);
        const std::string path = tree.path("t.md");
        {
            base::Held_File probe;
            ASSERT_EQ(probe.open(path, 1 << 20), 0);
            if (!probe.leased()) GTEST_SKIP() << "the file system grants no lease here";
        }
        int agent = -1;
        pid_t child = -1;
        varnel::Task_Write_Hooks hooks;
        hooks.replace.at_stage = [&](base::Replace_Stage s) {
            if (s == base::Replace_Stage::Checked && agent < 0) {
                // The agent's rewrite, renamed over the task and kept open for writing.
                const std::string mine = tree.path("agent.tmp");
                agent = ::open(mine.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                ASSERT_GE(agent, 0);
                ASSERT_EQ(::write(agent, agents.data(), agents.size()), ssize_t(agents.size()));
                base::rename_path(mine, path);
            }
            if (s != c.opens_at || c.opens_at == base::Replace_Stage::Written || child >= 0) return;
            child = fork();
            if (child == 0) {
                ::close_range(3, ~0u, 0);
                if (c.writes) {
                    int f = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                    _exit(f >= 0 && ::write(f, "Writer\n", 7) == 7 ? 0 : 1);
                }
                std::string seen;
                if (c.edits) {
                    // As `sed -i` does: an open that waits for the save's lease, a read, and the
                    // edited text renamed over the file.
                    const int f = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                    char buffer[4096];
                    for (ssize_t n; f >= 0 && (n = ::read(f, buffer, sizeof buffer)) > 0;) seen.append(buffer, size_t(n));
                    _exit(f >= 0 && base::write_entire_file(tree.path("seen"), seen) == 0 &&
                                  base::write_entire_file(tree.path("editor.tmp"), seen + "Editor\n") == 0 &&
                                  base::rename_path(tree.path("editor.tmp"), path) == 0
                              ? 0
                              : 1);
                }
                _exit(base::read_entire_file(path, &seen) == 0 && base::write_entire_file(tree.path("seen"), seen) == 0
                          ? 0
                          : 1);
            }
            EXPECT_TRUE(lease_break_waits()) << "the open did not wait for the save";
        };
        std::string reason;
        const bool saved = varnel::task_write({.path = path, .status = "done"}, today, &reason, hooks);
        if (child >= 0) {
            int status = -1;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_EQ(status, 0);
        }
        if (agent >= 0) ::close(agent);
        const std::string now = tree.read("t.md");
        if (c.edits) {
            // The editor read the text being undone and wrote on it: the agent's rewrite is
            // gone by the editor's hand, and the save may not say that it was saved.
            EXPECT_FALSE(saved) << "saved though the editor wrote on the text being undone:\n" << now;
            EXPECT_NE(now.find("Editor\n"), std::string::npos) << now;
            EXPECT_TRUE(temporaries(tree).empty());
            continue;
        }
        EXPECT_NE(now.find("Agent\n"), std::string::npos) << (saved ? "saved: " : "not saved: ") << reason << "\n" << now;
        EXPECT_EQ(now.find("Body.\n"), std::string::npos) << now;
        if (saved) {
            EXPECT_EQ(varnel::read_task(path).fields.status, "done");
        } else {
            EXPECT_FALSE(reason.empty());
        }
        if (c.writes) {
            EXPECT_NE(now.find("Writer\n"), std::string::npos) << now;
        }
        // A reader that opened the file before the save looked again reads the agent's text; one
        // that came as the exchange was undone may read the text being undone, and then the
        // save says that it failed.
        if (c.opens_at == base::Replace_Stage::Undoing) {
            EXPECT_FALSE(saved) << "saved though a program read the text being undone";
        }
        if (child >= 0 && !c.writes && saved) {
            const std::string seen = tree.read("seen");
            EXPECT_NE(seen.find("Agent\n"), std::string::npos) << "the reader read the text being undone:\n" << seen;
        }
        EXPECT_TRUE(temporaries(tree).empty());
    }
}

// A batch: two groups' worth of files, a second edit of one file (applied to what the first
// wrote), a file that cannot be saved, and one that an agent rewrites on the first attempt.
TEST(TaskWrite, BatchOfManyFiles) {
    Tree tree;
    std::vector<varnel::Task_Edit> edits;
    const size_t files = varnel::task_write_group + 6;
    for (size_t i = 0; i < files; i++) {
        const std::string name = base::format("%04zu-t.md", i + 1);
        tree.file(name, task(base::format(R"("id": %zu, "status": "ready")", i + 1)));
        edits.push_back({.path = tree.path(name), .order = int64_t(i)});
    }
    tree.file("bad.md", "no header");
    edits.push_back({.path = tree.path("bad.md"), .status = "done"});
    edits.push_back({.path = tree.path("0001-t.md"), .status = "done"});
    int rewrites = 0;
    varnel::Task_Write_Hooks hooks{.no_lease = true};
    hooks.replace.at_stage = [&](base::Replace_Stage s) {
        if (s == base::Replace_Stage::Checked && rewrites++ == 3)
            write_in_place(tree.path("0004-t.md"), "Agent\n", O_APPEND);
    };
    const std::vector<varnel::Task_Write_Result> results = varnel::task_write_all(edits, today, hooks);
    ASSERT_EQ(results.size(), edits.size());
    for (size_t i = 0; i < files; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(results[i].saved) << results[i].reason;
        EXPECT_EQ(varnel::read_task(edits[i].path).fields.order, int64_t(i));
    }
    EXPECT_FALSE(results[files].saved);
    EXPECT_EQ(results[files].reason, "it has no --- frontmatter");
    EXPECT_TRUE(results[files + 1].saved);
    const varnel::Task first = varnel::read_task(tree.path("0001-t.md"));
    EXPECT_EQ(first.fields.status, "done");
    EXPECT_EQ(first.fields.order, 0);
    EXPECT_NE(tree.read("0004-t.md").find("Agent\n"), std::string::npos);
    EXPECT_TRUE(temporaries(tree).empty());
}

TEST(TaskWrite, StoreDumpEdit) {
    Tree tree;
    tree.file("0004-x.md", task(R"("id": 4, "status": "in-progress", "running": "agent", "branch": "b")"));
    int status = 0;
    const std::string tool = VARNEL_BUILD_DIR "/tests/store_dump --edit ";
    EXPECT_EQ(store_tree::run(tool + tree.path("0004-x.md") + " status=canceled reason=dup hardness=hard order=3 clear_running",
                              &status),
              "Saved 0004-x.md\n");
    EXPECT_EQ(status, 0);
    varnel::Task t = varnel::read_task(tree.path("0004-x.md"));
    EXPECT_EQ(t.fields.status, "canceled");
    EXPECT_EQ(t.fields.reason, "dup");
    EXPECT_EQ(t.fields.hardness, "hard");
    EXPECT_EQ(t.fields.order, 3);
    EXPECT_EQ(t.fields.branch, "");
    EXPECT_EQ(t.fields.finished, varnel::date_today());

    EXPECT_EQ(store_tree::run(tool + tree.path("gone.md") + " status=done", &status),
              "Could not save gone.md: could not read it: Not_Exist\n");
    EXPECT_EQ(status, 1);
}

}  // namespace
