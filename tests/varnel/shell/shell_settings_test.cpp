// tests/varnel/shell/shell_settings_test.cpp: the settings as the program keeps them: a file of
// every key read into the state and written back, the rules that turn stored values into the
// running ones, files that are ignored and kept or left alone (and what is said of them), a
// settings link that dangles, the move from the older folder, the
// delayed save of the window placement, and the window's saves on the saver's thread.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/fs.h"
#include "tests/varnel/prefs/settings_fixture.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/prefs/preferences.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/prefs/settings_file.h"
#include "varnel/prefs/settings_saver.h"

namespace {

using namespace varnel;

std::string encoded(const Session_Settings& s) {
    std::string text;
    EXPECT_TRUE(settings_encode(s, &text));
    return text;
}

// A state loaded from the text, as the program holds it after start-up.
struct Loaded {
    store_tree::Tree tree;
    App_State app;
    explicit Loaded(std::string_view text) {
        tree.file("settings.json", text);
        app.settings.preferences_path = tree.path("settings.json");
        preferences_load(app);
    }
};

// The selection the file names, as discovery would find it.
void select_from_file(App_State& app, std::string_view project, std::string_view label) {
    Project p;
    p.name = std::string(project);
    Task t;
    t.label = std::string(label);
    p.tasks.push_back(t);
    app.store.snapshot.projects.push_back(p);
    app.store.selected_project = 0;
    app.store.selected_task = 0;
}

Session_Settings saved(App_State& app) {
    preferences_save(app);
    Session_Settings s;
    EXPECT_EQ(settings_read_file(app.settings.preferences_path, &s), Settings_Read::Loaded);
    return s;
}

TEST(Preferences, EveryKeyReadsAndWritesBack) {
    Session_Settings file = settings_fixture::full();
    Loaded l(encoded(file));
    App_State& app = l.app;
    EXPECT_EQ(app.views.view_mode, View_Mode::Board);
    EXPECT_EQ(app.views.board.width, Board_Width::Wide);
    EXPECT_EQ(app.views.board.group, Board_Group::Readiness);
    EXPECT_EQ(app.overview.timeline.zoom, Timeline_Zoom::Quarter);
    EXPECT_EQ(app.settings.stale_hours, 12);
    EXPECT_EQ(app.shell.stale_choice, 6);
    EXPECT_EQ(app.settings.motion_mode, ui::Motion_Mode::Fast);
    EXPECT_FLOAT_EQ(app.settings.zoom, 1.25f);
    EXPECT_TRUE(app.settings.has_placement);
    EXPECT_EQ(app.settings.restored_project, "alpha");
    EXPECT_EQ(app.settings.restored_task, "0007 — Seven");
    EXPECT_FALSE(app.settings.appearance.follow_system);
    EXPECT_EQ(app.settings.appearance.manual_appearance, ui::System_Appearance::Dark);
    ASSERT_EQ(app.store.discovery_roots.size(), 2u);
    EXPECT_TRUE(app.store.discovery_roots[1].project);
    EXPECT_EQ(app.skills.choice, 6);

    select_from_file(app, "alpha", "0007 — Seven");
    EXPECT_EQ(saved(app), file);
    // Byte for byte: each key written back where and as the file had it.
    std::string text;
    ASSERT_EQ(base::read_entire_file(app.settings.preferences_path, &text), 0);
    EXPECT_EQ(text, encoded(file));
}

// One key of a file and what the state holds after loading it.
struct Rule_Case {
    const char* name;
    const char* text;
    std::function<void(const App_State&)> check;
};

TEST(Preferences, StoredValuesBecomeRunningValues) {
    const Rule_Case cases[] = {
        {"stale 5 rounds up to 6", R"({"stale_hours": 5})",
         [](const App_State& a) { EXPECT_EQ(a.settings.stale_hours, 6); EXPECT_EQ(a.shell.stale_choice, 4); }},
        {"stale 0 is 4", R"({"stale_hours": 0})", [](const App_State& a) { EXPECT_EQ(a.settings.stale_hours, 4); }},
        {"stale 100 is 48", R"({"stale_hours": 100})", [](const App_State& a) { EXPECT_EQ(a.settings.stale_hours, 48); }},
        {"pane 259 ignored", R"({"task_pane_width": 259})",
         [](const App_State& a) { EXPECT_EQ(a.views.task_pane_width, 420); }},
        {"pane 260 taken", R"({"task_pane_width": 260})",
         [](const App_State& a) { EXPECT_EQ(a.views.task_pane_width, 260); }},
        {"window 759 wide dropped", R"({"window_width": 759, "window_height": 600})",
         [](const App_State& a) { EXPECT_FALSE(a.settings.has_placement); }},
        {"window 519 high dropped", R"({"window_width": 800, "window_height": 519})",
         [](const App_State& a) { EXPECT_FALSE(a.settings.has_placement); }},
        {"window 760 x 520 kept", R"({"window_x": -5, "window_width": 760, "window_height": 520})",
         [](const App_State& a) { EXPECT_TRUE(a.settings.has_placement); EXPECT_EQ(a.settings.window_placement.x, -5); }},
        {"unknown view without a project", R"({"view_mode": "kanban"})",
         [](const App_State& a) { EXPECT_EQ(a.views.view_mode, View_Mode::Home); }},
        {"unknown view with a project", R"({"view_mode": "kanban", "selected_project": "p"})",
         [](const App_State& a) { EXPECT_EQ(a.views.view_mode, View_Mode::List); }},
        {"reduced motion with blanks", R"({"motion_mode": " reduced "})",
         [](const App_State& a) { EXPECT_EQ(a.settings.motion_mode, ui::Motion_Mode::Slow); }},
        {"zoom 0 leaves it unset", R"({"zoom_percent": 0})", [](const App_State& a) { EXPECT_EQ(a.settings.zoom, 0); }},
        {"negative zoom leaves it unset", R"({"zoom_percent": -20})",
         [](const App_State& a) { EXPECT_EQ(a.settings.zoom, 0); }},
        {"blank roots fall back to the older root",
         R"({"discovery_roots": [{"path": "  ", "project": true}], "discovery_root": "/old"})",
         [](const App_State& a) {
             ASSERT_EQ(a.store.discovery_roots.size(), 1u);
             EXPECT_EQ(a.store.discovery_roots[0].path, "/old");
             EXPECT_FALSE(a.store.discovery_roots[0].project);
         }},
        {"no roots keep the start roots", R"({"discovery_roots": [{"path": ""}]})",
         [](const App_State& a) {
             ASSERT_EQ(a.store.discovery_roots.size(), 1u);
             EXPECT_EQ(a.store.discovery_roots[0].path, "/start");
         }},
        {"dark_mode alone is a manual dark", R"({"dark_mode": true})",
         [](const App_State& a) {
             EXPECT_FALSE(a.settings.appearance.follow_system);
             EXPECT_EQ(a.settings.appearance.manual_appearance, ui::System_Appearance::Dark);
         }},
        {"system keeps following", R"({"appearance_mode": "system", "dark_mode": true})",
         [](const App_State& a) { EXPECT_TRUE(a.settings.appearance.follow_system); }},
        {"retired prefix removed", R"({"light_palette": "brenquatil-solarized-light"})",
         [](const App_State& a) { EXPECT_EQ(a.settings.appearance.light_palette, "solarized-light"); }},
        {"second prefix removed", R"({"light_palette": "varnel-light"})",
         [](const App_State& a) { EXPECT_EQ(a.settings.appearance.light_palette, "light"); }},
        {"retired palette keeps the default", R"({"dark_palette": "ostrel-dark"})",
         [](const App_State& a) { EXPECT_EQ(a.settings.appearance.dark_palette, "dark"); }},
        {"a dark palette is no light palette", R"({"light_palette": "dracula"})",
         [](const App_State& a) { EXPECT_EQ(a.settings.appearance.light_palette, "light"); }},
        {"a refused tasks folder keeps the old one", R"({"tasks_folder": "../outside"})",
         [](const App_State& a) { EXPECT_EQ(a.store.tasks_folder, ""); }},
        {"skills folder 6 without a folder", R"({"skills_dest": 6})",
         [](const App_State& a) { EXPECT_EQ(a.skills.choice, 0); }},
        {"negative scroll reads as the top",
         R"({"project_tasks": [{"project": "p", "task": "t", "scroll_y": -4}]})",
         [](const App_State& a) { ASSERT_EQ(a.settings.project_tasks.size(), 1u); EXPECT_EQ(a.settings.project_tasks[0].scroll_y, 0); }},
        {"the selected task alone is remembered", R"({"selected_project": "p", "selected_task": "0001 — A"})",
         [](const App_State& a) {
             ASSERT_EQ(a.settings.project_tasks.size(), 1u);
             EXPECT_EQ(a.settings.project_tasks[0].task, "0001 — A");
         }},
        {"recent names beyond 32 and repeats dropped",
         R"({"recent_projects": ["a","b","a","c","d","e","f","g","h","i","j","k","l","m","n","o","p","q",
             "r","s","t","u","v","w","x","y","z","0","1","2","3","4","5","6","7"]})",
         [](const App_State& a) {
             ASSERT_EQ(a.settings.recent_projects.size(), 32u);
             EXPECT_EQ(a.settings.recent_projects[2], "c");
             EXPECT_EQ(a.settings.recent_projects.back(), "5");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store_tree::Tree tree;
        tree.file("settings.json", c.text);
        App_State app;
        app.store.discovery_roots.push_back({"/start", false});
        app.settings.preferences_path = tree.path("settings.json");
        preferences_load(app);
        c.check(app);
    }
}

