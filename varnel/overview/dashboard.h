// varnel/overview/dashboard.h: the Home dashboard's index: the file modification time of every open
// task that an agent marked as running, for the stale check. Rebuilt after every discovery;
// the dashboard's sections and statistics join it with the overview views.
#pragma once
#include <cstdint>
#include <vector>

#include "varnel/store/connections.h"

namespace varnel {

struct App_State;

struct Home_Modified {
    Task_Ref task;
    int64_t mtime_ns = 0;
};

struct Home {
    std::vector<Home_Modified> modified;  // running open tasks, in snapshot order
};

// Rebuilds `home.modified` from the application's snapshot; a file that cannot be looked at
// is left out.
void home_index_build(Home* home, const App_State& app);

}  // namespace varnel
