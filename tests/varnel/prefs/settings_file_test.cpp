// tests/varnel/prefs/settings_file_test.cpp: the settings file: decoding and encoding every key,
// the files that must count as unreadable, the value words and number rules, replacing the
// file on disk, keeping an unreadable one, the settings folder and the move of older settings.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/path.h"
#include "tests/varnel/prefs/settings_fixture.h"
#include "varnel/prefs/settings_file.h"
#include "varnel/prefs/settings_location.h"
#include "varnel/prefs/settings_values.h"

namespace {

using namespace varnel;

// A fresh folder of the running test's own.
std::string scratch_folder() {
    // The path is built from the suite and test name, so tests do not share a folder. Calling this
    // again within one test empties the folder and returns the same path, which the tests of older
    // settings use to start over. Removing the tree first also clears what an earlier run left
    // behind.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string(VARNEL_TEST_OUTPUT "/settings_test/") + info->test_suite_name() +
                         "." + info->name();
    base::remove_tree(folder);
    // EXPECT, because ASSERT returns without a value and does not compile in a function that
    // returns a string.
    EXPECT_EQ(base::make_folders(folder), 0);
    return folder;
}

std::string read_text(const std::string& path) {
    std::string text;
    EXPECT_EQ(base::read_entire_file(path, &text), 0) << path;
    return text;
}

// Sorted, since a folder listing comes in no fixed order. Tests compare the whole list of names,
// which also catches a temporary or partial file left beside the expected ones.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<base::File_Info> entries;
    base::list_folder(folder, &entries);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Every field away from its zero value: the full record with the older single root and a goal,
// texts that need escapes and a negative number.
Session_Settings full_settings() {
    Session_Settings s = settings_fixture::full();
    s.discovery_root = "/old/root";
    // The project is set in both places, so the selection and the first stored entry name the same
    // one.
    s.selected_project = s.project_tasks[0].project = "alpha (work)";
    // The dash is three bytes of UTF-8 and the double quotes must be escaped in JSON, so this one
    // text covers both on the way out and back.
    s.selected_task = s.project_tasks[0].task = "0007 \xE2\x80\x94 Fix \"quotes\"";
    s.project_tasks[0].goal = 12;
    s.window_x = -40;
    return s;
}

// ---- the text ----

TEST(SettingsCodec, RoundTripEveryKey) {
    // The zero record matters as much as the full one: the encoder leaves out a "goal" of 0 and an
    // empty "discovery_root", and these must come back as zero and empty from a text that does not
    // mention them.
    for (const Session_Settings& s : {full_settings(), Session_Settings{}}) {
        std::string text;
        ASSERT_TRUE(settings_encode(s, &text));
        Session_Settings back;
        back.stale_hours = 99;  // overwritten: decoding starts from a zero record
        ASSERT_TRUE(settings_decode(text, &back)) << text;
        EXPECT_EQ(back, s) << text;
    }
}

// The whole text of a typical file: indentation, one member a line, the order of the keys
// and of the records' fields, "goal" 0 and an empty "discovery_root" left out, empty lists,
// no newline at the end.
TEST(SettingsCodec, Layout) {
    // The text is compared byte for byte, so adding, renaming or moving a key in the encoder needs
    // the same change here.
    Session_Settings s;
    s.appearance_mode = "system";
    s.light_palette = "light";
    s.dark_palette = "dark";
    s.selected_project = "alpha";
    Stored_Project_Task entry;
    entry.project = "alpha";
    // 12.5 has an exact binary form, so the printed digits do not depend on how a double is
    // rounded.
    entry.scroll_y = 12.5;
    entry.collapsed = {"done"};
    entry.filter.area = "ui";
    s.project_tasks = {entry};
    s.task_pane_width = 420;
    s.view_mode = "list";
    s.zoom_percent = 100;
    s.stale_hours = 4;
    s.discovery_roots = {{"..", false}};
    const char* expected =
        "{\n"
        "    \"dark_mode\": false,\n"
        "    \"menu_bar_hidden\": false,\n"
        "    \"appearance_mode\": \"system\",\n"
        "    \"light_palette\": \"light\",\n"
        "    \"dark_palette\": \"dark\",\n"
        "    \"selected_project\": \"alpha\",\n"
        "    \"selected_task\": \"\",\n"
        "    \"project_tasks\": [\n"
        "        {\n"
        "            \"project\": \"alpha\",\n"
        "            \"task\": \"\",\n"
        "            \"scroll_y\": 12.5,\n"
        "            \"closed_folded\": false,\n"
        "            \"collapsed\": [\n"
        "                \"done\"\n"
        "            ],\n"
        "            \"filter\": {\n"
        "                \"area\": \"ui\",\n"
        "                \"tag\": \"\",\n"
        "                \"hardness\": \"\",\n"
        "                \"state\": \"\"\n"
        "            },\n"
        "            \"sort\": \"\",\n"
        "            \"sort_descending\": false\n"
        "        }\n"
        "    ],\n"
        "    \"recent_projects\": [],\n"
        "    \"task_pane_width\": 420,\n"
        "    \"window_x\": 0,\n"
        "    \"window_y\": 0,\n"
        "    \"window_width\": 0,\n"
        "    \"window_height\": 0,\n"
        "    \"window_maximized\": false,\n"
        "    \"view_mode\": \"list\",\n"
        "    \"zoom_percent\": 100,\n"
        "    \"board_width\": \"\",\n"
        "    \"board_group\": \"\",\n"
        "    \"timeline_zoom\": \"\",\n"
        "    \"tasks_folder\": \"\",\n"
        "    \"stale_hours\": 4,\n"
        "    \"date_format\": \"\",\n"
        "    \"value_colors\": \"\",\n"
        "    \"value_colors_match\": false,\n"
        "    \"filter_open\": false,\n"
        "    \"motion_mode\": \"\",\n"
        "    \"discovery_roots\": [\n"
        "        {\n"
        "            \"path\": \"..\",\n"
        "            \"project\": false\n"
        "        }\n"
        "    ],\n"
        "    \"update_check_disabled\": false,\n"
        "    \"last_seen_version\": \"\",\n"
        "    \"skills_dest\": 0,\n"
        "    \"skills_custom_dir\": \"\",\n"
        "    \"skills_commit\": \"\"\n"
        "}";
    std::string text;
    ASSERT_TRUE(settings_encode(s, &text));
    EXPECT_EQ(text, expected);

    // With values set, the two optional keys appear. The searched texts include the neighbouring
    // lines, so they pin the places too: "discovery_root" directly after "dark_palette", and
    // "goal" as the last member of its entry.
    s.discovery_root = "/old";
    s.project_tasks[0].goal = 3;
    ASSERT_TRUE(settings_encode(s, &text));
    EXPECT_NE(text.find("    \"dark_palette\": \"dark\",\n    \"discovery_root\": \"/old\",\n"), std::string::npos);
    EXPECT_NE(text.find("\"sort_descending\": false,\n            \"goal\": 3\n        }"), std::string::npos);
}

TEST(SettingsCodec, NotFiniteScrollIsNotEncoded) {
    Session_Settings s;
    s.project_tasks.resize(1);
    // Infinity, for which JSON has no number. The encoder has to refuse the whole record, and it
    // leaves the output text as it was, so a caller does not end up with half a file.
    s.project_tasks[0].scroll_y = 1.0 / 0.0;
    std::string text = "kept";
    EXPECT_FALSE(settings_encode(s, &text));
    EXPECT_EQ(text, "kept");
}

std::string nested_arrays(int depth) {
    // The enclosing object counts as a level, so a depth of 127 makes 128 levels, the deepest that
    // is accepted, and 128 makes 129.
    return "{\"deep\": " + std::string(size_t(depth), '[') + std::string(size_t(depth), ']') + "}";
}

struct Decode_Case { const char* name; std::string text; bool ok; };

// Decoding is lenient about notation and strict about meaning. JSON5 forms, unknown keys and nulls
// are accepted, while a repeated key or a wrong type rejects the whole file. A repeated key counts
// even when both values are equal or when it sits inside a key the program does not know.
TEST(SettingsCodec, WhatMakesAFileUnreadable) {
    const Decode_Case cases[] = {
        {"JSON5: comments, single quotes, identifier keys, trailing commas",
         "// settings\n{stale_hours: 0x6, 'view_mode': 'board', /* c */ recent_projects: ['a',],}", true},
        {"byte-order mark", "\xEF\xBB\xBF{\"stale_hours\": 6}", true},
        {"unknown keys, also nested", "{\"future\": {\"x\": [1]}, \"project_tasks\": [{\"new\": 1}]}", true},
        {"null reads as empty", "{\"view_mode\": null, \"project_tasks\": [{\"filter\": null}]}", true},
        {"empty object", "{}", true},
        {"128 levels", nested_arrays(127), true},
        {"129 levels", nested_arrays(128), false},
        {"key twice at the top", "{\"stale_hours\": 6, \"stale_hours\": 6}", false},
        {"key twice in a project entry", "{\"project_tasks\": [{\"task\": \"a\", \"task\": \"b\"}]}", false},
        {"key twice in a filter", "{\"project_tasks\": [{\"filter\": {\"tag\": \"a\", \"tag\": \"a\"}}]}", false},
        {"key twice in a root", "{\"discovery_roots\": [{\"path\": \"a\", \"path\": \"b\"}]}", false},
        {"key twice inside an unknown key", "{\"future\": {\"a\": 1, \"a\": 2}}", false},
        {"text after the object", "{\"stale_hours\": 6} x", false},
        {"a second object", "{}{}", false},
        {"syntax error", "{\"stale_hours\": }", false},
        {"string for an integer", "{\"stale_hours\": \"6\"}", false},
        {"fraction for an integer", "{\"task_pane_width\": 300.5}", false},
        {"integer for a string", "{\"view_mode\": 1}", false},
        {"string for a bool", "{\"dark_mode\": \"true\"}", false},
        {"object for a list", "{\"recent_projects\": {}}", false},
        {"wrong type in a list", "{\"recent_projects\": [\"a\", 2]}", false},
        {"wrong type in a record", "{\"project_tasks\": [{\"scroll_y\": \"top\"}]}", false},
        {"wrong type in a filter", "{\"project_tasks\": [{\"filter\": {\"state\": false}}]}", false},
        {"wrong type in a root", "{\"discovery_roots\": [{\"project\": 1}]}", false},
        {"list entry not a record", "{\"discovery_roots\": [\"/home\"]}", false},
        {"a list, not an object", "[]", false},
        {"null, not an object", "null", false},
        {"empty text", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session_Settings s;
        s.selected_task = "untouched";
        EXPECT_EQ(settings_decode(c.text, &s), c.ok);
        if (!c.ok) {
            // A rejected text must not touch the record, not even with the keys that were read
            // before the error. The caller can go on with the settings it had.
            EXPECT_EQ(s.selected_task, "untouched");
        }
    }
}

// The message is for a person editing the file by hand. Syntax errors, repeated keys and too deep
// nesting are given by line and column, both counted from 1; a wrong type is given by the path of
// its key, with list indexes from 0.
TEST(SettingsCodec, WhatIsWrongAndWhere) {
    struct Case {
        const char* name;
        std::string text;
        const char* problem;
    };
    // Two columns traced: in the second case the stray x is the 31st character but the 34th byte,
    // since the accented letter takes two bytes and the dash three. In the nesting case nine
    // characters come before the brackets, so the 128th bracket, the first one too deep, stands at
    // 9 + 128 = 137.
    const Case cases[] = {
        {"a missing comma", "{\n  \"stale_hours\": 6\n  \"view_mode\": \"list\"\n}", "line 3, column 3: it is not valid JSON there"},
        {"columns count characters", "{\"selected_project\": \"caf\xC3\xA9 \xE2\x80\x94\" x}",
         "line 1, column 31: it is not valid JSON there"},
        {"a key twice, at its second place", "{\"project_tasks\": [{\"task\": \"a\",\n \"task\": \"b\"}]}",
         "line 2, column 2: the key \"project_tasks[0].task\" is given twice"},
        {"a value of the wrong type", "{\"discovery_roots\": [{\"project\": 1}]}",
         "\"discovery_roots[0].project\" has a value of the wrong type"},
        {"too deep", nested_arrays(128), "line 1, column 137: it nests too deeply"},
        {"not an object", "[]", "it is not a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session_Settings s;
        std::string problem;
        EXPECT_FALSE(settings_decode(c.text, &s, &problem));
        EXPECT_EQ(problem, c.problem);
    }
}

// A folder's name may be any bytes: such a root is stored with byte escapes and reads back the
// same, while every valid text is stored as it always was.
TEST(SettingsCodec, PathsThatAreNotUtf8ReadBackTheSame) {
    Session_Settings s;
    // The first path holds bytes that are not UTF-8. The second is valid and even contains the
    // replacement character itself, which must be stored as plain text and not be taken for a
    // damaged byte.
    s.discovery_roots = {{"/srv/caf\xE9/\xFF\xFE", false}, {"/srv/caf\xC3\xA9 \xE2\x80\x94 \xEF\xBF\xBD", true}};
    s.selected_project = "caf\xE9";
    std::string text;
    ASSERT_TRUE(settings_encode(s, &text));
    EXPECT_NE(text.find(R"("path": "/srv/caf\udce9/\udcff\udcfe")"), std::string::npos) << text;
    EXPECT_NE(text.find("\"path\": \"/srv/caf\xC3\xA9 \xE2\x80\x94 \xEF\xBF\xBD\""), std::string::npos) << text;
    Session_Settings back;
    ASSERT_TRUE(settings_decode(text, &back));
    EXPECT_EQ(back, s);

    // Without byte escapes in the file, a lone surrogate is the replacement character, as before.
    ASSERT_TRUE(settings_decode(R"({"selected_project": "a\ud800b", "selected_task": "\u00e9"})", &back));
    // The literal is split before the b because a hex escape takes in all hex digits that follow:
    // "\xBDb" would be read as one number too large for a byte.
    EXPECT_EQ(back.selected_project, "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(back.selected_task, "\xC3\xA9");
}

TEST(SettingsCodec, DecodedValues) {
    Session_Settings s;
    ASSERT_TRUE(settings_decode(
        "\xEF\xBB\xBF{stale_hours: 0x6, project_tasks: [{project: 'p', scroll_y: 7, collapsed: ['done'],"
        " filter: {tag: 't'}, goal: 4}], discovery_roots: [{path: ' /x ', project: true}]}",
        &s));
    // Hexadecimal notation in the file gives an ordinary integer.
    EXPECT_EQ(s.stale_hours, 6);
    // ASSERT, because the lines below index the list and must not run when it is empty.
    ASSERT_EQ(s.project_tasks.size(), 1u);
    EXPECT_EQ(s.project_tasks[0].project, "p");
    // The file has the integer 7 for a field that holds a double. That is accepted, while a
    // fraction for an integer field is not.
    EXPECT_EQ(s.project_tasks[0].scroll_y, 7.0);
    EXPECT_EQ(s.project_tasks[0].collapsed, std::vector<std::string>{"done"});
    EXPECT_EQ(s.project_tasks[0].filter.tag, "t");
    EXPECT_EQ(s.project_tasks[0].goal, 4);
    ASSERT_EQ(s.discovery_roots.size(), 1u);
    // The decoder keeps the spaces. Blank entries are dealt with later, in discovery_roots_parse.
    EXPECT_EQ(s.discovery_roots[0].path, " /x ");
    EXPECT_TRUE(s.discovery_roots[0].project);
}

// ---- the value words ----

template <class E>
struct Word_Row { const char* word; E value; };

template <class E, class Parse, class Word>
void check_words(std::initializer_list<Word_Row<E>> rows, Parse parse, Word word) {
    // Both directions are checked for each row, so a word that is read but written back
    // differently fails. The callers name E explicitly, since it cannot be deduced from nested
    // braces.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.word);
        EXPECT_EQ(parse(r.word), r.value);
        EXPECT_EQ(word(r.value), r.word);
    }
}

TEST(SettingsValues, WordsBothWays) {
    check_words<Board_Width>({{"normal", Board_Width::Normal}, {"narrow", Board_Width::Narrow},
                              {"wide", Board_Width::Wide}, {"fit", Board_Width::Fit}},
                             board_width_parse, board_width_word);
    check_words<Board_Group>({{"status", Board_Group::Status}, {"readiness", Board_Group::Readiness}},
                             board_group_parse, board_group_word);
    check_words<Timeline_Zoom>({{"four-weeks", Timeline_Zoom::Four_Weeks}, {"week", Timeline_Zoom::Week},
                                {"two-weeks", Timeline_Zoom::Two_Weeks}, {"quarter", Timeline_Zoom::Quarter}},
                               timeline_zoom_parse, timeline_zoom_word);
    check_words<Date_Format>({{"european", Date_Format::European}, {"us", Date_Format::US},
                              {"iso", Date_Format::ISO}},
                             date_format_parse, date_format_word);
    check_words<Value_Colors>({{"off", Value_Colors::Off}, {"text", Value_Colors::Text},
                               {"pills", Value_Colors::Pills}},
                              value_colors_parse, value_colors_word);
    check_words<Motion_Mode>({{"off", Motion_Mode::Off}, {"slow", Motion_Mode::Slow},
                              {"normal", Motion_Mode::Normal}, {"fast", Motion_Mode::Fast}},
                             motion_mode_parse, motion_mode_word);
    // view_mode_parse takes a second argument, so a lambda fits it to the one-argument form
    // check_words calls. With the empty project passed here an unknown word would give Home; the
    // other four rows therefore pass only if their word is recognised.
    check_words<View_Mode>({{"list", View_Mode::List}, {"board", View_Mode::Board}, {"home", View_Mode::Home},
                            {"plan", View_Mode::Plan}, {"timeline", View_Mode::Timeline}},
                           [](const char* w) { return view_mode_parse(w, ""); }, view_mode_word);
}

TEST(SettingsValues, OtherWordsTakeTheDefault) {
    // The fallback for the view depends on the second argument: List when a project is named, Home
    // when it is empty.
    EXPECT_EQ(view_mode_parse("kanban", "alpha"), View_Mode::List);
    EXPECT_EQ(view_mode_parse("kanban", ""), View_Mode::Home);
    EXPECT_EQ(view_mode_parse("", ""), View_Mode::Home);
    EXPECT_EQ(view_mode_parse("Board", "alpha"), View_Mode::List);  // exact bytes only
    EXPECT_EQ(board_width_parse("huge"), Board_Width::Normal);
    EXPECT_EQ(board_group_parse(""), Board_Group::Status);
    EXPECT_EQ(timeline_zoom_parse("month"), Timeline_Zoom::Four_Weeks);
    EXPECT_EQ(date_format_parse("ISO"), Date_Format::European);
    EXPECT_EQ(value_colors_parse(""), Value_Colors::Off);
    // Only the motion word is trimmed, and "reduced" is an older word for slow.
    EXPECT_EQ(motion_mode_parse(" reduced "), Motion_Mode::Slow);
    // The older word is not written back: once such a setting is stored again it reads "slow".
    EXPECT_EQ(motion_mode_word(motion_mode_parse(" reduced ")), "slow");
    EXPECT_EQ(motion_mode_parse("\tfast\n"), Motion_Mode::Fast);
    // An unknown motion word gives Normal, not Off, although "off" is also one of the words.
    EXPECT_EQ(motion_mode_parse("turbo"), Motion_Mode::Normal);
    EXPECT_EQ(motion_mode_parse(""), Motion_Mode::Normal);
    // The leading space makes this an unknown word, unlike " reduced " above.
    EXPECT_EQ(board_width_parse(" wide"), Board_Width::Normal);
}

// The mode word decides when it is one of the three known ones, and "dark_mode" counts for any
// other word. "system" turns following on and keeps the manual appearance of the current choice;
// its two rows set dark_mode to the opposite of that appearance to show that it is ignored.
TEST(SettingsValues, Appearance) {
    // `current` is the choice in force before parsing, with follow_system first and manual_dark
    // second.
    struct Row { const char* mode; bool dark_mode; Appearance_Choice current; bool follow; bool dark; };
    const Row rows[] = {
        {"light", true, {true, true}, false, false},
        {"dark", false, {true, false}, false, true},
        {"system", false, {false, true}, true, true},   // the manual appearance stays
        {"system", true, {false, false}, true, false},
        {"", true, {true, false}, false, true},          // an older file: "dark_mode" decides
        {"", false, {true, true}, false, false},
        {"auto", true, {true, false}, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + (r.dark_mode ? " dark_mode" : ""));
        Appearance_Choice c = appearance_parse(r.mode, r.dark_mode, r.current);
        EXPECT_EQ(c.follow_system, r.follow);
        EXPECT_EQ(c.manual_dark, r.dark);
    }
    // Following wins over the manual appearance, so the word "system" does not tell which manual
    // appearance lies beneath it.
    EXPECT_EQ(appearance_word({true, true}), "system");
    EXPECT_EQ(appearance_word({false, true}), "dark");
    EXPECT_EQ(appearance_word({false, false}), "light");
}

// ---- stored numbers ----

TEST(SettingsValues, StaleHours) {
    // A stored number goes up to the next of the nine choices 1, 2, 3, 4, 6, 8, 12, 24 and 48: 5
    // becomes 6 at index 4, and 13 becomes 24 at index 7. Above 48 it stays at 48. Zero and
    // negative numbers count as not set and give 4, not the smallest choice.
    struct Row { int64_t stored, hours, index; };
    const Row rows[] = {
        {-3, 4, 3}, {0, 4, 3}, {1, 1, 0}, {2, 2, 1}, {3, 3, 2}, {4, 4, 3}, {5, 6, 4}, {6, 6, 4},
        {7, 8, 5}, {8, 8, 5}, {9, 12, 6}, {12, 12, 6}, {13, 24, 7}, {24, 24, 7}, {25, 48, 8},
        {48, 48, 8}, {100, 48, 8}, {INT64_MAX, 48, 8}, {INT64_MIN, 4, 3},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        Stale_Choice c = stale_hours_parse(r.stored);
        EXPECT_EQ(c.hours, r.hours);
        EXPECT_EQ(c.index, r.index);
        // Hours and index must describe the same entry of the table, otherwise a list of choices
        // would mark another value than the one in force.
        EXPECT_EQ(stale_hours_choices[c.index], c.hours);
    }
    EXPECT_EQ(stale_hours_store(4), 4);
    // Storing applies the same default, so a zero or negative number does not get into the file.
    EXPECT_EQ(stale_hours_store(0), 4);
    EXPECT_EQ(stale_hours_store(-1), 4);
    EXPECT_EQ(stale_hours_store(1), 1);
    EXPECT_EQ(stale_hours_store(48), 48);
}

// The smallest accepted window is 760 by 520, both included. If either side falls short, the whole
// placement is refused, position and maximized state with it.
TEST(SettingsValues, WindowPlacement) {
    struct Row { int64_t width, height; bool taken; };
    const Row rows[] = {{760, 520, true}, {759, 520, false}, {760, 519, false}, {2560, 1440, true}, {0, 0, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height));
        Session_Settings s;
        // A negative position is kept; just the size decides whether the placement is taken.
        s.window_x = -10;
        s.window_y = 20;
        s.window_width = r.width;
        s.window_height = r.height;
        s.window_maximized = true;
        // Filled with other values beforehand, to show that a refused placement is reset to the
        // default one and not left as it was.
        Window_Placement p{1, 2, 3, 4, false};
        EXPECT_EQ(window_placement_parse(s, &p), r.taken);
        Window_Placement want = r.taken ? Window_Placement{-10, 20, r.width, r.height, true} : Window_Placement{};
        EXPECT_EQ(p.x, want.x);
        EXPECT_EQ(p.y, want.y);
        EXPECT_EQ(p.width, want.width);
        EXPECT_EQ(p.height, want.height);
        EXPECT_EQ(p.maximized, want.maximized);
    }
    Session_Settings s;
    Window_Placement p{5, 6, 1000, 700, true};
    window_placement_store(&s, &p);
    EXPECT_EQ(s.window_x, 5);
    EXPECT_EQ(s.window_height, 700);
    EXPECT_TRUE(s.window_maximized);
    // No placement is stored as zeros. A width of 0 is below the minimum, so
    // window_placement_parse refuses it on the next read and the two functions agree on what
    // "none" looks like.
    window_placement_store(&s, nullptr);
    EXPECT_EQ(s.window_width, 0);
    EXPECT_FALSE(s.window_maximized);
}

// The file holds whole percents and the program a factor. A stored value of zero or less returns
// the second argument, the factor in force, and a factor of 0, meaning unset, is stored as 100.
TEST(SettingsValues, ZoomPercent) {
    EXPECT_FLOAT_EQ(zoom_percent_parse(125, 0), 1.25f);
    EXPECT_FLOAT_EQ(zoom_percent_parse(70, 0), 0.7f);
    EXPECT_EQ(zoom_percent_parse(0, 0), 0.0f);      // never set: left unset
    EXPECT_EQ(zoom_percent_parse(-50, 1.5f), 1.5f);
    EXPECT_EQ(zoom_percent_store(1.25f), 125);
    EXPECT_EQ(zoom_percent_store(0), 100);
    // 0.625 is exact in binary, so this is a true half: 62.5 becomes 63.
    EXPECT_EQ(zoom_percent_store(0.625f), 63);        // halves up
    EXPECT_EQ(zoom_percent_store(1.1f), 110);
    // The float nearest to 0.7 lies slightly below it, so cutting off the fraction would store 69.
    // The loop below checks further percents for the same drift, which would otherwise change the
    // zoom by one with a save and a load.
    EXPECT_EQ(zoom_percent_store(0.7f), 70);
    for (int64_t percent : {70, 80, 90, 110, 130, 170, 200})
        EXPECT_EQ(zoom_percent_store(zoom_percent_parse(percent, 0)), percent);
}

TEST(SettingsValues, PaneWidthAndSkillsFolder) {
    // 260 is the narrowest width taken as stored. Anything smaller gives the second argument
    // instead of being widened to 260, and 900 shows that a wide pane is not cut here.
    EXPECT_EQ(task_pane_width_parse(259, 420), 420);
    EXPECT_EQ(task_pane_width_parse(260, 420), 260);
    EXPECT_EQ(task_pane_width_parse(0, 420), 420);
    EXPECT_EQ(task_pane_width_parse(900, 420), 900);

    struct Row { int64_t stored; const char* custom; int64_t choice; };
    // Choice 6 is the one that needs a custom folder. Larger numbers are first brought down to 6
    // and then meet the same condition: 7 with "/x" gives 6, 7 without a folder gives 0. Negative
    // numbers give 0 even when a folder is set.
    const Row rows[] = {
        {-1, "", 0}, {0, "", 0}, {3, "", 3}, {5, "/x", 5}, {6, "/x", 6},
        {6, "", 0}, {7, "/x", 6}, {7, "", 0}, {INT64_MAX, "/x", 6}, {INT64_MIN, "/x", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        EXPECT_EQ(skills_dest_parse(r.stored, r.custom), r.choice);
    }
}

// Two rules are at work: one leading "brenquatil-" or "varnel-" is taken off, and four retired
// names become empty. The retired names must match in full, so "pelda-dark-2" stays although it
// begins like one of them.
TEST(SettingsValues, PaletteNameMigrate) {
    struct Row { const char* stored; const char* now; };
    const Row rows[] = {
        {"brenquatil-solarized-light", "solarized-light"},
        {"varnel-light", "light"},
        {"brenquatil-varnel-dark", "varnel-dark"},  // only one prefix goes
        {"ostrel-dark", ""},
        {"ostrel-light", ""},
        {"pelda-light", ""},
        {"pelda-dark", ""},
        {"pelda-dark-2", "pelda-dark-2"},
        {"nord", "nord"},
        {"", ""},
        {"varnel-", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.stored);
        EXPECT_EQ(palette_name_migrate(r.stored), r.now);
    }
}

TEST(SettingsValues, DiscoveryRoots) {
    Session_Settings s;
    EXPECT_TRUE(discovery_roots_parse(s).empty());  // the start roots stay

    s.discovery_root = "/old";
    // A list in which all paths are blank counts as no list, so the older single root is still
    // used, and it is taken as a folder to search, not as a project.
    s.discovery_roots = {{"  ", true}, {"", false}};
    auto roots = discovery_roots_parse(s);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].path, "/old");
    EXPECT_FALSE(roots[0].project);

    // One usable entry is enough for the list to win: "/old" is still set here but no longer
    // appears. The blank entry is dropped and the others keep their order.
    s.discovery_roots = {{" ", true}, {" /b ", true}, {"/a", false}};
    roots = discovery_roots_parse(s);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].path, " /b ");  // as written, not trimmed
    EXPECT_TRUE(roots[0].project);
    EXPECT_EQ(roots[1].path, "/a");

    s.discovery_roots.clear();
    // The older root has to hold more than white space too, otherwise the result is empty, as for
    // settings that name no root at all.
    s.discovery_root = " \t";
    EXPECT_TRUE(discovery_roots_parse(s).empty());
}

