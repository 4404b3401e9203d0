// varnel/views/view.cpp: the view switch, the shared status text and the cancel prompt's close.
#include "varnel/views/view.h"

#include <algorithm>

#include "base/utf8.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/views/board.h"
#include "varnel/views/select.h"

namespace varnel {

bool view_mode_set(App_State& app, View_Mode mode) {
    if (app.views.view_mode == mode) return false;
    app.views.scene_from = app.views.view_mode;
    app.views.scene_pending = true;
    app.views.view_mode = mode;
    board_close(app);
    // The keys go to the new view's list. A selection made in another view (select_task)
    // asked the preview for the focus; that request is withdrawn, or the List would open with
    // its arrows going to the preview.
    if (mode == View_Mode::Board) {
        board_focus_reset(app);
    } else {
        app.views.focus_pane = Focus_Pane::Tasks;
        app.views.reveal_selection = true;
        app.views.preview_focus_pending = false;
    }
    app.shell.rebuild = true;
    preferences_save(app);
    return true;
}

std::string status_name(std::string_view status) {
    std::string lower = base::utf8_to_lower(status);
    std::replace(lower.begin(), lower.end(), '-', ' ');
    if (lower.empty()) return lower;
    const base::Decoded first = base::utf8_decode(lower, 0);
    std::string out = base::utf8_encode(base::to_upper(first.code));
    out.append(lower, size_t(first.width));
    return out;
}

void cancel_prompt_close(App_State& app) {
    app.views.cancel_prompt.open = false;
    app.views.cancel_prompt.path.clear();
    app.views.cancel_prompt.label.clear();
}

}  // namespace varnel
