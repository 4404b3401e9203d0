// varnel/overview/home_model.h: what Home shows that changes only with the snapshot or the day,
// gathered once for each instead of in every frame: the running tasks (their quiet times are
// the frame's), the ready and recent lists, the projects' open and done counts, the totals
// chip's text and the statistics of the chosen scope, the keys of the items a frame makes of
// them; and what measuring their texts gives at one font size, kept while the texts stay.
// Over 100 projects of 100 tasks each, gathering them takes a millisecond or two.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "varnel/overview/dashboard.h"
#include "varnel/overview/stats.h"
#include "varnel/views/row_measures.h"

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// The ready rows shown of each project; a "more" line stands for the rest.
constexpr int64_t home_ready_rows_shown = 5;

// An item's key under its parent and the key's hash (ui::element_key_hash), gathered with the
// model so that a frame derives the ids of items it leaves out without building or hashing
// their keys again.
struct Home_Key {
    std::string key;
    uint64_t hash = 0;
};

// The keys of one ready group: its header, its rows panel, its "more" line and its shown rows.
struct Home_Ready_Keys {
    Home_Key header, rows, more;
    std::vector<uint64_t> row_hashes;  // of "task-PATH", by shown row
};

struct Home_Model {
    bool valid = false;
    uint64_t generation = 0;
    std::string today;
    std::vector<Task_Ref> running;  // the open running tasks, in snapshot order
    // By task of `running`: the hash of its card's key "task-PATH". The key itself is made by the
    // frame that makes the card, one of the few shown.
    std::vector<uint64_t> running_key_hashes;
    std::vector<std::string> running_titles;  // by task of `running`: the shown title
    std::vector<Home_Ready> ready;
    std::vector<Home_Ready_Keys> ready_keys;  // by group of `ready`
    std::vector<Home_Day> recent;
    std::vector<Home_Project> projects;  // open and done counted, ready filled in; running and stale not
    std::string totals;                  // the title bar chip's text

    // The statistics of one scope (a project, -1 all); stats_project -2: none yet.
    int64_t stats_project = -2;
    Home_Stats stats;

    // Measures at one font size (the theme's sizes they were taken at). The running cards and
    // the ready rows lie in sections of their own widths, each kept with its own width. The
    // cards' heights depend on their titles alone and outlive the snapshot; the ready rows'
    // heights and id columns are the snapshot's, their title widths outlive it (checked
    // against the title).
    float measured_px = 0, measured_small_px = 0;
    int64_t measured_gap = -1;
    int64_t cards_width = -1;
    std::unordered_map<std::string, int64_t> card_heights;  // by title
    int64_t rows_width = -1;
    std::vector<int64_t> ready_heights;    // the shown ready rows, group after group
    std::vector<int64_t> ready_id_widths;  // by group
    Row_Measures ready_titles;             // by shown ready row, group after group
    int64_t recent_width = -1;             // the recent list's project column
};

// The model for the snapshot and the day, gathered again when either changed: a new day alone
// gathers the recent list and the statistics again, and a new snapshot keeps the measures
// that hold for the same texts.
Home_Model& home_model_update(App_State& app, std::string_view today);

// The statistics of `project` (-1: all) as of `today`, through the model (brought up to date
// first), computed again when the scope changed.
const Home_Stats& home_model_stats(App_State& app, std::string_view today, int64_t project);

// Forgets the measures when the theme's sizes changed.
void home_model_sizes_check(ui::Context* ctx, Home_Model& model);
// That, and the running cards' heights when their width changed.
void home_model_cards_check(ui::Context* ctx, Home_Model& model, int64_t cards_width);
// That, and the ready rows' heights when their width changed.
void home_model_rows_check(ui::Context* ctx, Home_Model& model, int64_t rows_width);

// The totals chip's text through the model while it belongs to the snapshot.
std::string home_model_totals(const App_State& app);

}  // namespace varnel
