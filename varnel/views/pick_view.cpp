// varnel/views/pick_view.cpp: pick for me with the view switch before it and the showing after it.
#include "varnel/views/pick_view.h"

#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/views/board.h"
#include "varnel/views/view.h"

namespace varnel {

bool pick_for_me(ui::Context& ctx, App_State& app, const Random_Source& random) {
    const int64_t task = pick_draw(app, random);
    if (task < 0) return false;
    if (app.views.view_mode == View_Mode::Home || app.views.view_mode == View_Mode::Timeline)
        view_mode_set(app, View_Mode::List);
    const Task& picked = pick_select(ctx, app, task);
    app.views.pick_rolled = true;
    if (app.views.view_mode == View_Mode::Board || ui::rect_width(ctx.viewport) < pick_narrow_width) {
        board_open(app, picked);
    } else {
        app.views.focus_pane = Focus_Pane::Tasks;
        app.views.reveal_selection = true;
        app.views.preview_focus_pending = false;
    }
    app.shell.rebuild = true;
    return true;
}

}  // namespace varnel
