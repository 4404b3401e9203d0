// varnel/skills/skills.h: the skills installer's state as the shell sees it: the chosen skills
// folder (settings), the download job and its wake-up, and the folder chooser it asks for.
// The installer itself (index, download, checks, installation, dialog) joins here.
#pragma once
#include <cstdint>
#include <string>

namespace varnel {

struct App_State;

struct Skills_State {
    int64_t choice = 0;                // 0..5 an agent's folder, 6 the user's own folder
    std::string custom;                // the user's own skills folder
    std::string installed_commit;      // the pack's commit last installed
    void (*wake)(void* user) = nullptr;
    void* wake_user = nullptr;
    bool fetch_enabled = false;        // downloads are allowed (the windowed run only)
    bool folder_pending = false;       // the dialog asked for the folder chooser
    int64_t folder_return_choice = 0;  // the choice to go back to when the chooser is cancelled
    void* fetch = nullptr;             // the running download job, or none
};

// The skills folder of the current choice; empty when there is none.
std::string skills_dest_path(const App_State& app);
// Makes `path` the user's own skills folder and saves the settings.
void skills_folder_chosen(App_State& app, const std::string& path);
// Takes a finished download; a running one is left alone.
void skills_poll(App_State& app);
// Lets go of the download job (at shut-down and when the dialog closes).
void skills_fetch_abandon(Skills_State& skills);

}  // namespace varnel