// ---- the file ----

TEST(SettingsFile, ReadWriteReplace) {
    std::string folder = scratch_folder();
    std::string path = folder + "/settings.json";
    Session_Settings s;
    // Missing is told apart from the results for a file that is there but cannot be used, so a
    // first start is not mistaken for damaged settings.
    EXPECT_EQ(settings_read_file(path, &s), Settings_Read::Missing);

    base::Error error = 0;
    ASSERT_TRUE(settings_write_file(path, "{\"stale_hours\": 6}", &error)) << base::error_name(error);
    EXPECT_EQ(settings_read_file(path, &s), Settings_Read::Loaded);
    EXPECT_EQ(s.stale_hours, 6);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The umask can be read only by setting it, so the lambda sets it to 0 and at once puts the
    // old one back. A new file gets 0644 less the umask: with 027 that would be 0640.
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~[] { mode_t m = umask(0); umask(m); return m; }());

    // The old file's permissions survive a rewrite; nothing is left beside the file.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(settings_write_file(path, "{\"stale_hours\": 8}", &error));
    EXPECT_EQ(read_text(path), "{\"stale_hours\": 8}");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The complete listing shows that no temporary file remains after a successful write.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.json"});

    // A settings file that is a link to a kept dotfile stays a link.
    std::string real = folder + "/dotfiles-settings.json";
    std::string link = folder + "/linked.json";
    ASSERT_EQ(base::write_entire_file(real, "{}"), 0);
    // The target is relative, so it is resolved from the folder of the link and not from the
    // working directory of the test.
    ASSERT_EQ(symlink("dotfiles-settings.json", link.c_str()), 0);
    ASSERT_TRUE(settings_write_file(link, "{\"stale_hours\": 2}", &error));
    base::File_Info info;
    // lstat looks at the link itself. A plain stat would follow it and could not tell whether the
    // link had been replaced by a regular file.
    ASSERT_EQ(base::lstat_path(link, &info), 0);
    EXPECT_EQ(info.kind, base::File_Kind::Symlink);
    EXPECT_EQ(read_text(real), "{\"stale_hours\": 2}");

    EXPECT_EQ(settings_read_file(folder, &s), Settings_Read::Unreadable);  // a folder

    // A link to a file not made yet is written through: the file is made at the link's end.
    ASSERT_EQ(base::make_folder(folder + "/dotfiles"), 0);
    // Two links in a row, chained.json to dangling.json to dotfiles/later.json, where the last
    // does not exist yet. The write has to follow both, each relative to its own folder, and both
    // must still be links afterwards.
    ASSERT_EQ(symlink("dotfiles/later.json", (folder + "/dangling.json").c_str()), 0);
    ASSERT_EQ(symlink("dangling.json", (folder + "/chained.json").c_str()), 0);
    // A link that leads nowhere counts as no file, not as an unreadable one, so the settings can
    // still be created through it.
    EXPECT_EQ(settings_read_file(folder + "/chained.json", &s), Settings_Read::Missing);
    ASSERT_TRUE(settings_write_file(folder + "/chained.json", "{}", &error)) << base::error_name(error);
    ASSERT_EQ(base::lstat_path(folder + "/chained.json", &info), 0);
    EXPECT_EQ(info.kind, base::File_Kind::Symlink);
    ASSERT_EQ(base::lstat_path(folder + "/dangling.json", &info), 0);
    EXPECT_EQ(info.kind, base::File_Kind::Symlink);
    EXPECT_EQ(read_text(folder + "/dotfiles/later.json"), "{}");
}