TEST(Preferences, WrittenFormsOfLoadedValues) {
    Loaded l(R"({"stale_hours": 4, "motion_mode": " reduced ", "zoom_percent": 0, "discovery_root": "/old"})");
    l.app.settings.zoom = 1.25f;
    Session_Settings s = saved(l.app);
    EXPECT_EQ(s.stale_hours, 4);
    EXPECT_EQ(s.motion_mode, "slow");
    EXPECT_EQ(s.zoom_percent, 125);
    EXPECT_EQ(s.appearance_mode, "light");  // neither key: a manual light appearance
    std::string text = l.tree.read("settings.json");
    EXPECT_EQ(text.find("discovery_root\""), std::string::npos) << text;
}

// A file that does not decode changes nothing, is said with what is wrong and where (on
// standard error and the status line), and is kept beside the file the next save writes.
TEST(Preferences, UnreadableFilesChangeNothingAndAreKept) {
    struct Case {
        const char* text;
        const char* problem;
    };
    const Case cases[] = {
        {"{ \"view_mode\": \"board\", ", "line 1, column 25: it is not valid JSON there"},  // cut off
        {"{\n    \"view_mode\": \"board\"\n    \"stale_hours\": 6\n}", "line 3, column 5: it is not valid JSON there"},
        {"{\n    \"view_mode\": \"board\",\n    \"view_mode\": \"list\"\n}",
         "line 3, column 5: the key \"view_mode\" is given twice"},
        {R"({"view_mode": "board"} trailing)", "line 1, column 24: it is not valid JSON there"},
        {R"({"stale_hours": "twelve", "view_mode": "board"})", "\"stale_hours\" has a value of the wrong type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        Loaded l(c.text);
        const std::string printed = testing::internal::GetCapturedStderr();
        const std::string path = l.app.settings.preferences_path;
        const std::string outcome = "it was kept as " + path + ".unreadable, and this run starts from the default settings";
        EXPECT_EQ(l.app.shell.status_message, "Could not read the settings (" + std::string(c.problem) + "): " + outcome);
        EXPECT_EQ(printed, "Varnel could not read the settings file " + path + " (" + c.problem + "): " + outcome + ".\n");
        EXPECT_EQ(l.app.views.view_mode, View_Mode::Home);
        EXPECT_EQ(l.app.settings.stale_hours, 4);
        EXPECT_EQ(l.tree.read("settings.json.unreadable"), c.text);
        preferences_save(l.app);
        EXPECT_EQ(l.tree.read("settings.json.unreadable"), c.text);
        Session_Settings s;
        EXPECT_EQ(settings_read_file(path, &s), Settings_Read::Loaded);
    }
}

// A file that is there but cannot be read at all is left where it is: said, the defaults in
// use, and nothing saved over it for the rest of the run.
TEST(Preferences, FilesThatCannotBeReadAreLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(store_tree::Tree&)> make;
        const char* error;
    };
    const Case cases[] = {
        {"a folder", [](store_tree::Tree& t) { t.folder("settings.json"); }, "EISDIR"},
        {"a FIFO", [](store_tree::Tree& t) { t.fifo("settings.json"); }, "EINVAL"},
        {"no permission",
         [](store_tree::Tree& t) {
             t.file("settings.json", R"({"view_mode": "board"})");
             ASSERT_EQ(chmod(t.path("settings.json").c_str(), 0), 0);
         },
         "Permission_Denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string_view(c.error) == "Permission_Denied" && geteuid() == 0) continue;  // root reads it
        store_tree::Tree tree;
        c.make(tree);
        App_State app;
        app.settings.preferences_path = tree.path("settings.json");
        testing::internal::CaptureStderr();
        preferences_load(app);
        const std::string printed = testing::internal::GetCapturedStderr();
        const std::string outcome = "it is left as it is, and this run uses the default settings and saves none";
        EXPECT_EQ(app.shell.status_message, "Could not read the settings (" + std::string(c.error) + "): " + outcome);
        EXPECT_EQ(printed, "Varnel could not read the settings file " + app.settings.preferences_path + " (" + c.error +
                               "): " + outcome + ".\n");
        EXPECT_EQ(app.views.view_mode, View_Mode::Home);
        base::File_Info before, after;
        ASSERT_EQ(base::lstat_path(tree.path("settings.json"), &before), 0);
        app.views.view_mode = View_Mode::Plan;
        preferences_save(app);
        ASSERT_EQ(base::lstat_path(tree.path("settings.json"), &after), 0);
        EXPECT_EQ(after.kind, before.kind);
        EXPECT_EQ(after.mtime_ns, before.mtime_ns);
        EXPECT_FALSE(base::path_exists(tree.path("settings.json.unreadable")));
        chmod(tree.path("settings.json").c_str(), 0644);
    }
}

// A settings file that is a link to a file not made yet (a dotfiles checkout): nothing to
// read, and the save makes the file at the link's end, the link kept.
TEST(Preferences, ADanglingLinkIsWrittenThrough) {
    store_tree::Tree tree;
    tree.folder("dotfiles");
    tree.link("settings.json", "dotfiles/varnel.json");
    App_State app;
    app.settings.preferences_path = tree.path("settings.json");
    preferences_load(app);
    EXPECT_EQ(app.shell.status_message, "");
    app.views.view_mode = View_Mode::Plan;
    preferences_save(app);
    base::File_Info info;
    ASSERT_EQ(base::lstat_path(tree.path("settings.json"), &info), 0);
    EXPECT_EQ(info.kind, base::File_Kind::Symlink);
    Session_Settings s;
    ASSERT_EQ(settings_read_file(tree.path("dotfiles/varnel.json"), &s), Settings_Read::Loaded);
    EXPECT_EQ(s.view_mode, "plan");
}

TEST(Preferences, WithoutAPathNothingIsReadOrWritten) {
    App_State app;
    preferences_load(app);
    preferences_save(app);
    EXPECT_EQ(app.views.view_mode, View_Mode::Home);
}

TEST(Preferences, TheOlderFolderMovesIntoTheCheckout) {
    store_tree::Tree tree;
    Session_Settings older;
    older.view_mode = "plan";
    tree.file(".brenquatil/settings.json", encoded(older));
    App_State app;
    preferences_prepare_at(app, tree.root());
    EXPECT_EQ(app.settings.preferences_path, tree.path(".varnel/settings.json"));
    EXPECT_EQ(app.views.view_mode, View_Mode::Plan);
    EXPECT_FALSE(base::path_exists(tree.path(".brenquatil")));

    // With both files, the new one counts and the old one stays.
    store_tree::Tree both;
    both.file(".brenquatil/settings.json", encoded(older));
    Session_Settings newer;
    newer.view_mode = "timeline";
    both.file(".varnel/settings.json", encoded(newer));
    App_State second;
    preferences_prepare_at(second, both.root());
    EXPECT_EQ(second.views.view_mode, View_Mode::Timeline);
    EXPECT_TRUE(base::path_exists(both.path(".brenquatil/settings.json")));
}

TEST(Preferences, AFolderThatCannotBeMadeLeavesNoPath) {
    store_tree::Tree tree;
    tree.file("blocker", "a file where the folder should be");
    App_State app;
    testing::internal::CaptureStderr();
    preferences_prepare(app, tree.path("blocker/varnel"), "");
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app.settings.preferences_path.empty());
    EXPECT_EQ(printed, "Varnel could not prepare settings: ENOTDIR\n");
}

