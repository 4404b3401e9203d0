// varnel/overview/dashboard.h: the Home dashboard's model: the index of file times the stale rule
// needs (rebuilt after every discovery), and what one build of the dashboard computes from the
// snapshot: today's date, the running, ready and recent lists and the per-project counts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
    uint64_t connections_build = 0;       // the build of the connections it followed
    int64_t stats_scope = 0;              // the statistics card's scope, an index into its options
};

// What the index takes from one project: each open running task's index and file time,
// asked of the disk where the project was read (a discovery worker, right after its files).
struct Home_Part {
    bool made = false;
    std::vector<std::pair<int64_t, int64_t>> modified;  // task index, modification time
};
Home_Part home_index_part(const Project& project);

// Rebuilds `home.modified` from the application's snapshot, right after the connections'
// build; a file that cannot be looked at is left out. The projects that build took over
// unchanged keep their entries: their files did not change. With `parts` (one a project, in
// the snapshot's order) a rebuild of every project takes their entries instead of asking the
// disk again.
void home_index_build(Home* home, const App_State& app, const std::vector<Home_Part>* parts = nullptr);

enum class Home_Event_Kind : int64_t { Finished = 0, Canceled = 1, Started = 2 };

struct Home_Running {
    int64_t project = 0, task = 0;
    int64_t start = 0;  // the running mark's time, 0 when it is not a timestamp
    int64_t quiet = 0;  // nanoseconds since the last sign of life
    bool stale = false;
    int64_t index = 0;  // in the list of tasks it was made from
};

struct Home_Ready {
    int64_t project = 0;
    std::vector<int64_t> tasks;  // in task order
};

struct Home_Event {
    int64_t project = 0, task = 0;
    Home_Event_Kind kind = Home_Event_Kind::Started;
    std::string date;  // YYYY-MM-DD
    int64_t id = 0;
};

struct Home_Day {
    std::string date;
    std::vector<Home_Event> events;
};

struct Home_Project {
    int64_t project = 0;
    int64_t running = 0, stale = 0, ready = 0, open = 0, done = 0;
};

// The days the recent activity looks back: today and the six before it.
constexpr int64_t home_recent_days = 7;

// Seconds after which a running task counts as stale: the setting's hours, 4 below 1.
int64_t home_stale_seconds(int64_t stale_hours);

std::vector<Home_Running> home_running(const App_State& app, int64_t now_ns);
// The open running tasks in snapshot order, and home_running over them.
std::vector<Task_Ref> home_running_tasks(const App_State& app);
std::vector<Home_Running> home_running_of(const App_State& app, const std::vector<Task_Ref>& tasks, int64_t now_ns);
std::vector<Home_Ready> home_ready(const App_State& app);
std::vector<Home_Day> home_recent(const App_State& app, std::string_view today);
// One entry per project with at least one task, in snapshot order.
std::vector<Home_Project> home_projects(const App_State& app, const std::vector<Home_Running>& running,
                                        const std::vector<Home_Ready>& ready);
// Its two halves: the open, done and ready counts of every project in snapshot order, and those
// counts with the running and stale ones for the projects that have tasks.
std::vector<Home_Project> home_project_counts(const App_State& app, const std::vector<Home_Ready>& ready);
std::vector<Home_Project> home_projects_of(const App_State& app, std::vector<Home_Project> counts,
                                           const std::vector<Home_Running>& running);

// "<1m", "%dm", "%dh", "%dh %dm" or "%dd %dh" of a quiet time in nanoseconds.
std::string home_quiet_text(int64_t quiet_ns);

}  // namespace varnel
