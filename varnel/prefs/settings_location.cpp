// varnel/prefs/settings_location.cpp: the settings folder, and the move of older settings into it.
#include "varnel/prefs/settings_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/format.h"
#include "base/fs.h"
#include "base/path.h"
#include "varnel/prefs/settings_internal.h"

namespace varnel {

namespace {

constexpr std::string_view settings_name = "settings.json";

}  // namespace

Settings_Location settings_location_installed(std::string_view xdg_config_home, std::string_view home) {
    Settings_Location location;
    location.file_name = settings_name;
    if (!xdg_config_home.empty())
        location.folder = base::path_join(xdg_config_home, "varnel");
    else if (!home.empty())
        location.folder = base::path_join(home, ".config", "varnel");
    return location;
}

Settings_Location settings_location_from_environment() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    return settings_location_installed(xdg ? xdg : "", base::home_folder());
}

Settings_Location settings_location_checkout(std::string_view root, bool demo) {
    Settings_Location location;
    location.folder = base::path_join(root, ".varnel");
    location.file_name = demo ? "demo-settings.json" : settings_name;
    if (!demo) location.older = base::path_join(root, ".brenquatil");
    location.demo = demo;
    return location;
}

Settings_Prepared settings_prepare(const Settings_Location& location) {
    Settings_Prepared out;
    // The folder, with every missing parent; no folder means no settings at all.
    base::Error e = location.folder.empty() ? ENOENT : base::make_folders(location.folder);
    if (e != 0) {
        const char* text = location.demo ? "Varnel could not prepare demo settings: %.*s"
                                         : "Varnel could not prepare settings: %.*s";
        std::string_view name = base::error_name(e);
        out.messages.push_back(base::format(text, int(name.size()), name.data()));
        return out;
    }
    // The file.
    out.path = base::path_join(location.folder, location.file_name);
    // An older regular file moves in, but never over a file that is there already.
    if (location.older.empty()) return out;
    std::string old_file = base::path_join(location.older, settings_name);
    if (base::path_exists(out.path) || !base::is_regular_file(old_file)) return out;
    if (settings_rename_new(old_file, out.path) == 0) {
        base::remove_folder(location.older);  // only when it is empty now
        return out;
    }
    e = settings_copy_whole(old_file, out.path);
    if (e == 0) {
        e = base::remove_file(old_file);
        if (e == 0) base::remove_folder(location.older);
    }
    if (e != 0) {
        std::string_view name = base::error_name(e);
        out.messages.push_back(base::format("Varnel could not move its settings from %s: %.*s",
                                            location.older.c_str(), int(name.size()), name.data()));
    }
    return out;
}

base::Error settings_copy_whole(std::string_view from, std::string_view to) {
    // A settings file is small: it is read whole (never waiting on anything but a regular
    // file) and written out in one piece.
    std::string text;
    if (base::Error e = base::read_entire_file(from, &text)) return e;
    base::File_Info info;
    if (base::Error e = base::stat_path(from, &info)) return e;
    const mode_t mode = info.mode & 0777;
    int out = -1;
    std::string temp;
    if (base::Error e = settings_temp_create(to, mode, &out, &temp)) return e;
    ::fchmod(out, mode);
    base::Error e = settings_write_close(out, text);
    if (e == 0) e = settings_rename_new(temp, to);
    if (e != 0) ::unlink(temp.c_str());
    return e;
}

}  // namespace varnel
