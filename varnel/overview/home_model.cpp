// varnel/overview/home_model.cpp: gathering Home's model of the snapshot and the day, and its
// statistics and measures.
#include "varnel/overview/home_model.h"

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/overview/home_totals.h"

namespace varnel {

Home_Model& home_model_update(App_State& app, std::string_view today) {
    Home_Model& m = app.overview.home_model;
    if (m.valid && m.generation == app.store.snapshot_generation && m.today == today) return m;
    m = {};
    m.valid = true;
    m.generation = app.store.snapshot_generation;
    m.today = today;
    m.running = home_running_tasks(app);
    m.ready = home_ready(app);
    m.recent = home_recent(app, today);
    m.projects = home_project_counts(app, m.ready);
    m.totals = home_totals_text(app);
    return m;
}

const Home_Stats& home_model_stats(App_State& app, std::string_view today, int64_t project) {
    Home_Model& m = home_model_update(app, today);
    if (m.stats_project != project) {
        m.stats = stats_compute(app, project, m.today);
        m.stats_project = project;
    }
    return m.stats;
}

void home_model_measures_check(ui::Context* ctx, Home_Model& m, int64_t rows_width) {
    const float px = ui::theme_font_size(ctx->theme, ui::Spacing_Size::MD);
    if (m.measured_px == px && m.rows_width == rows_width) return;
    m.measured_px = px;
    m.rows_width = rows_width;
    m.recent_width = -1;
    m.ready_heights.clear();
    m.card_heights.clear();
}

std::string home_model_totals(const App_State& app) {
    const Home_Model& m = app.overview.home_model;
    if (m.valid && m.generation == app.store.snapshot_generation) return m.totals;
    return home_totals_text(app);
}

}  // namespace varnel
