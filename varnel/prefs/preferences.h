// varnel/prefs/preferences.h: the settings as the running program keeps them: preparing and
// loading the settings file into the application state at start, writing the whole file
// whenever a stored value changes, and the delayed saving of the window placement.
// The file's format and its safe replacement are settings_file.h's.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "varnel/prefs/settings_file.h"
#include "varnel/prefs/settings_location.h"
#include "varnel/prefs/settings_values.h"

namespace varnel {

struct App_State;

// Makes the settings folder, moves "settings.json" of `older` into it when the new one is
// missing (`older` may be empty), sets `preferences_path` and loads it. Failures are printed
// and never stop the program; without a folder nothing is read or written.
void preferences_prepare(App_State& app, std::string_view folder, std::string_view older);
// The checkout's form: ".varnel" under `root`, migrated from ".brenquatil".
void preferences_prepare_at(App_State& app, std::string_view root);
// The form of every location of settings_location.h (the demo file included).
void preferences_prepare_location(App_State& app, const Settings_Location& location);

// Reads `preferences_path` into the state; a missing file changes nothing. A file that cannot
// be used changes nothing either and is said on standard error and on the status line, with
// what was wrong and where the file is: one that does not decode is kept beside it
// (settings_keep_unreadable), one that cannot be read at all is left where it is and never
// written over in this run (`preferences_blocked`).
void preferences_load(App_State& app);
// Applies a decoded file to the state, key by key in the fixed order.
void preferences_apply(App_State& app, const Session_Settings& settings);

// Writes the state's settings to `preferences_path` (nothing when it is empty or blocked). A
// file that stopped decoding since the start is kept beside it first. Failures are printed.
void preferences_save(App_State& app);
// preferences_save in its two steps, for a caller that writes the file on another thread: the
// text read from the state (false after a failure, which is printed; nothing to write for an
// empty or blocked path), then the file written from it alone.
struct Preferences_Text {
    std::string path, text;
};
bool preferences_encode(const App_State& app, Preferences_Text* out);
base::Error preferences_write(const Preferences_Text& prepared);  // 0: written, or nothing to write
// A save's outcome said in the window as well as on standard error: a failure on the status
// line ("Varnel could not save settings: %v"), which the next save that succeeds takes away
// again; every change saves anew, so a failure is tried again at the next one.
void preferences_save_tell(App_State& app, base::Error error);
// The same for what the saver's worker wrote since the last call (the frame's step).
void preferences_save_follow(App_State& app);
// The settings the state would write.
Session_Settings preferences_collect(const App_State& app);

// Records the window's placement and runs its delayed save: a usable placement that differs
// from the stored one becomes pending; once it has been unchanged for 400 ms (or at once when
// forced) the settings are saved. Answers -1 when nothing is pending, else the milliseconds
// after which it wants to be called again. `now_ns` is the monotonic clock.
int64_t window_placement_note(App_State& app, const Window_Placement& placement, bool changed,
                              bool forced, uint64_t now_ns);

constexpr int64_t placement_save_delay_ms = 400;

}  // namespace varnel
