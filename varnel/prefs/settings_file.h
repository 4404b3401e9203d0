// varnel/prefs/settings_file.h: the settings file "settings.json": its schema, its decoding and
// encoding, and reading and replacing it on disk without ever losing what was there.
// What each stored value means for the running program is settings_values.h's.
//
//     Session_Settings s;
//     switch (settings_read_file(path, &s)) { ... }          // Loaded, Missing, Unreadable, Invalid
//     std::string text;
//     if (!settings_encode(s, &text)) ...                    // "Varnel could not encode settings."
//     base::Error e = 0;
//     if (!settings_keep_unreadable(path, nullptr, &e) || !settings_write_file(path, text, &e))
//         ...                                                // "Varnel could not save settings: %v"
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace varnel {

// The stored form of a project's task filter; empty texts mean no restriction.
struct Stored_Filter {
    std::string area;
    std::string tag;
    std::string hardness;
    std::string state;

    bool operator==(const Stored_Filter&) const = default;
};

// One "project_tasks" entry as the file holds it: what is remembered for one project.
struct Stored_Project_Task {
    std::string project;
    std::string task;
    double scroll_y = 0;
    bool closed_folded = false;
    std::vector<std::string> collapsed;  // keys of collapsed board columns
    Stored_Filter filter;
    std::string sort;
    bool sort_descending = false;
    int64_t goal = 0;  // left out of the file when 0

    bool operator==(const Stored_Project_Task&) const = default;
};

// One "discovery_roots" entry: a folder as the user gave it, and whether it is one project
// (true) or a folder of projects.
struct Stored_Root {
    std::string path;
    bool project = false;

    bool operator==(const Stored_Root&) const = default;
};

// The settings file's schema. The field names are the file's keys and this is their order;
// a key missing from the file reads as the field's zero value.
struct Session_Settings {
    bool dark_mode = false;
    bool menu_bar_hidden = false;
    std::string appearance_mode;
    std::string light_palette;
    std::string dark_palette;
    std::string discovery_root;  // an older single root; left out of the file when empty
    std::string selected_project;
    std::string selected_task;
    std::vector<Stored_Project_Task> project_tasks;
    std::vector<std::string> recent_projects;
    int64_t task_pane_width = 0;
    int64_t window_x = 0;
    int64_t window_y = 0;
    int64_t window_width = 0;
    int64_t window_height = 0;
    bool window_maximized = false;
    std::string view_mode;
    int64_t zoom_percent = 0;
    std::string board_width;
    std::string board_group;
    std::string timeline_zoom;
    std::string tasks_folder;
    int64_t stale_hours = 0;
    std::string date_format;
    std::string value_colors;
    bool value_colors_match = false;
    bool filter_open = false;
    std::string motion_mode;
    std::vector<Stored_Root> discovery_roots;
    bool update_check_disabled = false;
    std::string last_seen_version;
    int64_t skills_dest = 0;
    std::string skills_custom_dir;
    std::string skills_commit;

    bool operator==(const Session_Settings&) const = default;
};

// ---- the text ----

// Decodes a settings text. JSON5 syntax, a leading byte-order mark skipped, unknown keys
// ignored, at most 128 levels of nesting. A syntax error, a value of the wrong type, a key
// given twice in any object, too deep a nesting, text after the object or a value that is
// not an object makes the whole text unreadable: false, `out` is left alone and `problem`
// (when given) says what is wrong and, where the text tells, where ("line 3, column 14: it
// is not valid JSON there", "line 2, column 5: the key \"zoom_percent\" is given twice").
// Texts that are not valid UTF-8 (a folder's name may be any bytes) are stored with the JSON
// writer's byte escapes and read back byte for byte.
bool settings_decode(std::string_view text, Session_Settings* out, std::string* problem = nullptr);

// Encodes the settings: four spaces a level, one member a line, keys in the schema's order,
// "goal" left out when 0 and "discovery_root" when empty, no newline at the end; a valid text
// as it is, a byte that is not valid UTF-8 as the escape "\udcXX" of its value. False (and
// `out` left alone) when a value has no JSON form: a scroll offset that is not finite.
bool settings_encode(const Session_Settings& settings, std::string* out);

// ---- the file ----

enum class Settings_Read : uint8_t {
    Loaded,      // read and decoded into `out`
    Missing,     // there is no such file (a symbolic link to nothing included)
    Unreadable,  // it exists but cannot be opened or read (no permission, a folder, a FIFO)
    Invalid,     // it was read but does not decode
};

// Reads and decodes the file; `out` is left alone unless Loaded. `problem`, when given, says
// why for Unreadable (the error's name) and Invalid (as settings_decode says it). A FIFO is
// never waited on.
Settings_Read settings_read_file(std::string_view path, Session_Settings* out, std::string* problem = nullptr);

// Replaces the file at `path` with `text`: the bytes go to a new file beside it (created
// exclusively, never through a symbolic link, permission bits 0644 or the old file's), which
// is flushed to disk and renamed over the old one, so that a failure leaves the old file
// whole. A symbolic link at `path` is kept and the file it leads to replaced, or made where
// the link dangles. On failure the error is stored in `error` and no temporary file is left
// behind.
bool settings_write_file(std::string_view path, std::string_view text, base::Error* error);

// Keeps a settings file that was read but does not decode, so that the next write does not
// destroy it: it is renamed to the first free name of "<path>.unreadable",
// "<path>.unreadable-2", "<path>.unreadable-3", ...; an earlier kept file is never
// overwritten. True when there was nothing to keep or it was kept (its new path in `kept`,
// when given); false with the error when it could not be moved aside, or when the file
// exists but cannot be read at all (then nothing is known of it and it is left where it is):
// then the file must not be written over.
bool settings_keep_unreadable(std::string_view path, std::string* kept, base::Error* error);

}  // namespace varnel
