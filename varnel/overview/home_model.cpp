// varnel/overview/home_model.cpp: gathering Home's model of the snapshot and the day, and its
// statistics and measures.
#include "varnel/overview/home_model.h"

#include <algorithm>

#include "ui/context.h"
#include "ui/id.h"
#include "varnel/app_state.h"
#include "varnel/overview/home_totals.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/store/task.h"

namespace varnel {

namespace {

Home_Key key_of(std::string key) {
    // Hashed before the key is moved into the result: the braces evaluate left to right, so
    // hashing inside them would read the moved-from string.
    const uint64_t hash = ui::element_key_hash(key);
    return {std::move(key), hash};
}

// The keys the build gives the running cards and the ready groups, as it would make them.
void keys_gather(Home_Model& m, const App_State& app) {
    // The refs are indices into this snapshot, so running and ready must have been gathered from
    // it before this runs.
    const auto& projects = app.store.snapshot.projects;
    m.running_key_hashes.clear();
    m.running_titles.clear();
    m.running_key_hashes.reserve(m.running.size());
    m.running_titles.reserve(m.running.size());
    for (const Task_Ref& ref : m.running) {
        const Task& t = projects[size_t(ref.project)].tasks[size_t(ref.task)];
        m.running_key_hashes.push_back(ui::element_key_hash("task-" + t.path));
        m.running_titles.push_back(shown_text_string(task_display_title_view(t.fields, task_name(t))));
    }
    m.ready_keys.clear();
    m.ready_keys.reserve(m.ready.size());
    for (const Home_Ready& r : m.ready) {
        const Project& p = projects[size_t(r.project)];
        Home_Ready_Keys k{key_of("ready-" + p.name + "-header"), key_of("ready-" + p.name),
                          key_of("ready-" + p.name + "-more"), {}};
        // Only rows that can be shown get a hash: a group of 8 tasks gets 5, a group of 3 gets 3.
        const size_t shown = std::min(r.tasks.size(), size_t(home_ready_rows_shown));
        k.row_hashes.reserve(shown);
        for (size_t i = 0; i < shown; i++)
            k.row_hashes.push_back(ui::element_key_hash("task-" + p.tasks[size_t(r.tasks[i])].path));
        m.ready_keys.push_back(std::move(k));
    }
}

}  // namespace

// Has three outcomes: nothing changed returns the model as it is, a new day renews the recent list
// and drops the statistics, and a new snapshot renews the rest as well. The reference is to the
// model kept in app, so a later call can change what it shows.
Home_Model& home_model_update(App_State& app, std::string_view today) {
    Home_Model& m = app.overview.home_model;
    const bool same_snapshot = m.valid && m.generation == app.store.snapshot_generation;
    if (same_snapshot && m.today == today) return m;
    m.valid = true;
    m.today = today;
    m.recent = home_recent(app, today);
    m.recent_width = -1;
    // -2 rather than -1, because -1 is a real scope (all projects) and would pass for statistics
    // already computed.
    m.stats_project = -2;
    m.stats = {};
    if (same_snapshot) return m;  // the other lists do not depend on the day
    m.generation = app.store.snapshot_generation;
    m.running = home_running_tasks(app);
    m.ready = home_ready(app);
    // The counts take the ready list just gathered, so this has to follow it; keys_gather likewise
    // needs both running and ready.
    m.projects = home_project_counts(app, m.ready);
    m.totals = home_totals_text(app);
    keys_gather(m, app);
    // These are stored by position, which means nothing in a new snapshot, while card heights are
    // found by title and stay right.
    m.ready_heights.clear();
    m.ready_id_widths.clear();
    // The heights by title stay for the titles still shown; titles gone pile up only until
    // they far outnumber the cards.
    if (m.card_heights.size() > 2 * m.running.size() + 256) m.card_heights.clear();
    return m;
}

const Home_Stats& home_model_stats(App_State& app, std::string_view today, int64_t project) {
    Home_Model& m = home_model_update(app, today);
    // Computed on first demand for a scope; asking for two scopes in turn computes them anew each
    // time, as one result is kept.
    if (m.stats_project != project) {
        m.stats = stats_compute(app, project, m.today);
        m.stats_project = project;
    }
    return m.stats;
}

void home_model_sizes_check(ui::Context* ctx, Home_Model& m) {
    const float px = ui::theme_font_size(ctx->theme, ui::Spacing_Size::MD);
    const float small = ui::theme_font_size(ctx->theme, ui::Spacing_Size::XS);
    const int64_t gap = ui::theme_gap(ctx->theme, ui::Spacing_Size::LG);
    if (m.measured_px == px && m.measured_small_px == small && m.measured_gap == gap) return;
    m.measured_px = px;
    m.measured_small_px = small;
    m.measured_gap = gap;
    // -1 marks every width as unknown, so the next width check stores the current one.
    m.cards_width = m.rows_width = m.recent_width = -1;
    m.card_heights.clear();
    m.ready_heights.clear();
    m.ready_id_widths.clear();
}

void home_model_cards_check(ui::Context* ctx, Home_Model& m, int64_t cards_width) {
    // Has to come before the width comparison: a size change resets cards_width to -1, which would
    // otherwise wipe the width just stored and cost another clearing on the next call.
    home_model_sizes_check(ctx, m);
    if (m.cards_width == cards_width) return;
    m.cards_width = cards_width;
    m.card_heights.clear();
}

void home_model_rows_check(ui::Context* ctx, Home_Model& m, int64_t rows_width) {
    home_model_sizes_check(ctx, m);
    if (m.rows_width == rows_width) return;
    m.rows_width = rows_width;
    m.ready_heights.clear();
}

// Leaves the model alone, as app is const: when the model belongs to an older snapshot the text is
// computed for this call and not kept. The day plays no part.
std::string home_model_totals(const App_State& app) {
    const Home_Model& m = app.overview.home_model;
    if (m.valid && m.generation == app.store.snapshot_generation) return m.totals;
    return home_totals_text(app);
}

}  // namespace varnel
