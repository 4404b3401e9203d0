// varnel/skills/skills.cpp: the shell's side of the skills installer. The agents' folders, the
// download and the installation join here; until then only the user's own folder counts.
#include "varnel/skills/skills.h"

#include "varnel/app_state.h"
#include "varnel/shell/preferences.h"

namespace varnel {

std::string skills_dest_path(const App_State& app) {
    if (app.skills.choice == 6) return app.skills.custom;
    // ... the agents' folders under the home folder.
    return {};
}

void skills_folder_chosen(App_State& app, const std::string& path) {
    app.skills.custom = path;
    app.skills.choice = 6;
    app.skills.folder_return_choice = 6;
    app.shell.rebuild = true;
    preferences_save(app);
}

void skills_poll(App_State& app) {
    // ... the download job's hand-over; no job is started yet.
    (void)app;
}

void skills_fetch_abandon(Skills_State& skills) {
    // ... releases the download job; no job is started yet.
    skills.fetch = nullptr;
}

}  // namespace varnel
