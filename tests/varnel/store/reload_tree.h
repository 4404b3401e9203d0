// tests/varnel/store/reload_tree.h: the two projects the reload's tests change on disk, for the
// store's reload and the whole one above it.
#pragma once
#include <cstdint>
#include <string>

#include "tests/varnel/store/store_tree.h"

namespace reload_tree {

inline std::string ready(int64_t id, const char* title, const char* status = "ready") {
    return store_tree::task("\"id\": " + std::to_string(id) + ", \"status\": \"" + status + "\", \"title\": \"" + title +
                            "\"");
}

// alpha with a done task; beta with four ready ones (ids 1 to 4).
inline void two_projects(store_tree::Tree& tree) {
    tree.file("alpha/docs/tasks/0001-a.md", ready(1, "Done one", "done"));
    tree.file("beta/docs/tasks/0001-a.md", ready(1, "One"));
    tree.file("beta/docs/tasks/0002-b.md", ready(2, "Two"));
    tree.file("beta/docs/tasks/0003-c.md", ready(3, "Three"));
    tree.file("beta/docs/tasks/0004-d.md", ready(4, "Four"));
}

}  // namespace reload_tree
