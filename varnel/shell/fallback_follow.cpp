// varnel/shell/fallback_follow.cpp: adding the fallback fonts the worker found and asking it for
// what the frames missed.
#include "varnel/shell/fallback_follow.h"

#include "varnel/app_state.h"
#include "varnel/shell/native_runner.h"

namespace varnel {

bool fallback_fonts_take(Native_Runner& runner, App_State& app) {
    if (!runner.fonts || !runner.renderer) return false;
    const std::vector<renderer::Fallback_Font> fonts = runner.fonts->take();
    if (fonts.empty() || renderer::fallbacks_add(runner.renderer.get(), fonts) == 0) return false;
    measures_forget(app);
    app.shell.rebuild = true;
    return true;
}

void fallback_fonts_ask(Native_Runner& runner) {
    if (!runner.renderer) return;
    const std::vector<char32_t> missing = renderer::missing_take(runner.renderer.get());
    if (runner.fonts) runner.fonts->ask(missing);
}

void measures_forget(App_State& app) {
    // What the views keep of the snapshot (the models with their rows' heights) is keyed by
    // its generation; what they keep across snapshots is dropped here.
    app.store.snapshot_generation++;
    app.views.list_measures = {};
    app.views.list_heights = {};  // its heights would be taken over by the next snapshot's same texts
    Home_Model& home = app.overview.home_model;
    home.measured_px = -1;  // the next size check drops its cards' and rows' measures
    home.ready_titles = {};
    app.overview.plan_model.heights = {};
}

}  // namespace varnel
