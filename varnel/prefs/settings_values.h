// varnel/prefs/settings_values.h: what the settings file's values mean: the words stored for the
// program's modes (both ways), and the rules that turn stored numbers into the values the
// program runs with (stale hours, window placement, zoom, pane width, skills folder, retired
// palette keys, discovery roots). Pure functions; nothing here touches the disk.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "varnel/prefs/settings_file.h"

namespace varnel {

// ---- the modes and their words ----
// Each parse function accepts exactly its words (byte for byte) and gives its default for
// any other text, the empty text included.

enum class View_Mode : int64_t { List = 0, Board = 1, Home = 2, Plan = 3, Timeline = 4 };
enum class Board_Width : int64_t { Normal = 0, Narrow = 1, Wide = 2, Fit = 3 };
enum class Board_Group : int64_t { Status = 0, Readiness = 1 };
enum class Timeline_Zoom : int64_t { Four_Weeks = 0, Week = 1, Two_Weeks = 2, Quarter = 3 };
enum class Date_Format : int64_t { European = 0, US = 1, ISO = 2 };
enum class Value_Colors : int64_t { Off = 0, Text = 1, Pills = 2 };
// The toolkit's animation speeds, numbered as the toolkit numbers them.
enum class Motion_Mode : int64_t { Off = 0, Slow = 1, Normal = 2, Fast = 3 };

// "list", "board", "home", "plan", "timeline"; another text gives Home when no project is
// named (`selected_project` empty), else List.
View_Mode view_mode_parse(std::string_view word, std::string_view selected_project);
std::string_view view_mode_word(View_Mode mode);

// "normal", "narrow", "wide", "fit"; default Normal.
Board_Width board_width_parse(std::string_view word);
std::string_view board_width_word(Board_Width width);

// "status", "readiness"; only "readiness" gives Readiness.
Board_Group board_group_parse(std::string_view word);
std::string_view board_group_word(Board_Group group);

// "four-weeks", "week", "two-weeks", "quarter"; default Four_Weeks.
Timeline_Zoom timeline_zoom_parse(std::string_view word);
std::string_view timeline_zoom_word(Timeline_Zoom zoom);

// "european", "us", "iso"; default European.
Date_Format date_format_parse(std::string_view word);
std::string_view date_format_word(Date_Format format);

// "off", "text", "pills"; default Off.
Value_Colors value_colors_parse(std::string_view word);
std::string_view value_colors_word(Value_Colors colors);

// White space around the word is ignored; "reduced" and "slow" give Slow, "fast" Fast,
// "off" Off, anything else Normal. Written as "off", "slow", "normal", "fast".
Motion_Mode motion_mode_parse(std::string_view word);
std::string_view motion_mode_word(Motion_Mode mode);

// The appearance: following the system, or a manual light or dark one.
struct Appearance_Choice {
    bool follow_system = true;
    bool manual_dark = false;
};

// "light" and "dark" choose that manual appearance and stop following the system; "system"
// follows it and keeps the manual appearance of `current`; any other text (an older file
// without "appearance_mode") reads "dark_mode": not following, dark when it is true.
Appearance_Choice appearance_parse(std::string_view mode, bool dark_mode, Appearance_Choice current);
// "system", "dark" or "light".
std::string_view appearance_word(Appearance_Choice choice);

// ---- stored numbers ----

// The choices for the hours after which a running task counts as stale.
constexpr int64_t stale_hours_choices[] = {1, 2, 3, 4, 6, 8, 12, 24, 48};

struct Stale_Choice {
    int64_t hours;
    int64_t index;  // into stale_hours_choices
};

// Rounds up onto the choices; 0 or less gives 4, more than 48 gives 48.
Stale_Choice stale_hours_parse(int64_t stored);
// What is written: the hours, or 4 when below 1.
int64_t stale_hours_store(int64_t hours);

// A saved window placement.
struct Window_Placement {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    bool maximized = false;
};

constexpr int64_t placement_min_width = 760;
constexpr int64_t placement_min_height = 520;

// The stored placement when it is at least 760 x 520 (true); otherwise `out` is cleared and
// the window opens at its default size (false).
bool window_placement_parse(const Session_Settings& settings, Window_Placement* out);
// Stores a placement into the window keys; nullptr stores zeros (no placement).
void window_placement_store(Session_Settings* settings, const Window_Placement* placement);

// The zoom from "zoom_percent": the percent divided by 100 when above 0, else `kept`.
float zoom_percent_parse(int64_t percent, float kept);
// The zoom times 100 rounded to the nearest integer, halves up; 100 for an unset zoom (0).
int64_t zoom_percent_store(float zoom);

constexpr int64_t task_pane_min_width = 260;

// The stored width when it is at least 260, else `kept`.
int64_t task_pane_width_parse(int64_t stored, int64_t kept);

// The skills folder choice: 0 to 5 name an agent, 6 the user's own folder. Clamped to
// 0..6; 6 without a folder of the user's gives 0.
constexpr int64_t skills_dest_custom = 6;
int64_t skills_dest_parse(int64_t stored, std::string_view custom_dir);

// A palette key that earlier versions stored, mapped to the key used now: one retired
// prefix removed ("brenquatil-", then "varnel-"), retired built-in names emptied (no
// palette chosen), anything else as it is. The result is a part of `key`, or empty.
std::string_view palette_name_migrate(std::string_view key);

// The discovery roots a file asks for: its "discovery_roots" entries whose path is not
// blank (paths as written, in file order); when there is none, the older single
// "discovery_root" as one folder of projects when it is not blank; else nothing, and the
// program keeps its start roots.
std::vector<Stored_Root> discovery_roots_parse(const Session_Settings& settings);

// Whether the text holds anything but white space.
bool settings_text_blank(std::string_view text);

}  // namespace varnel