// The placement's delayed save, one call after another on a fake clock.
TEST(Preferences, PlacementSavesOnceItSettles) {
    store_tree::Tree tree;
    App_State app;
    app.settings.preferences_path = tree.path("settings.json");
    const uint64_t ms = 1'000'000;
    Window_Placement a{10, 20, 1000, 700, false}, b{30, 20, 1000, 700, false};

    EXPECT_EQ(window_placement_note(app, a, true, false, 1000 * ms), 401);
    EXPECT_FALSE(base::path_exists(app.settings.preferences_path));
    EXPECT_EQ(window_placement_note(app, a, true, false, 1150 * ms), 251);  // unchanged: the wait goes on
    EXPECT_EQ(window_placement_note(app, b, true, false, 1300 * ms), 401);  // moved: the wait starts again
    EXPECT_EQ(window_placement_note(app, b, false, false, 1699 * ms), 2);
    EXPECT_EQ(window_placement_note(app, b, true, false, 1700 * ms), -1);
    Session_Settings s;
    ASSERT_EQ(settings_read_file(app.settings.preferences_path, &s), Settings_Read::Loaded);
    EXPECT_EQ(s.window_x, 30);
    EXPECT_EQ(window_placement_note(app, b, true, false, 2000 * ms), -1);  // nothing new

    // Not usable: nothing is noted, but a pending change is still written when forced.
    EXPECT_EQ(window_placement_note(app, a, true, false, 3000 * ms), 401);
    EXPECT_EQ(window_placement_note(app, {}, false, true, 3001 * ms), -1);
    ASSERT_EQ(settings_read_file(app.settings.preferences_path, &s), Settings_Read::Loaded);
    EXPECT_EQ(s.window_x, 10);
}

