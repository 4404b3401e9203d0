// varnel/prefs/settings_values.cpp: the value word tables and the rules for stored numbers.
#include "varnel/prefs/settings_values.h"

#include <cmath>
#include <iterator>
#include <span>

#include "base/text.h"
#include "base/utf8.h"

namespace varnel {

namespace {

// Translates between the text and numbers of the settings file and the values the program runs
// with, in both directions. Each mode has one table of words that its parse and word functions
// share through two templates, so a new mode value needs just a row there to be read and written.
// The number rules replace unusable input with a default or with the value the caller passes in,
// and report no error. No state is kept between calls.
template <class E>
struct Word {
    std::string_view word;
    E value;
};

constexpr Word<View_Mode> view_mode_words[] = {
    {"list", View_Mode::List}, {"board", View_Mode::Board}, {"home", View_Mode::Home},
    {"plan", View_Mode::Plan}, {"timeline", View_Mode::Timeline},
};
constexpr Word<Board_Width> board_width_words[] = {
    {"normal", Board_Width::Normal}, {"narrow", Board_Width::Narrow},
    {"wide", Board_Width::Wide},     {"fit", Board_Width::Fit},
};
constexpr Word<Board_Group> board_group_words[] = {
    {"status", Board_Group::Status}, {"readiness", Board_Group::Readiness},
};
constexpr Word<Timeline_Zoom> timeline_zoom_words[] = {
    {"four-weeks", Timeline_Zoom::Four_Weeks}, {"week", Timeline_Zoom::Week},
    {"two-weeks", Timeline_Zoom::Two_Weeks},   {"quarter", Timeline_Zoom::Quarter},
};
constexpr Word<Date_Format> date_format_words[] = {
    {"european", Date_Format::European}, {"us", Date_Format::US}, {"iso", Date_Format::ISO},
};
constexpr Word<Value_Colors> value_colors_words[] = {
    {"off", Value_Colors::Off}, {"text", Value_Colors::Text}, {"pills", Value_Colors::Pills},
};
// Written words first: word_of takes the first row of a value.
constexpr Word<Motion_Mode> motion_mode_words[] = {
    {"off", Motion_Mode::Off},       {"slow", Motion_Mode::Slow},
    {"normal", Motion_Mode::Normal}, {"fast", Motion_Mode::Fast},
    {"reduced", Motion_Mode::Slow},
};

// Scans the rows in order and compares whole words, case included: "Board" matches no row and
// gives `fallback`.
template <class E>
E parse_word(std::span<const Word<E>> words, std::string_view word, E fallback) {
    for (const auto& w : words)
        if (w.word == word) return w.value;
    return fallback;
}

// The reverse lookup. A value without a row, such as a number cast to the enum, gets the first
// row's word, so a table must have at least one row.
template <class E>
std::string_view word_of(std::span<const Word<E>> words, E value) {
    for (const auto& w : words)
        if (w.value == value) return w.word;
    return words[0].word;
}


struct Palette_Rename {
    std::string_view stored;
    bool prefix;  // true: the rest after it is the key; false: the whole key, retired
};

constexpr Palette_Rename retired_palettes[] = {
    {"brenquatil-", true},   {"varnel-", true},      {"pelda-light", false},
    {"pelda-dark", false},   {"ostrel-light", false}, {"ostrel-dark", false},
};

}  // namespace

View_Mode view_mode_parse(std::string_view word, std::string_view selected_project) {
    // Used only when the word is unknown: "list" gives List even with no project selected.
    View_Mode fallback = selected_project.empty() ? View_Mode::Home : View_Mode::List;
    // The enum is named explicitly because a template argument cannot be deduced through the
    // conversion from array to span.
    return parse_word<View_Mode>(view_mode_words, word, fallback);
}
std::string_view view_mode_word(View_Mode mode) { return word_of<View_Mode>(view_mode_words, mode); }

Board_Width board_width_parse(std::string_view word) {
    return parse_word<Board_Width>(board_width_words, word, Board_Width::Normal);
}
std::string_view board_width_word(Board_Width width) {
    return word_of<Board_Width>(board_width_words, width);
}

Board_Group board_group_parse(std::string_view word) {
    return parse_word<Board_Group>(board_group_words, word, Board_Group::Status);
}
std::string_view board_group_word(Board_Group group) {
    return word_of<Board_Group>(board_group_words, group);
}

Timeline_Zoom timeline_zoom_parse(std::string_view word) {
    return parse_word<Timeline_Zoom>(timeline_zoom_words, word, Timeline_Zoom::Four_Weeks);
}
std::string_view timeline_zoom_word(Timeline_Zoom zoom) {
    return word_of<Timeline_Zoom>(timeline_zoom_words, zoom);
}

Date_Format date_format_parse(std::string_view word) {
    return parse_word<Date_Format>(date_format_words, word, Date_Format::European);
}
std::string_view date_format_word(Date_Format format) {
    return word_of<Date_Format>(date_format_words, format);
}

Value_Colors value_colors_parse(std::string_view word) {
    return parse_word<Value_Colors>(value_colors_words, word, Value_Colors::Off);
}
std::string_view value_colors_word(Value_Colors colors) {
    return word_of<Value_Colors>(value_colors_words, colors);
}

// The one mode parser that trims first: " fast " gives Fast, while the others would fall back to
// their default.
Motion_Mode motion_mode_parse(std::string_view word) {
    return parse_word<Motion_Mode>(motion_mode_words, base::trim_space(word), Motion_Mode::Normal);
}
std::string_view motion_mode_word(Motion_Mode mode) {
    return word_of<Motion_Mode>(motion_mode_words, mode);
}

// Only "system" carries `current.manual_dark` over, so the manual choice survives while the system
// is followed.
Appearance_Choice appearance_parse(std::string_view mode, bool dark_mode, Appearance_Choice current) {
    if (mode == "light") return {false, false};
    if (mode == "dark") return {false, true};
    if (mode == "system") return {true, current.manual_dark};
    return {false, dark_mode};
}

// While the system is followed the word does not tell the manual choice, which is why
// appearance_parse takes it from `current`.
std::string_view appearance_word(Appearance_Choice choice) {
    if (choice.follow_system) return "system";
    return choice.manual_dark ? "dark" : "light";
}

Stale_Choice stale_hours_parse(int64_t stored) {
    if (stored <= 0) stored = 4;
    int64_t last = int64_t(std::size(stale_hours_choices)) - 1;
    // The choices must stay in ascending order, since the first one not below `stored` wins: 5
    // passes 1 to 4 and gives 6 at index 4.
    for (int64_t i = 0; i <= last; i++)
        if (stored <= stale_hours_choices[i]) return {stale_hours_choices[i], i};
    return {stale_hours_choices[last], last};
}

// Does not round onto the choices: 5 is stored as 5 and becomes 6 only when stale_hours_parse
// reads it.
int64_t stale_hours_store(int64_t hours) { return hours < 1 ? 4 : hours; }

bool window_placement_parse(const Session_Settings& s, Window_Placement* out) {
    // One side too small rejects the whole placement, position included: 1200 x 500 is cleared.
    if (s.window_width < placement_min_width || s.window_height < placement_min_height) {
        *out = {};
        return false;
    }
    *out = {s.window_x, s.window_y, s.window_width, s.window_height, s.window_maximized};
    return true;
}

void window_placement_store(Session_Settings* s, const Window_Placement* placement) {
    // The zero width and height stored for nullptr are below the minimum, so
    // window_placement_parse reads them back as no placement.
    Window_Placement p = placement ? *placement : Window_Placement{};
    s->window_x = p.x;
    s->window_y = p.y;
    s->window_width = p.width;
    s->window_height = p.height;
    s->window_maximized = p.maximized;
}

float zoom_percent_parse(int64_t percent, float kept) {
    return percent > 0 ? float(double(percent) / 100.0) : kept;
}

int64_t zoom_percent_store(float zoom) {
    // Infinity and NaN must be caught here, as converting them to an integer is undefined.
    if (zoom == 0 || !std::isfinite(zoom)) return 100;
    // Without the added half, 115 percent would drift: as a float 1.15 is slightly below 1.15, and
    // its floor would be 114.
    return int64_t(std::floor(double(zoom) * 100.0 + 0.5));
}

// A width that is too small is not raised to the minimum: 200 with `kept` at 320 gives 320.
int64_t task_pane_width_parse(int64_t stored, int64_t kept) {
    return stored >= task_pane_min_width ? stored : kept;
}

int64_t skills_dest_parse(int64_t stored, std::string_view custom_dir) {
    int64_t choice = stored < 0 ? 0 : stored > skills_dest_custom ? skills_dest_custom : stored;
    // Tested after clamping, so a stored 9 becomes 6 and then also needs a folder, else it ends as
    // 0.
    if (choice == skills_dest_custom && custom_dir.empty()) return 0;
    return choice;
}

std::string_view palette_name_migrate(std::string_view key) {
    for (const auto& r : retired_palettes) {
        // Returns after one prefix, so the rest is not looked up again: "varnel-pelda-light" gives
        // "pelda-light", not an empty key. The result points into the caller's text and must not
        // outlive it.
        if (r.prefix && key.starts_with(r.stored)) return key.substr(r.stored.size());
        if (!r.prefix && key == r.stored) return {};
    }
    return key;
}

std::vector<Stored_Root> discovery_roots_parse(const Session_Settings& s) {
    std::vector<Stored_Root> roots;
    for (const auto& root : s.discovery_roots)
        if (!settings_text_blank(root.path)) roots.push_back(root);
    // The older single root counts only when no listed root survived the blank test; the two are
    // never merged.
    if (roots.empty() && !settings_text_blank(s.discovery_root))
        roots.push_back({s.discovery_root, false});
    return roots;
}

bool settings_text_blank(std::string_view text) { return base::trim_space(text).empty(); }

}  // namespace varnel
