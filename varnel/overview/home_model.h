// varnel/overview/home_model.h: what Home shows that changes only with the snapshot or the day,
// gathered once for each instead of in every frame: the running tasks (their quiet times are
// the frame's), the ready and recent lists, the projects' open and done counts, the totals
// chip's text and the statistics of the chosen scope; and what measuring their texts gives at
// one font size. Over 100 projects of 100 tasks each, gathering them takes milliseconds.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "varnel/overview/dashboard.h"
#include "varnel/overview/stats.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

struct Home_Model {
    bool valid = false;
    uint64_t generation = 0;
    std::string today;
    std::vector<Task_Ref> running;  // the open running tasks, in snapshot order
    std::vector<Home_Ready> ready;
    std::vector<Home_Day> recent;
    std::vector<Home_Project> projects;  // open and done counted, ready filled in; running and stale not
    std::string totals;                  // the title bar chip's text

    // The statistics of one scope (a project, -1 all); stats_project -2: none yet.
    int64_t stats_project = -2;
    Home_Stats stats;

    // Measures at one font size (the Body size of the theme they were taken at).
    float measured_px = 0;
    int64_t recent_width = -1;  // the recent list's project column
    int64_t rows_width = -1;    // what the ready rows' and the cards' heights are for
    std::vector<int64_t> ready_heights;                  // the shown ready rows, group after group
    std::unordered_map<uint64_t, int64_t> card_heights;  // by task, (project << 32) | task
};

// The model for the snapshot and the day, gathered again when either changed.
Home_Model& home_model_update(App_State& app, std::string_view today);

// The statistics of `project` (-1: all) as of `today`, through the model (brought up to date
// first), computed again when the scope changed.
const Home_Stats& home_model_stats(App_State& app, std::string_view today, int64_t project);

// Forgets the measures when the font size or the width changed.
void home_model_measures_check(ui::Context* ctx, Home_Model& model, int64_t rows_width);

// The totals chip's text through the model while it belongs to the snapshot.
std::string home_model_totals(const App_State& app);

}  // namespace varnel