// The window's saves: the frame hands the text over and goes on while the file is written (a
// safe replace flushes the file and its folder, which a busy disk makes take seconds), and the
// texts that pile up meanwhile come down to the newest.
TEST(Preferences, TheWindowsSavesAreWrittenBesideTheFrameAndTheNewestWins) {
    store_tree::Tree tree;
    App_State app;
    app.settings.preferences_path = tree.path("settings.json");
    app.settings.save_in_frame = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false, finished = false;
    std::vector<std::thread::id> writers;
    std::vector<int64_t> zooms;
    app.settings.saver.write = [&](std::string_view path, std::string_view text) {
        Session_Settings written;
        std::string problem;
        settings_decode(text, &written, &problem);
        std::unique_lock lock(mutex);
        writers.push_back(std::this_thread::get_id());
        zooms.push_back(written.zoom_percent);
        changed.notify_all();
        // Held like a write on a busy disk until the test lets it go (never for ever).
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
        lock.unlock();
        const base::Error e = settings_save_text(path, text);
        lock.lock();
        finished = true;
        return e;
    };

    app.settings.zoom = 1.5f;
    preferences_save(app);
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return !writers.empty(); }));
        EXPECT_FALSE(finished) << "the save waited for the file to be written";
    }
    app.settings.zoom = 2.0f;
    preferences_save(app);
    app.settings.zoom = 3.0f;
    preferences_save(app);
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    app.settings.saver.wait();

    ASSERT_EQ(zooms.size(), 2u) << "a text that was replaced before its turn was written too";
    EXPECT_EQ(zooms[0], 150);
    EXPECT_EQ(zooms[1], 300);
    for (std::thread::id writer : writers) EXPECT_NE(writer, std::this_thread::get_id());
    Session_Settings s;
    ASSERT_EQ(settings_read_file(app.settings.preferences_path, &s), Settings_Read::Loaded);
    EXPECT_EQ(s.zoom_percent, 300);
}

