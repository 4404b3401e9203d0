// varnel/overview/home_totals.cpp: the totals chip's text and paint.
#include "varnel/overview/home_totals.h"

#include "base/arena.h"
#include "base/format.h"
#include "ui/box.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/app_state.h"
#include "varnel/overview/home_model.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"

namespace varnel {

// Counts the open and running tasks of the whole snapshot into one line of text, and paints the
// chip that shows such a line. The paint takes its text from the Home model instead of counting
// again, and reaches the application state through the box's user pointer.
std::string home_totals_text(const App_State& app) {
    const auto& projects = app.store.snapshot.projects;
    long long open = 0, running = 0;
    for (const Project& project : projects)
        for (const Task& task : project.tasks) {
            // Closed tasks drop out before the running mark is looked at, so running never exceeds
            // open.
            if (status_is_closed(task.fields.status)) continue;
            open++;
            if (!task.fields.running.empty()) running++;
        }
    return base::format("%lld %s · %lld running · %lld open", (long long)projects.size(),
                        projects.size() == 1 ? "project" : "projects", running, open);
}

void home_totals_paint(ui::Box* chip, ui::Painter* painter) {
    const App_State* app = static_cast<const App_State*>(chip->user);
    // A chip without its state paints nothing, not even the pill.
    if (!app) return;
    const ui::Rect b = chip->bounds;
    // A radius of half the height makes the ends round.
    paint_glow_rect(painter, b, ui::rect_height(b) / 2, aurora.surface, 6);
    ui::Context* ctx = chip->ctx;
    // The frame's commands keep the text until it is drawn.
    const std::string_view text = base::temp_arena().copy(home_model_totals(*app));
    ui::paint_text_styled(painter, ctx, ui::Text_Style::Caption, text,
                          b.l + ui::theme_padding(ctx->theme, ui::Spacing_Size::LG), (b.t + b.b) / 2, aurora.ink);
}

}  // namespace varnel
