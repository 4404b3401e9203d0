// varnel/skills/skills.cpp: the skills dialog's phases: opening and closing, the per-frame poll
// with the index step and the pack step, the "get" button, and the destination folder.
#include "varnel/skills/skills.h"

#include <cstdlib>

#include "base/path.h"
#include "update/site.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/skills/skills_fetch.h"
#include "varnel/skills/skills_install.h"
#include "varnel/skills/skills_pack.h"
#include "varnel/views/dialog_rivals.h"

namespace varnel {

namespace {

// Drives the skills dialog as a state machine around one pending download. skills_open starts the
// index download and skills_get the pack's; skills_poll later takes the finished bytes, and the
// phase decides whether they are read as an index or installed as a pack. The pack is checked
// against the index kept in app.skills, so skills_get starts it only from Ready. A failed index
// leads to Failed, a failed pack back to Ready, each with its message in `error`.
constexpr std::string_view could_not_start = "Varnel could not start the download. Try again.";

// The pack step and the installation, in the frame that took the pack: the result, or the
// message of the first failure.
std::string pack_install(App_State& app, bool ok, std::string_view body) {
    Skills_State& s = app.skills;
    std::vector<Skills_Pack_Entry> entries;
    if (std::string message = skills_pack_check(ok, body, s.index, &entries); !message.empty()) return message;
    // The folder is worked out anew when the download is taken, so a choice changed since the
    // button was pressed decides where the pack goes, and it can be empty again.
    std::string dest = skills_dest_path(app);
    if (dest.empty()) return "Choose a skills folder first.";
    Skills_Install_Counts counts;
    std::string message =
        skills_install_into(dest, skills_backup_path(app), s.index, s.replace_existing, entries, &counts);
    if (!message.empty()) return message;
    skills_result_destroy(s);
    s.result.message = skills_result_message(dest, counts.backup, counts.added, counts.replaced, counts.up_to_date,
                                             counts.kept, counts.symlinked);
    s.result.added = counts.added;
    s.result.replaced = counts.replaced;
    // With 2 kept and 1 symlinked this is 3; the message above gets the two counts apart.
    s.result.kept = counts.kept + counts.symlinked;
    s.result.dest = dest;
    s.result.backup = counts.backup;
    // Reached only after a successful installation, and set before the save so that the settings
    // can carry the new commit.
    s.installed_commit = s.index.commit;
    preferences_save(app);
    return {};
}

}  // namespace

std::string skills_index_url() { return update::site_url("/varnel-skills/index.json"); }

std::string skills_archive_url(const Skills_Index& index) {
    if (index.archive.empty()) return {};
    std::string url = skills_index_url();
    // The archive's name replaces what follows the last slash: "/varnel-skills/index.json" with
    // "pack.zip" becomes "/varnel-skills/pack.zip".
    return url.substr(0, url.rfind('/') + 1) + index.archive;
}

std::string skills_manual_url() { return update::site_url("/varnel#skills"); }

void skills_open(App_State& app) {
    overlay_rivals_close(app, Overlay_Opener::Skills);
    Skills_State& s = app.skills;
    // Lets go of an earlier download and its index, error and result first, as skills_get also
    // comes here to try again after a failure.
    skills_reset(s);
    s.open = true;
    s.phase = Skills_Phase::Checking;
    if (!s.fetch_enabled) {
        s.phase = Skills_Phase::Failed;
        skills_set_error(s, "The skills download is off in this run.");
    } else if (!skills_fetch_start(s, skills_index_url(), skills_index_limit)) {
        // No job is pending now, so the phase must leave Checking here; skills_poll would have
        // nothing to take that could end it.
        s.phase = Skills_Phase::Failed;
        skills_set_error(s, could_not_start);
    }
    app.shell.rebuild = true;
}

void skills_close(App_State& app) {
    Skills_State& s = app.skills;
    // A dialog already closed with no download pending returns here, without saving the
    // preferences again.
    if (!s.open && !s.fetch && s.phase == Skills_Phase::Closed) return;
    s.open = false;
    skills_fetch_abandon(s);
    s.phase = Skills_Phase::Closed;
    preferences_save(app);
}

void skills_poll(App_State& app) {
    Skills_State& s = app.skills;
    bool ok = false, too_large = false;
    std::string body;
    // Until a download is finished the frame ends here, with no rebuild asked for.
    if (!skills_fetch_take(s, &ok, &body, &too_large)) return;
    if (s.phase == Skills_Phase::Checking) {
        // Read into a local and moved over only when accepted, so a refused index does not land in
        // the state.
        Skills_Index index;
        std::string message = skills_index_read(ok, body, update::web_host(), &index, too_large);
        if (message.empty()) {
            s.index = std::move(index);
            skills_clear_error(s);
            s.phase = Skills_Phase::Ready;
        } else {
            skills_set_error(s, message);
            s.phase = Skills_Phase::Failed;
        }
    } else if (s.phase == Skills_Phase::Fetching) {
        std::string message = pack_install(app, ok, body);
        if (message.empty()) {
            skills_clear_error(s);
        } else {
            skills_result_destroy(s);
            skills_set_error(s, message);
        }
        // Ready after success and failure alike: the index is still held, so the pack can be
        // fetched again without a new index download.
        s.phase = Skills_Phase::Ready;
    }
    app.shell.rebuild = true;
}

void skills_get(App_State& app) {
    Skills_State& s = app.skills;
    if (s.phase == Skills_Phase::Failed) {
        skills_open(app);
        return;
    }
    // Presses while Checking or Fetching are ignored, so a second press does not start a second
    // download.
    if (s.phase != Skills_Phase::Ready) return;
    if (!s.fetch_enabled) {
        skills_set_error(s, "The skills download is off in this run.");
    } else if (skills_dest_path(app).empty()) {
        skills_set_error(s, "Choose a skills folder first.");
    } else if (std::string url = skills_archive_url(s.index); url.empty()) {
        skills_set_error(s, "The skills index has no archive to download.");
    } else {
        // Cleared only once the checks above have passed, so a press they refuse leaves the last
        // result standing. `url` from the condition is still in scope in this branch.
        skills_clear_error(s);
        skills_result_destroy(s);
        s.phase = Skills_Phase::Fetching;
        if (!skills_fetch_start(s, url, skills_pack_limit)) {
            s.phase = Skills_Phase::Ready;
            skills_set_error(s, could_not_start);
        }
    }
    app.shell.rebuild = true;
}

std::string skills_dest_path(const App_State& app) {
    const Skills_State& s = app.skills;
    if (s.choice == skills_choice_custom) return s.custom;
    // The custom choice has returned already, so what passes is 0 to 5, a valid row of
    // skills_agents; choice 1 gives HOME joined with ".codex/skills".
    if (s.choice < 0 || s.choice > skills_choice_custom) return {};
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return base::path_join(home, skills_agents[size_t(s.choice)].folder);
}

void skills_folder_chosen(App_State& app, const std::string& path) {
    app.skills.custom = path;
    app.skills.choice = skills_choice_custom;
    // Cancelling a later folder chooser then goes back to this custom folder, not to an agent
    // chosen earlier.
    app.skills.folder_return_choice = skills_choice_custom;
    app.shell.rebuild = true;
    preferences_save(app);
}

void skills_set_error(Skills_State& state, std::string_view text) { state.error.assign(text); }
// Swapping with a temporary gives up the string's memory, which clear() need not do.
void skills_clear_error(Skills_State& state) { std::string().swap(state.error); }
void skills_result_destroy(Skills_State& state) { state.result = Skills_Result{}; }

void skills_reset(Skills_State& state) {
    // The choice, custom folder, installed commit and replace_existing are left alone, so they
    // survive opening the dialog anew.
    skills_fetch_abandon(state);
    skills_index_destroy(&state.index);
    skills_result_destroy(state);
    skills_clear_error(state);
}

void skills_destroy(Skills_State& state) {
    skills_reset(state);
    state.phase = Skills_Phase::Closed;
    std::string().swap(state.custom);
    std::string().swap(state.installed_commit);
}

void skills_settings_read(Skills_State& skills, const Session_Settings& s) {
    skills.custom = s.skills_custom_dir;
    skills.installed_commit = s.skills_commit;
    // Needs `custom` filled in first, as the parse is given it along with the stored choice.
    skills.choice = skills_dest_parse(s.skills_dest, skills.custom);
}

void skills_settings_write(const Skills_State& skills, Session_Settings* s) {
    s->skills_dest = skills.choice;
    s->skills_custom_dir = skills.custom;
    s->skills_commit = skills.installed_commit;
}

}  // namespace varnel
