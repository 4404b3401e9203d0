// tests/varnel/store/filter_tree.h: the projects the filter's and the goals' tests look at: one
// with statuses, hardness, areas and tags of every kind (p), and one with a goal (g).
#pragma once
#include <string>

#include "tests/varnel/store/store_tree.h"

namespace filter_tree {

// The tests name these tasks by id and spell out whole lists, so a changed field or an added task
// moves the expected results of several tests at once.
inline void project(store_tree::Tree& tree) {
    using store_tree::task;
    const std::string t = "p/docs/tasks/";
    tree.file(t + "0001-a.md", task(R"("id": 1, "status": "ready", "hardness": "easy", "area": "ui", "tags": ["x"])"));
    // Task 3 is still in progress, so this one is ready by status and yet blocked.
    tree.file(t + "0002-b.md", task(R"("id": 2, "status": "ready", "hardness": "hard", "area": "ui", "blocked_by": [3])"));
    tree.file(t + "0003-c.md", task(R"("id": 3, "status": "in-progress", "hardness": "medium", "area": "core")"));
    // Ready with a running mark: the mark decides, and the task counts as running.
    tree.file(t + "0004-d.md", task(R"("id": 4, "status": "ready", "hardness": "xl", "area": "ui", "running": "now")"));
    tree.file(t + "0005-e.md", task(R"("id": 5, "status": "proposed", "tags": ["x", "y"])"));
    tree.file(t + "0006-f.md", task(R"("id": 6, "status": "done", "finished": "2025-01-02")"));
    tree.file(t + "0007-g.md", task(R"("id": 7, "status": "done", "finished": "2025-03-01")"));
    // The same finish date as task 7, so that their order rests on the id.
    tree.file(t + "0008-h.md", task(R"("id": 8, "status": "canceled", "finished": "2025-03-01")"));
    tree.file(t + "0009-i.md", task(R"("id": 9, "status": "ready", "hardness": "medium", "area": "ui")"));
    tree.file(t + "0010-j.md", task(R"("id": 10, "status": "review")"));
}

// The folder 20-goal beside 20-goal.md holds the goal's tasks 21 and 22; task 1 lies outside it.
inline void goals(store_tree::Tree& tree) {
    using store_tree::task;
    const std::string t = "g/docs/tasks/";
    tree.file(t + "0001-outside.md", task(R"("id": 1, "status": "ready")"));
    tree.file(t + "20-goal.md", task(R"("id": 20, "status": "in-progress")"));
    tree.file(t + "20-goal/0021-in.md", task(R"("id": 21, "status": "ready")"));
    tree.file(t + "20-goal/0022-in.md", task(R"("id": 22, "status": "ready")"));
}

}  // namespace filter_tree
