// tests/varnel/store/archive_tree.h: the project of closed, open, linked and waited-on tasks and
// goals that the archive's tests run over, in the store's, the views' and the shell's tests.
#pragma once
#include <cstdint>
#include <string>

#include "tests/varnel/store/store_tree.h"

namespace archive_tree {

// A fixed day keeps the ages in the tests independent of the clock.
constexpr const char* today = "2025-06-15";
// Ends in a slash because file names are appended to it directly.
inline const std::string t = "p/docs/tasks/";

// The extra text is appended as it stands after the finished date, so further header fields must
// bring their own leading comma.
inline std::string closed(int64_t id, const char* finished, const char* extra = "") {
    return store_tree::task("\"id\": " + std::to_string(id) + R"(, "status": "done", "finished": ")" + finished + "\"" +
                            extra);
}

// The tests assert these ids, names and dates, so a task added here can change their expected
// lists and counts.
inline void project(store_tree::Tree& tree) {
    using store_tree::task;
    tree.file(t + "0001-old.md", closed(1, "2025-01-01"));
    tree.file(t + "0001-old/notes.txt", "the task's folder, which makes it a goal without tasks\n");
    tree.file(t + "0002-waited-on.md", closed(2, "2025-01-01"));
    tree.file(t + "0003-linked.md", closed(3, "2025-01-01"));
    tree.file(t + "0004-recent.md", closed(4, "2025-06-01"));
    tree.file(t + "0005-open.md", task(R"("id": 5, "status": "in-progress", "blocked_by": [2])"));
    // The link stands in the body alone, without a blocked_by, so 3 is held by a link and 2 by a
    // wait.
    tree.file(t + "0006-open-links.md", task(R"("id": 6, "status": "ready")", "See [3](0003-linked.md).\n"));
    // Waits on a member of goal 30, not on the goal itself, which still keeps the whole goal in
    // place.
    tree.file(t + "0007-open-outside.md", task(R"("id": 7, "status": "ready", "blocked_by": [31])"));
    tree.file(t + "20-done-goal.md", closed(20, "2025-01-01"));
    tree.file(t + "20-done-goal/0021-a.md", closed(21, "2025-01-02"));
    tree.file(t + "20-done-goal/0022-b.md", closed(22, "2025-01-03"));
    tree.file(t + "30-needed-goal.md", closed(30, "2025-01-01"));
    tree.file(t + "30-needed-goal/0031-c.md", closed(31, "2025-01-01"));
    tree.file(t + "40-open-goal.md", closed(40, "2025-01-01"));
    tree.file(t + "40-open-goal/0041-d.md", task(R"("id": 41, "status": "ready")"));
}

}  // namespace archive_tree
