// varnel/store/board_columns.h: the Kanban board's columns: one column per status, or four
// readiness columns followed by the closed ones. The column list is worked out again from
// the snapshot every time it is asked for and never stored.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/store/filter.h"

namespace varnel {

struct Store_State;
struct Project;
struct Task;

enum class Readiness : int64_t { Running = 0, Can_Start = 1, Decide = 2, Blocked = 3 };

struct Readiness_Column_Name {
    Readiness readiness;
    std::string_view key;
    std::string_view title;
};
constexpr Readiness_Column_Name readiness_columns[] = {
    {Readiness::Running, "readiness-running", "Running"},
    {Readiness::Can_Start, "readiness-can-start", "Can start"},
    {Readiness::Decide, "readiness-decide", "Needs a decision"},
    {Readiness::Blocked, "readiness-blocked", "Blocked"},
};

struct Board_Column {
    std::string_view key = {};       // a status word, or a readiness key
    std::vector<int64_t> tasks = {}; // indices into the project's tasks, in display order
    bool collapsed = false;
    bool is_readiness = false;
    Readiness readiness = Readiness::Running;
};

// The status columns: the project's statuses (the defaults when it has none), then a column
// for every other status a task carries; visible tasks only, closed columns newest first.
// The keys refer to the project's texts: keep the project alive.
std::vector<Board_Column> board_columns(const Project& project, const std::vector<std::string>& collapsed,
                                        const Task_View& view);

// The board's columns of a project: its status columns (board_columns), or with `readiness`
// the four readiness columns of its open tasks followed by the closed status columns; each
// readiness column running tasks first, then by the open tasks each unblocks.
std::vector<Board_Column> board_readiness_columns(const Store_State& store, int64_t project,
                                                  const std::vector<std::string>& collapsed, const Task_View& view,
                                                  bool readiness);

// The order of the "done" and "canceled" columns: `finished` descending, then id descending.
bool board_closed_less(const Task& a, const Task& b);

}  // namespace varnel
