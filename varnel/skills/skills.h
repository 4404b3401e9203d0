// varnel/skills/skills.h: the skills dialog's state and its steps: opening it downloads the
// index from the web site; "Get skills" downloads the pack, which is verified and installed
// into the chosen agent's skills folder in the frame that takes the finished download; the
// result stays until the dialog is opened anew. The chosen folder and the installed commit are
// kept in the settings. Everything here runs on the main thread; only the download job is
// shared with its worker (skills_fetch.h).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "varnel/skills/skills_index.h"

namespace varnel {

struct App_State;
struct Session_Settings;
struct Skills_Fetch_Job;

enum class Skills_Phase : uint8_t {
    Closed,    // the dialog is not in use
    Checking,  // the index is downloading
    Ready,     // an index was accepted; also the phase after every pack attempt
    Fetching,  // the pack is downloading
    Failed,    // the index was not had or was refused; `error` says why
};

// The last installation's outcome.
struct Skills_Result {
    std::string message;   // skills_result_message's summary; empty: no result
    int64_t added = 0;
    int64_t replaced = 0;
    int64_t kept = 0;      // kept + symlinked
    std::string dest;
    std::string backup;    // empty when nothing was replaced
};

struct Skills_State {
    bool open = false;
    Skills_Phase phase = Skills_Phase::Closed;
    Skills_Index index;         // the last accepted index
    std::string error;          // shown under the source line; empty: none
    Skills_Result result;
    int64_t choice = 0;         // 0..5 a row of skills_agents, 6 the custom folder
    std::string custom;         // the user's own skills folder; empty: none chosen
    std::string installed_commit;  // the commit of the last pack installed
    bool replace_existing = false;  // not kept in the settings
    bool fetch_enabled = false;     // downloads are allowed (the windowed run only)
    bool folder_pending = false;    // the folder chooser runs after this frame
    int64_t folder_return_choice = 0;  // the choice to go back to when the chooser is cancelled
    Skills_Fetch_Job* fetch = nullptr;  // the pending download, or none
    void (*wake)(void* user) = nullptr;  // handed to every job
    void* wake_user = nullptr;
};

struct Skills_Agent {
    std::string_view label;
    std::string_view folder;  // below the home folder
};

constexpr Skills_Agent skills_agents[] = {
    {"Claude Code", ".claude/skills"},
    {"Codex", ".codex/skills"},
    {"Cursor", ".cursor/skills"},
    {"Gemini CLI", ".gemini/skills"},
    {"OpenCode", ".config/opencode/skills"},
    {"Agent Skills", ".agents/skills"},
};
constexpr int64_t skills_choice_custom = 6;
static_assert(std::size(skills_agents) == skills_choice_custom);

// The web site's addresses of the index, of the pack the index names (empty when the index has
// no archive) and of the manual download.
std::string skills_index_url();
std::string skills_archive_url(const Skills_Index& index);
std::string skills_manual_url();

// Opens the dialog (closing what could cover it) and starts the index download.
void skills_open(App_State& app);
// Closes the dialog when it is in use: the download is let go and the settings saved. The
// index, error and result stay until the next skills_open.
void skills_close(App_State& app);
// Once per frame: takes a finished download and moves the dialog on (the index step, or the
// pack step and the installation).
void skills_poll(App_State& app);
// The "get" button: starts the pack download from Ready (or checks again from Failed).
void skills_get(App_State& app);

// The skills folder of the current choice: HOME joined with the agent's folder, or the custom
// folder; empty when there is none.
std::string skills_dest_path(const App_State& app);
// Makes `path` the custom skills folder, selects it and saves the settings.
void skills_folder_chosen(App_State& app, const std::string& path);

void skills_set_error(Skills_State& state, std::string_view text);
void skills_clear_error(Skills_State& state);
void skills_result_destroy(Skills_State& state);
// Lets go of the download and frees the index, the result and the error.
void skills_reset(Skills_State& state);
// At exit: skills_reset, phase Closed, and the custom folder and installed commit freed.
void skills_destroy(Skills_State& state);

// The skills' keys of the settings file (the chosen folder, the custom one and the installed
// commit), read and written.
void skills_settings_read(Skills_State& skills, const Session_Settings& settings);
void skills_settings_write(const Skills_State& skills, Session_Settings* settings);

}  // namespace varnel