TEST(SettingsFile, WriteFailureLeavesTheOldFile) {
    std::string folder = scratch_folder();
    base::Error error = 0;
    // Writing does not create the parent folder; that is the work of settings_prepare.
    EXPECT_FALSE(settings_write_file(folder + "/missing/settings.json", "{}", &error));
    EXPECT_EQ(base::error_name(error), "Not_Exist");

    // A folder in the file's place cannot be replaced by a file.
    std::string path = folder + "/settings.json";
    ASSERT_EQ(base::make_folder(path), 0);
    // A file inside makes the folder non-empty and shows afterwards that the failed write removed
    // nothing.
    ASSERT_EQ(base::write_entire_file(path + "/inside", "keep"), 0);
    // Cleared, because the first failure left its code here and the check below would pass without
    // a new one.
    error = 0;
    EXPECT_FALSE(settings_write_file(path, "{}", &error));
    EXPECT_NE(error, 0);
    EXPECT_EQ(read_text(path + "/inside"), "keep");
    // A failed write must not leave its temporary file behind either.
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.json"});
}

// The returned bool tells whether the path may now be written. It is true when there was nothing
// to keep or the broken file was moved aside, and false when the state of the file could not be
// found out. A caller that saves after false could destroy settings that are still good.
TEST(SettingsFile, UnreadableFileIsKept) {
    std::string folder = scratch_folder();
    std::string path = folder + "/settings.json";
    base::Error error = 0;
    // A marker value: if it is still "none" after a call, no file was moved and no name was
    // reported.
    std::string kept = "none";

    // Nothing to keep: no file, or a file that reads.
    EXPECT_TRUE(settings_keep_unreadable(path, &kept, &error));
    ASSERT_EQ(base::write_entire_file(path, "{\"stale_hours\": 6}"), 0);
    EXPECT_TRUE(settings_keep_unreadable(path, &kept, &error));
    EXPECT_EQ(kept, "none");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.json"});

    // A broken file moves aside, and a later broken one never replaces it.
    ASSERT_EQ(base::write_entire_file(path, "{\"stale_hours\": 6,, hand edited"), 0);
    ASSERT_TRUE(settings_keep_unreadable(path, &kept, &error));
    EXPECT_EQ(kept, path + ".unreadable");
    // The new file at the same path is broken in another way, with a key given twice. It reads as
    // JSON but is rejected by the decoder, so it has to be kept as well.
    ASSERT_TRUE(settings_write_file(path, "{\"key\": 1, \"key\": 2}", &error));
    ASSERT_TRUE(settings_keep_unreadable(path, &kept, &error));
    // The first free name is taken: ".unreadable" is in use, so numbering goes on with 2. The
    // contents checked below show that the two files were not mixed up.
    EXPECT_EQ(kept, path + ".unreadable-2");
    EXPECT_EQ(read_text(path + ".unreadable"), "{\"stale_hours\": 6,, hand edited");
    EXPECT_EQ(read_text(path + ".unreadable-2"), "{\"key\": 1, \"key\": 2}");
    // settings.json itself is gone from the list, as the file is moved and not copied. The extra
    // parentheses are needed because the comma between the braces would otherwise split the
    // macro's argument.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"settings.json.unreadable", "settings.json.unreadable-2"}));
    ASSERT_TRUE(settings_write_file(path, "{}", &error));
    EXPECT_EQ(read_text(path), "{}");

    // A file that cannot be read at all is unknown: never moved, and never to be written over.
    std::string other = folder + "/other.json";
    // A folder in the file's place makes reading fail for root as well, which taking away the read
    // permission would not.
    ASSERT_EQ(base::make_folder(other), 0);
    kept = "none";
    error = 0;
    EXPECT_FALSE(settings_keep_unreadable(other, &kept, &error));
    EXPECT_EQ(base::error_name(error), "EISDIR");
    EXPECT_EQ(kept, "none");
    EXPECT_TRUE(base::is_folder(other));
    std::string problem;
    Session_Settings s;
    EXPECT_EQ(settings_read_file(other, &s, &problem), Settings_Read::Unreadable);
    EXPECT_EQ(problem, "EISDIR");
    ASSERT_EQ(base::write_entire_file(path, "{,}"), 0);
    // Invalid means the bytes were read but rejected, and such a file can be moved aside.
    // Unreadable means the bytes could not be had. In "{,}" the comma is the second character,
    // hence column 2.
    EXPECT_EQ(settings_read_file(path, &s, &problem), Settings_Read::Invalid);
    EXPECT_EQ(problem, "line 1, column 2: it is not valid JSON there");
}

