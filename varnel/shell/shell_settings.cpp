// varnel/shell/shell_settings.cpp: the shell's keys of the settings file.
#include "varnel/shell/shell_state.h"

namespace varnel {

void shell_settings_read(Shell_State& shell, const Session_Settings& s) {
    shell.menu_bar.hidden = s.menu_bar_hidden;
    shell.stale_choice = stale_hours_parse(s.stale_hours).index;
}

void shell_settings_write(const Shell_State& shell, Session_Settings* s) { s->menu_bar_hidden = shell.menu_bar.hidden; }

}  // namespace varnel
