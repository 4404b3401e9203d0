// varnel/app_state.h: the application's whole state between frames, in parts by owner. Exactly
// one instance exists for the run; main creates it, every frame borrows it, and it is torn
// down at the end. Other records point into it, so it never moves: it can be neither copied
// nor moved.
//
// Each part's type lives in the folder of the subsystem that owns it, and a field keeps its
// name inside its part (`app.store.snapshot`, `app.views.board`, `app.shell.rebuild`). The
// parts are declared in the reverse of their tear-down order: C++ destroys members last to
// first, so the workers' jobs are let go first and the views' readers, the queued edits and
// the connections all go before the snapshot they were made from.
#pragma once
#include <string_view>

#include "update/update.h"
#include "varnel/overview/overview_state.h"
#include "varnel/shell/shell_state.h"
#include "varnel/skills/skills.h"
#include "varnel/store/store_state.h"
#include "varnel/views/view_state.h"

namespace varnel {

struct App_State {
    App_State() = default;
    ~App_State();
    App_State(const App_State&) = delete;
    App_State& operator=(const App_State&) = delete;
    App_State(App_State&&) = delete;
    App_State& operator=(App_State&&) = delete;

    Store_State store;        // the snapshot, what derives from it, the roots and the selection
    Store_Queues queued;      // the store's changes queued during a build, applied after it
    Settings_State settings;  // what the settings file keeps that no other part owns
    Overview_State overview;  // Home and Timeline
    View_State views;         // the task views, panes and readers
    Shell_State shell;        // the rebuild flag, the status line, the menus and dialogs
    update::State update;     // the update check
    Skills_State skills;      // the skills installer
};

// The keys of the settings file that the parts own, each part reading and writing its own: the
// views', the overview's, the shell's and the skills'. The settings' own keys and the store's
// are the preferences' (prefs/preferences.h), which call these.
void parts_settings_read(App_State& app, const Session_Settings& settings);
void parts_settings_write(const App_State& app, Session_Settings* settings);

// Replaces the one-line status with a copy of the text.
void set_status(App_State& app, std::string_view text);

// Tears the whole state down in the destructor's order and leaves a record with the start
// values, which may be torn down again.
void app_state_destroy(App_State& app);

}  // namespace varnel