// A save that fails is said in the window (the status line, as a settings file that cannot be
// read is), from the saver's worker as from a save within the frame, and the next change tries
// again: once that one is written the message goes.
TEST(Preferences, AFailedSaveIsShownAndTheNextChangeTriesAgain) {
    for (bool in_frame : {false, true}) {
        SCOPED_TRACE(in_frame ? "within the frame" : "on the saver's worker");
        store_tree::Tree tree;
        App_State app;
        app.settings.preferences_path = tree.path("settings/settings.json");  // its folder is missing
        app.settings.save_in_frame = in_frame;
        const auto saved = [&] {
            app.settings.saver.wait();
            preferences_save_follow(app);
        };
        app.settings.zoom = 1.5f;
        preferences_save(app);
        saved();
        EXPECT_EQ(app.shell.status_message, "Varnel could not save settings: Not_Exist");
        preferences_save_follow(app);  // told once
        app.shell.status_message = "something else";
        preferences_save_follow(app);
        EXPECT_EQ(app.shell.status_message, "something else");
        app.shell.status_message = "Varnel could not save settings: Not_Exist";

        tree.folder("settings");
        app.settings.zoom = 2.0f;
        preferences_save(app);
        saved();
        EXPECT_EQ(app.shell.status_message, "");
        Session_Settings s;
        ASSERT_EQ(settings_read_file(app.settings.preferences_path, &s), Settings_Read::Loaded);
        EXPECT_EQ(s.zoom_percent, 200);
    }
}

// A quit right after a change loses nothing: the saver's end writes what still waits.
TEST(Preferences, TheSaversEndWritesTheLastText) {
    store_tree::Tree tree;
    const std::string path = tree.path("settings.json");
    for (int64_t zoom : {125, 175}) {
        Session_Settings first, last;
        first.zoom_percent = 90;
        last.zoom_percent = zoom;
        std::string a, b;
        ASSERT_TRUE(settings_encode(first, &a));
        ASSERT_TRUE(settings_encode(last, &b));
        {
            Settings_Saver saver;
            saver.submit(path, a);
            saver.submit(path, b);
        }
        Session_Settings s;
        ASSERT_EQ(settings_read_file(path, &s), Settings_Read::Loaded);
        EXPECT_EQ(s.zoom_percent, zoom);
    }
}

}  // namespace
