// varnel/views/view_settings.cpp: the views' keys of the settings file.
#include "varnel/prefs/settings_values.h"
#include "varnel/views/view_state.h"

namespace varnel {

// Carries the views' settings between the live state and the settings record, turning stored words
// into enum values on reading and back on writing. A key added to one function needs its
// counterpart in the other.
void view_settings_read(View_State& views, const Session_Settings& s) {
    views.view_mode = view_mode_parse(s.view_mode, s.selected_project);
    views.task_pane_width = task_pane_width_parse(s.task_pane_width, views.task_pane_width);
    views.board.width = board_width_parse(s.board_width);
    views.board.group = board_group_parse(s.board_group);
    views.filter_row.open = s.filter_open;
}

// Leaves selected_project alone, although reading the view mode depends on it.
void view_settings_write(const View_State& views, Session_Settings* s) {
    s->task_pane_width = views.task_pane_width;
    s->view_mode = std::string(view_mode_word(views.view_mode));
    s->board_width = std::string(board_width_word(views.board.width));
    s->board_group = std::string(board_group_word(views.board.group));
    s->filter_open = views.filter_row.open;
}

}  // namespace varnel
