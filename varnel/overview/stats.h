// varnel/overview/stats.h: the Home dashboard's statistics: the model (tasks finished per week
// over twelve weeks, start-to-finish medians, open tasks by hardness and area, the oldest open
// tasks) for all projects or one, and the "Statistics" card with its scope select.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/store/connections.h"

namespace ui {
struct Element;
}

namespace varnel {

struct App_State;

constexpr int64_t stats_week_count = 12;

struct Stats_Tally {
    std::string label;
    int64_t count = 0;
};

struct Stats_Median {
    std::string label;
    double median = 0;
    int64_t count = 0;
};

struct Stats_Oldest {
    int64_t project = 0, task = 0, age = 0, id = 0;
};

struct Home_Stats {
    std::string first;  // the window's first day; empty when today is not a date
    std::array<int64_t, stats_week_count> weeks{};  // oldest week first
    int64_t week_total = 0;
    double median = 0;
    int64_t durations = 0;
    std::vector<Stats_Median> by_hardness_median;
    int64_t open = 0;
    std::vector<Stats_Tally> by_hardness;
    std::vector<Stats_Tally> by_area;  // at most seven areas, or six and "other"; then no area
    std::vector<Stats_Oldest> oldest;  // at most five
};

// The scope select's options: "All projects" (-1), then every project with tasks.
struct Stats_Scope {
    std::vector<std::string_view> labels;
    std::vector<int64_t> projects;
};
Stats_Scope stats_scope_options(const App_State& app);

// Adds one to the label's entry, or appends it; entries keep their first-seen order.
void tally(std::vector<Stats_Tally>* list, std::string_view label);
// Larger counts first, equal counts by label.
bool tally_less(const Stats_Tally& a, const Stats_Tally& b);
// 0 for none; the middle value, or the mean of the two middle ones.
double stats_median(std::vector<int64_t> days);
// "same day", "1 day", "%d days" or "%.1f days".
std::string stats_duration_text(double days);

// The statistics of one project (all for -1) as of `today` (YYYY-MM-DD).
Home_Stats stats_compute(const App_State& app, int64_t project, std::string_view today);

// Builds the card under the dashboard's side column. Its oldest rows join the focus list
// (group 4); one that was activated is written to `open` for the dashboard to open.
void build_home_stats(ui::Element* column, App_State& app, std::string_view today, Task_Ref* open,
                      std::vector<ui::Element*>* focus, std::vector<int64_t>* groups);

}  // namespace varnel
