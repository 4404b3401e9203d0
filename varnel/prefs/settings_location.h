// varnel/prefs/settings_location.h: where the settings file lives, making its folder, and moving
// the settings of the folder an earlier version used into it. Messages for standard error
// are handed back as lines; nothing here prints.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace varnel {

struct Settings_Location {
    std::string folder;     // also the program's data folder; empty: none could be found
    std::string file_name;  // "settings.json", or "demo-settings.json" for a demo run
    std::string older;      // the folder an earlier version kept its settings in; empty: none
    bool demo = false;
};

// Installed: "varnel" inside `xdg_config_home` when that is not empty, else "varnel" inside
// ".config" inside `home`; an empty folder when both are empty.
Settings_Location settings_location_installed(std::string_view xdg_config_home, std::string_view home);
// The same from XDG_CONFIG_HOME and HOME (the password database when HOME is not set).
Settings_Location settings_location_from_environment();
// A source checkout: ".varnel" in `root`, migrated from ".brenquatil"; with `demo`,
// "demo-settings.json" there and no migration.
Settings_Location settings_location_checkout(std::string_view root, bool demo);

struct Settings_Prepared {
    std::string path;                   // the settings file; empty: neither read nor write
    std::vector<std::string> messages;  // one line each, without the newline
};

// Makes the folder with any missing parents, then, unless the new file exists already,
// moves "settings.json" of the older folder when it is a regular file: by rename, else by a
// copy that lands whole or not at all, after which the old file is removed; the older folder
// goes when it is left empty. A failed copy leaves the old file where it was.
Settings_Prepared settings_prepare(const Settings_Location& location);

// Copies `from` to `to` through a new file beside `to` that is flushed and renamed into
// place only when complete and only when `to` does not exist yet; on any failure `to` is
// not created and no temporary file is left. The new file takes `from`'s permission bits.
base::Error settings_copy_whole(std::string_view from, std::string_view to);

}  // namespace varnel