// ---- the settings folder ----

TEST(SettingsLocation, Folders) {
    struct Row { const char* xdg; const char* home; const char* folder; };
    // A set XDG folder wins over the home folder, an empty one counts as not set, and with neither
    // the folder is empty. settings_prepare turns that last case into an error message.
    const Row rows[] = {
        {"/x/config", "/home/me", "/x/config/varnel"},
        {"", "/home/me", "/home/me/.config/varnel"},
        {"", "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.folder);
        Settings_Location l = settings_location_installed(r.xdg, r.home);
        EXPECT_EQ(l.folder, r.folder);
        EXPECT_EQ(l.file_name, "settings.json");
        EXPECT_EQ(l.older, "");
    }
    // A checkout at "." gives ".varnel" without a leading "./". It is also the case that names an
    // older folder, from which settings_prepare takes settings over.
    Settings_Location checkout = settings_location_checkout(".", false);
    EXPECT_EQ(checkout.folder, ".varnel");
    EXPECT_EQ(checkout.file_name, "settings.json");
    EXPECT_EQ(checkout.older, ".brenquatil");
    Settings_Location demo = settings_location_checkout(".", true);
    // The demo shares the folder but has its own file name, so it does not write into the real
    // settings, and its empty `older` switches the move off.
    EXPECT_EQ(demo.folder, ".varnel");
    EXPECT_EQ(demo.file_name, "demo-settings.json");
    EXPECT_EQ(demo.older, "");
    EXPECT_TRUE(demo.demo);

    // The environment belongs to the whole process and is not put back here. The other tests pass
    // their folders in as arguments, so they do not depend on it.
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(settings_location_from_environment().folder, "/cfg/varnel");
    setenv("XDG_CONFIG_HOME", "", 1);
    setenv("HOME", "/home/other", 1);
    EXPECT_EQ(settings_location_from_environment().folder, "/home/other/.config/varnel");
}

TEST(SettingsLocation, PrepareMakesTheFolder) {
    std::string root = scratch_folder();
    // Neither "config" nor "deeper" exists yet, so the whole chain of folders has to be made. The
    // second call below finds them in place and must return the same path.
    Settings_Prepared p = settings_prepare(settings_location_installed(root + "/config/deeper", ""));
    EXPECT_EQ(p.path, root + "/config/deeper/varnel/settings.json");
    EXPECT_TRUE(p.messages.empty());
    EXPECT_TRUE(base::is_folder(root + "/config/deeper/varnel"));
    EXPECT_EQ(settings_prepare(settings_location_installed(root + "/config/deeper", "")).path, p.path);

    // A file where the folder should be: no settings path at all, and the reason printed.
    ASSERT_EQ(base::write_entire_file(root + "/blocker", ""), 0);
    // ".varnel" would have to be made beneath a regular file, which the system refuses with
    // ENOTDIR. The empty path tells the caller that there is no place for settings.
    p = settings_prepare(settings_location_checkout(root + "/blocker", false));
    EXPECT_EQ(p.path, "");
    EXPECT_EQ(p.messages, std::vector<std::string>{"Varnel could not prepare settings: ENOTDIR"});
    p = settings_prepare(settings_location_checkout(root + "/blocker", true));
    EXPECT_EQ(p.messages, std::vector<std::string>{"Varnel could not prepare demo settings: ENOTDIR"});
    p = settings_prepare(settings_location_installed("", ""));
    EXPECT_EQ(p.path, "");
    EXPECT_EQ(p.messages, std::vector<std::string>{"Varnel could not prepare settings: Not_Exist"});
}

// The older folder is removed only when moving the settings has left it empty, so whatever else a
// user kept there survives.
TEST(SettingsLocation, OlderSettingsMove) {
    std::string root = scratch_folder();
    ASSERT_EQ(base::make_folder(root + "/.brenquatil"), 0);
    ASSERT_EQ(base::write_entire_file(root + "/.brenquatil/settings.json", "{\"stale_hours\": 6}"), 0);
    Settings_Prepared p = settings_prepare(settings_location_checkout(root, false));
    EXPECT_EQ(p.path, root + "/.varnel/settings.json");
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(read_text(p.path), "{\"stale_hours\": 6}");
    EXPECT_FALSE(base::path_exists(root + "/.brenquatil"));  // empty now, so removed

    // Something else in the older folder: only the settings move, the folder stays.
    root = scratch_folder();
    ASSERT_EQ(base::make_folder(root + "/.brenquatil"), 0);
    ASSERT_EQ(base::write_entire_file(root + "/.brenquatil/settings.json", "{}"), 0);
    ASSERT_EQ(base::write_entire_file(root + "/.brenquatil/backup.zip", "zip"), 0);
    p = settings_prepare(settings_location_checkout(root, false));
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(read_text(root + "/.varnel/settings.json"), "{}");
    EXPECT_EQ(names_in(root + "/.brenquatil"), std::vector<std::string>{"backup.zip"});
}

TEST(SettingsLocation, OlderSettingsStayWhenNotMoved) {
    // Both folders hold settings: the new file wins, the old one is left alone.
    std::string root = scratch_folder();
    ASSERT_EQ(base::make_folders(root + "/.brenquatil"), 0);
    ASSERT_EQ(base::make_folders(root + "/.varnel"), 0);
    // Plain words instead of JSON, so that the two files can be told apart. Preparing settles
    // where the file lies and leaves judging its contents to settings_read_file.
    ASSERT_EQ(base::write_entire_file(root + "/.brenquatil/settings.json", "old"), 0);
    ASSERT_EQ(base::write_entire_file(root + "/.varnel/settings.json", "new"), 0);
    Settings_Prepared p = settings_prepare(settings_location_checkout(root, false));
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(read_text(root + "/.varnel/settings.json"), "new");
    EXPECT_EQ(read_text(root + "/.brenquatil/settings.json"), "old");

    // Older "settings.json" is a folder: nothing moves and nothing is said.
    root = scratch_folder();
    ASSERT_EQ(base::make_folders(root + "/.brenquatil/settings.json"), 0);
    p = settings_prepare(settings_location_checkout(root, false));
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(p.path, root + "/.varnel/settings.json");
    // The path is returned although no file is there yet; the first save creates it.
    EXPECT_FALSE(base::path_exists(p.path));
    EXPECT_TRUE(base::is_folder(root + "/.brenquatil/settings.json"));

    // The demo never migrates.
    root = scratch_folder();
    ASSERT_EQ(base::make_folders(root + "/.brenquatil"), 0);
    ASSERT_EQ(base::write_entire_file(root + "/.brenquatil/settings.json", "old"), 0);
    p = settings_prepare(settings_location_checkout(root, true));
    EXPECT_EQ(p.path, root + "/.varnel/demo-settings.json");
    // Looks for the regular file name too, so that a move under the wrong name would be noticed.
    EXPECT_FALSE(base::path_exists(root + "/.varnel/settings.json"));
    EXPECT_EQ(read_text(root + "/.brenquatil/settings.json"), "old");
}

// Writes beyond `limit` bytes fail with EFBIG, for root as for anyone, until it ends.
struct File_Size_Limit {
    rlimit before{};
    explicit File_Size_Limit(rlim_t limit) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored the write returns EFBIG instead. The signal stays ignored after the object is
        // gone.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // The limit holds for the whole process, so the tests keep the object in a small block and
    // read or write other files after its end.
    ~File_Size_Limit() { setrlimit(RLIMIT_FSIZE, &before); }
};

TEST(SettingsLocation, FailedCopyLeavesNoPartialFile) {
    std::string root = scratch_folder();
    std::string from = root + "/old.json";
    // 100,025 bytes in all, far beyond the 4096 allowed below, so the copy breaks off after it has
    // begun writing and not before.
    std::string big = "{\"last_seen_version\": \"" + std::string(100000, 'x') + "\"}";
    // The mode 0640 differs from the 0644 of a new settings file, so the check at the end shows
    // that the copy took its permissions from the source.
    ASSERT_EQ(base::write_entire_file(from, big, 0640), 0);
    ASSERT_EQ(base::make_folder(root + "/new"), 0);
    std::string to = root + "/new/settings.json";
    {
        File_Size_Limit limit(4096);
        EXPECT_EQ(base::error_name(settings_copy_whole(from, to)), "EFBIG");
    }
    EXPECT_TRUE(names_in(root + "/new").empty());
    EXPECT_EQ(read_text(from), big);

    // With a folder as the source nothing can be read, and no empty target file may remain from
    // the attempt.
    EXPECT_EQ(base::error_name(settings_copy_whole(root + "/new", to)), "EISDIR");
    EXPECT_TRUE(names_in(root + "/new").empty());

    // The same copy succeeds once the limit is gone. It depends on the failed attempts having left
    // nothing at the target, since an existing file is refused.
    ASSERT_EQ(settings_copy_whole(from, to), 0);
    EXPECT_EQ(read_text(to), big);
    struct stat st;
    ASSERT_EQ(stat(to.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(base::error_name(settings_copy_whole(from, to)), "Exist");  // never over a file
}

// Across file systems the rename fails and the move becomes a copy. /dev/shm is a memory
// file system on most machines; where it shares the test folder's file system the case
// cannot be made.
TEST(SettingsLocation, OlderSettingsCopiedAcrossFileSystems) {
    std::string root = scratch_folder();
    // An array and not a pointer to a literal, because mkdtemp writes the chosen letters over the
    // X's.
    char older_template[] = "/dev/shm/varnel-settings-XXXXXX";
    if (!mkdtemp(older_template)) GTEST_SKIP() << "no /dev/shm";
    std::string older = older_template;
    struct stat a, b;
    ASSERT_EQ(stat(older.c_str(), &a), 0);
    ASSERT_EQ(stat(root.c_str(), &b), 0);
    // Equal device numbers mean one file system, where the rename would succeed and the copy would
    // not be tried. The folder is removed before skipping because it lies outside the test output
    // and no later run would clear it.
    if (a.st_dev == b.st_dev) {
        base::remove_tree(older);
        GTEST_SKIP() << "/dev/shm is on the test folder's file system";
    }
    Settings_Location location = settings_location_installed(root, "");
    // An installed location has no older folder of its own, so it is set by hand to bring the move
    // into play.
    location.older = older;
    std::string big = "{\"last_seen_version\": \"" + std::string(100000, 'x') + "\"}";
    ASSERT_EQ(base::write_entire_file(older + "/settings.json", big), 0);

    // Half-way failure: the old file stays, no partial new one.
    Settings_Prepared p;
    {
        File_Size_Limit limit(4096);
        p = settings_prepare(location);
    }
    EXPECT_EQ(p.messages, std::vector<std::string>{"Varnel could not move its settings from " + older + ": EFBIG"});
    // A failed move still returns the usable path, so the program can start with new settings. The
    // message names the older folder, where the user's file remains.
    EXPECT_EQ(p.path, root + "/varnel/settings.json");
    EXPECT_TRUE(names_in(root + "/varnel").empty());
    EXPECT_EQ(read_text(older + "/settings.json"), big);

    // The second try stands for the next start: the move is attempted again as long as the new
    // file is missing, and this time it goes through. A partial file from the first try would have
    // counted as the new settings and blocked it.
    p = settings_prepare(location);
    EXPECT_TRUE(p.messages.empty());
    EXPECT_EQ(read_text(p.path), big);
    EXPECT_FALSE(base::path_exists(older));
    // Clears the folder in shared memory also when the check above has failed, since EXPECT lets
    // the test run on.
    base::remove_tree(older);
}

}  // namespace
