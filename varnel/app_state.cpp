// varnel/app_state.cpp: the shell's small services over the application state, the parts'
// settings keys in one place, and its tear-down.
#include "varnel/app_state.h"

#include <memory>

#include "varnel/prefs/text_fit.h"
#include "varnel/skills/skills_fetch.h"

namespace varnel {

void parts_settings_read(App_State& app, const Session_Settings& s) {
    view_settings_read(app.views, s);
    overview_settings_read(app.overview, s);
    shell_settings_read(app.shell, s);
    skills_settings_read(app.skills, s);
}

void parts_settings_write(const App_State& app, Session_Settings* s) {
    view_settings_write(app.views, s);
    overview_settings_write(app.overview, s);
    shell_settings_write(app.shell, s);
    skills_settings_write(app.skills, s);
}

void set_status(App_State& app, std::string_view text) { app.shell.status_message = shown_text_string(text); }

// The worker jobs are let go before anything else goes, never waited for; the members then
// go in the reverse of their declaration.
App_State::~App_State() {
    skills_fetch_abandon(skills);
    update::abandon(&update);
}

void app_state_destroy(App_State& app) {
    std::destroy_at(&app);
    std::construct_at(&app);
}

}  // namespace varnel
