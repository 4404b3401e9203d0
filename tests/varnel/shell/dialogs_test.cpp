// tests/varnel/shell/dialogs_test.cpp: the settings, About and What's new dialogs driven through
// the real frame on the shell's headless fixture: what each control changes and saves, how the
// dialogs close and hand over, the page switch, the icon, and the pictures of every page in
// the dark theme (target/test-output/settings-*.bmp, about*.bmp, whats-new.bmp), and the words
// the window says.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "about/about.h"
#include "base/clock.h"
#include "base/path.h"
#include "renderer/renderer.h"
#include "tests/platform/stub_path.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/box.h"
#include "ui/button.h"
#include "ui/context.h"
#include "ui/dialog.h"
#include "ui/id.h"
#include "ui/inspect.h"
#include "ui/label.h"
#include "ui/link.h"
#include "ui/wrapped_label.h"
#include "ui_fixture.h"
#include "varnel/app_state.h"
#include "varnel/prefs/palette.h"
#include "varnel/prefs/settings_file.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/native_runner.h"
#include "varnel/shell/settings_dialog.h"
#include "varnel/shell/window_build.h"
#include "whats_new/whats_new.h"

namespace {

using namespace varnel;
using shell_test::Shell;
using ui_test::id_path;

// The shell's fixture with a settings file, the dark look and helpers to press what a user
// would press.
struct Dialogs : ::testing::Test {
    Shell s;
    // Holds what the window copied last. The constructor gives its address to the context, so it
    // has to live as long as frames are run.
    std::string copied;

    // Static, because the context takes a plain function and passes the user pointer back; the
    // string behind that pointer receives the text.
    static void clipboard_set(void* user, std::string_view text) { *static_cast<std::string*>(user) = text; }

    // Discovery happens here, so a test starts with the projects loaded but with no frame run: it
    // has to run frames before it looks for an element. The settings file lies in the test's own
    // tree, where saved can read it back.
    Dialogs() {
        s.tree.folder("config");
        s.app.settings.preferences_path = s.tree.path("config/settings.json");
        s.app.settings.appearance.follow_system = false;
        s.app.settings.appearance.manual_appearance = ui::System_Appearance::Dark;
        s.discover();
        s.runner->ui.clipboard_set = clipboard_set;
        s.runner->ui.clipboard_user_data = &copied;
    }

    ui::Context* ctx() { return &s.runner->ui; }
    // Null when the tree holds no element of that path; the tests use this to show that something
    // is absent, too.
    ui::Element* element(std::initializer_list<std::string_view> path) {
        return ui::context_element(ctx(), id_path(path));
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; i++) s.frame();
    }
    // Appends the event and runs nothing, so a whole gesture can be queued before the next frame.
    void queue(ui::Input_Event_Kind kind, ui::Point at) {
        ui::Input_Event e;
        e.kind = kind;
        e.position = at;
        s.runner->input.push_back(e);
    }
    // A click in the middle of the element, then frames for the reaction to show.
    void click(ui::Element* e, int then = 2) {
        // A null element fails the test but leaves only this function; a caller that goes on to
        // use the element has to assert it itself.
        ASSERT_NE(e, nullptr);
        const ui::Point at{(e->bounds.l + e->bounds.r) / 2, (e->bounds.t + e->bounds.b) / 2};
        // The move comes first, so that the pointer is over the element when the button goes down.
        queue(ui::Input_Event_Kind::Pointer_Move, at);
        queue(ui::Input_Event_Kind::Pointer_Down, at);
        queue(ui::Input_Event_Kind::Pointer_Up, at);
        frames(then);
    }
    void key(ui::Key k, int then = 2) {
        ui::Input_Event e;
        e.kind = ui::Input_Event_Kind::Key_Down;
        e.key = k;
        s.runner->input.push_back(e);
        frames(then);
    }
    // Chooses the page before the dialog opens, so that it opens on that page. It goes through the
    // opening procedure and not through the open flag alone, so whatever opening does besides is
    // tested with it.
    void open_settings(Settings_Tab tab) {
        s.app.shell.settings_tab = tab;
        settings_open(s.app);
        frames(20);  // past the opening fade
    }
    // Reads the file again at each call, so a test checks what has reached the disk and not what
    // the state holds. The result tells a loaded file from one that could not be read.
    Settings_Read saved(Session_Settings* out) { return settings_read_file(s.app.settings.preferences_path, out); }
    // The dialog's rectangle on the window, or a default one when the dialog is not in the tree,
    // so that a comparison fails instead of reading through null.
    ui::Rect card(std::string_view key) {
        auto* d = static_cast<ui::Dialog*>(element({key}));
        return d ? d->popup_bounds : ui::Rect{};
    }
    // Runs no frame itself, so the caller has to be past the fades already. Takes 0 from the save
    // as success.
    bool save(std::string_view name) {
        return renderer::surface_save_bmp(s.runner->surface, ui_test::Fixture::output_path(name)) == 0;
    }
};

// Finds an element of the settings dialog by the keys below its panel. The id is derived key by
// key from 0, each from the one before it, so {"footer", "done"} gives settings-dialog, panel,
// footer, done. Null when that element is not in the tree.
ui::Element* in_settings(Dialogs& t, std::initializer_list<std::string_view> rest) {
    std::vector<std::string_view> keys = {"settings-dialog", "panel"};
    keys.insert(keys.end(), rest.begin(), rest.end());
    uint64_t id = 0;
    for (std::string_view k : keys) id = ui::id_derive(id, k);
    return ui::context_element(t.ctx(), id);
}

TEST_F(Dialogs, SettingsPagesPictures) {
    // A second root, so that the Folders page is pictured with its Remove buttons, which a single
    // root does not have.
    s.app.store.discovery_roots.push_back({s.tree.path("projects/api"), true});
    s.app.settings.value_colors = Value_Colors::Pills;
    struct Page {
        Settings_Tab tab;
        const char* file;
    };
    for (const Page& page : {Page{Settings_Tab::Folders, "settings-folders.bmp"},
                             Page{Settings_Tab::Appearance, "settings-appearance.bmp"},
                             Page{Settings_Tab::General, "settings-general.bmp"}}) {
        // The dialog is not closed between the pages; each call sets the next page and runs frames
        // enough for it to settle.
        open_settings(page.tab);
        EXPECT_TRUE(save(page.file)) << page.file;
    }
}

TEST_F(Dialogs, RemoveOnlyWithTwoRootsOrMore) {
    open_settings(Settings_Tab::Folders);
    // Looks the part of a row up at each call, since the same row has a Remove button at one
    // moment and none at another.
    auto row = [&](int i, std::string_view key) {
        return in_settings(*this, {"pages", "folders", "folders", "controls", "list", "folders",
                                   i == 0 ? "folder-0" : "folder-1", key});
    };
    ASSERT_NE(row(0, "path"), nullptr);
    EXPECT_EQ(row(0, "remove"), nullptr);
    // "Folders" stands beside the first folder.
    const ui::Element* label = in_settings(*this, {"pages", "folders", "folders", "label"});
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(ui::rect_height(label->bounds), ui::rect_height(in_settings(*this, {"pages", "folders", "folders",
                                                                                  "controls", "list", "folders",
                                                                                  "folder-0"})->bounds));

    s.app.store.discovery_roots.push_back({s.tree.path("projects/api"), true});
    // The dialog is open already, so one frame is enough to build the page from the changed list.
    frames();
    ui::Element* remove = row(1, "remove");
    ASSERT_NE(row(0, "remove"), nullptr);
    ASSERT_NE(remove, nullptr);
    // The blank behind the word asks for something after it, so the buttons of two rows can be
    // told apart by name.
    EXPECT_NE(remove->inspect_name.find("Remove "), std::string_view::npos);
    click(remove);
    ASSERT_EQ(s.app.store.discovery_roots.size(), 1u);
    EXPECT_EQ(s.app.store.discovery_roots[0].path, s.tree.path("projects"));
    // With one root left its button goes as well, so the page cannot remove the last root.
    EXPECT_EQ(row(0, "remove"), nullptr);
}

TEST_F(Dialogs, NoRootsShowOnlyAddAndTheTaskFolder) {
    // Cleared before the dialog opens. Without a root the row of folders is not built at all,
    // while the button to add one and the task folder's field still are.
    s.app.store.discovery_roots.clear();
    open_settings(Settings_Tab::Folders);
    EXPECT_EQ(in_settings(*this, {"pages", "folders", "folders"}), nullptr);
    ui::Element* add = in_settings(*this, {"pages", "folders", "folder-add", "controls", "add-folder"});
    ASSERT_NE(add, nullptr);
    EXPECT_NE(in_settings(*this, {"pages", "folders", "tasks-folder", "controls", "field"}), nullptr);
    // Set before the click, since the click is what asks for a folder.
    s.recorder.chooser_answer = s.tree.path("projects");
    click(add);
    frames(2);
    // One title recorded means that the click asked for a folder exactly once.
    ASSERT_EQ(s.recorder.chooser_titles.size(), 1u);
    EXPECT_EQ(s.app.store.discovery_roots.size(), 1u);
}

TEST_F(Dialogs, ClosingInAnyWayAppliesTheTaskFolder) {
    // Gives the folder work/items a task of its own, so the new task folder is one that exists.
    s.tree.file("projects/api/work/items/0003-third.md", shell_test::task_text(3, "Third", "ready"));
    struct Case {
        const char* name;
        std::function<void(Dialogs&)> close;
    };
    const Case cases[] = {
        {"Escape", [](Dialogs& t) { t.key(ui::Key::Escape); }},
        {"Done", [](Dialogs& t) { t.click(in_settings(t, {"footer", "done"})); }},
        {"a press outside", [](Dialogs& t) {
             // A point by the window's left edge, where the dialog does not reach. All three
             // events are queued before a frame runs.
             t.queue(ui::Input_Event_Kind::Pointer_Move, {5, 700});
             t.queue(ui::Input_Event_Kind::Pointer_Down, {5, 700});
             t.queue(ui::Input_Event_Kind::Pointer_Up, {5, 700});
             t.frames(2);
         }},
    };
    for (const Case& c : cases) {
        // Puts the start back for each case. Otherwise the second one would find work/items
        // already applied and would pass without closing having done anything.
        s.app.store.tasks_folder.clear();
        // Marks the draft as not filled, so that opening fills it from the tasks folder again; the
        // check after opening depends on it.
        s.app.shell.tasks_folder_draft_set = false;
        open_settings(Settings_Tab::Folders);
        EXPECT_EQ(s.app.shell.tasks_folder_draft, "docs/tasks") << c.name;
        // Written straight into the draft, as if typed, and not yet applied: only closing may
        // carry it over to the store.
        s.app.shell.tasks_folder_draft = "work/items";
        c.close(*this);
        EXPECT_FALSE(s.app.shell.settings_open) << c.name;
        EXPECT_EQ(s.app.store.tasks_folder, "work/items") << c.name;
        // Lets the closed dialog leave before the next case opens it again.
        frames(20);
    }
    Session_Settings stored;
    // The applied folder must be in the settings file as well, not in the running state alone.
    ASSERT_EQ(saved(&stored), Settings_Read::Loaded);
    EXPECT_EQ(stored.tasks_folder, "work/items");
}

// The Folders page's field filled again from the tasks folder, its error cleared.
TEST(Settings_Dialog, TasksFolderDraftReset) {
    App_State app;
    app.shell.tasks_folder_error = "an old error";
    // An empty tasks folder stands for the default, so the draft shows docs/tasks; one that is set
    // is shown as it is.
    tasks_folder_draft_reset(app.store, app.shell);
    EXPECT_EQ(app.shell.tasks_folder_draft, "docs/tasks");
    EXPECT_EQ(app.shell.tasks_folder_error, "");
    app.store.tasks_folder = "work/items";
    tasks_folder_draft_reset(app.store, app.shell);
    EXPECT_EQ(app.shell.tasks_folder_draft, "work/items");
}

TEST_F(Dialogs, AboutAfterSettings) {
    open_settings(Settings_Tab::General);
    s.app.shell.about.licenses = true;  // openers start it on its first page
    // One frame more than usual, since two things follow from this click: the settings close and
    // About opens.
    click(in_settings(*this, {"footer", "about"}), 3);
    EXPECT_FALSE(s.app.shell.settings_open);
    EXPECT_TRUE(s.app.shell.about.open);
    EXPECT_FALSE(s.app.shell.about.licenses);
    // The flag of the hand-over has to be down again, so that it cannot act a second time.
    EXPECT_FALSE(s.app.shell.about_after_settings);
    // Lets the settings dialog leave the tree; the last check asks for exactly that.
    frames(20);
    EXPECT_NE(element({"about-dialog", "card", "panel", "top", "text", "name"}), nullptr);
    EXPECT_EQ(element({"settings-dialog"}), nullptr);
}

TEST_F(Dialogs, PageSwitchKeepsTheDialogsSizeAndThePillGlides) {
    open_settings(Settings_Tab::Folders);
    // The rectangle on the first page is the measure that the other two pages have to keep.
    const ui::Rect folders = card("settings-dialog");
    ui::Element* tabs = in_settings(*this, {"header", "tab-row", "tabs"});
    ASSERT_NE(tabs, nullptr);
    ui::Element* general = in_settings(*this, {"header", "tab-row", "tabs", "general"});
    // The pill's place counts from the left edge of the tabs, so that edge is taken off the tab's
    // own position in the window.
    const int64_t target = general->bounds.l - tabs->bounds.l;
    // A single frame, so that the glide has begun but not ended when it is looked at.
    click(general, 1);
    EXPECT_EQ(s.app.shell.settings_tab, Settings_Tab::General);
    // The glide's value is kept in the context under an id derived from the tabs; null would mean
    // that no glide was started.
    const ui::Motion_Track* left = ctx()->motion_tracks.find(ui::element_child_id(tabs, "pill-left"));
    ASSERT_NE(left, nullptr);
    // The pill comes from the Folders tab on the left, so its value is below the target while it
    // moves.
    EXPECT_LT(left->value, float(target)) << "the pill is on its way";
    frames(15);
    // Once at rest the value has to be the target exactly, or the pill would stay beside its tab.
    EXPECT_EQ(left->value, float(target));
    EXPECT_EQ(card("settings-dialog"), folders);
    click(in_settings(*this, {"header", "tab-row", "tabs", "appearance"}), 15);
    EXPECT_EQ(card("settings-dialog"), folders);
    const ui::Element* note = in_settings(*this, {"header", "note"});
    ASSERT_NE(note, nullptr);
    // The note's words are read through its inspect procedure, which takes an element that is not
    // const; hence the cast.
    EXPECT_EQ(note->control.inspect(const_cast<ui::Element*>(note)).value,
              "How Varnel looks and moves, in light and dark.");
}

// Counts the builds of one frame's step, so that a change that needs none shows as such.
int step_builds = 0;
// Has the form app_build asks of its build step and hands on to the real one, so the frame is the
// usual one with a count beside it.
ui::Element* counted_build(ui::Context* ctx, App_State& app, int64_t title_height) {
    step_builds++;
    return build_ui(ctx, app, title_height);
}

TEST_F(Dialogs, AppearanceChoicesApplyAndSave) {
    open_settings(Settings_Tab::Appearance);
    // Following a system that reports nothing gives the light look.
    click(in_settings(*this, {"pages", "appearance", "appearance", "mode", "controls", "choice", "system"}));
    EXPECT_TRUE(s.app.settings.appearance.follow_system);
    EXPECT_EQ(s.app.settings.appearance.manual_appearance, ui::System_Appearance::Light);
    // Compares the theme in use with the stored light palette, so the choice must have reached
    // what is drawn and not the setting alone.
    EXPECT_EQ(ctx()->theme.bg_app, palette_derive(*palette_stored_seed("light")).background);
    Session_Settings stored;
    ASSERT_EQ(saved(&stored), Settings_Read::Loaded);
    EXPECT_EQ(stored.appearance_mode, "system");

    // With value colours Off the toggle cannot be used.
    {
        ui::Element* toggle = in_settings(*this, {"pages", "appearance", "appearance", "value-colors", "controls",
                                                  "value-colors-match"});
        ASSERT_NE(toggle, nullptr);
        EXPECT_TRUE(toggle->flags.has(ui::Element_Flag::Disabled));
        EXPECT_FLOAT_EQ(toggle->opacity, 0.4f);
        // The click goes to the toggle's middle all the same. That the setting stays false shows
        // that the toggle refuses input and does not just look faint.
        click(toggle);
        EXPECT_FALSE(s.app.settings.value_colors_match);
    }

    // Motion alone is saved without another build; value colours build once more.
    const ui::Rect window{0, 1280, 0, 760};
    ui::Element* slow = in_settings(*this, {"pages", "appearance", "appearance", "motion", "controls", "choice", "slow"});
    ASSERT_NE(slow, nullptr);
    const ui::Point at{(slow->bounds.l + slow->bounds.r) / 2, (slow->bounds.t + slow->bounds.b) / 2};
    // The press is put together by hand, because app_build is called directly here, in place of
    // the fixture's frame, to bring in the counting step.
    std::vector<ui::Input_Event> press(3);
    press[0].kind = ui::Input_Event_Kind::Pointer_Move;
    press[1].kind = ui::Input_Event_Kind::Pointer_Down;
    press[2].kind = ui::Input_Event_Kind::Pointer_Up;
    for (auto& e : press) e.position = at;
    // Back to zero right before the call, so that the count is that of a single app_build.
    step_builds = 0;
    app_build(ctx(), s.app, window, press, 0, counted_build);
    // The context and the settings both have to hold the new mode: the first is what the frame
    // moves by, the second is what gets saved.
    EXPECT_EQ(ctx()->motion_mode, ui::Motion_Mode::Slow);
    EXPECT_EQ(s.app.settings.motion_mode, ui::Motion_Mode::Slow);
    ASSERT_EQ(saved(&stored), Settings_Read::Loaded);
    EXPECT_EQ(stored.motion_mode, "slow");
    // The number of builds is measured and not written down, so the later check rests only on the
    // difference between the two kinds of change.
    const int motion_builds = step_builds;
    // Any value but Off would be needed to make the toggle usable; the two frames build it again
    // in that state.
    s.app.settings.value_colors = Value_Colors::Text;
    frames(2);
    ui::Element* match = in_settings(*this, {"pages", "appearance", "appearance", "value-colors", "controls",
                                             "value-colors-match"});
    ASSERT_NE(match, nullptr);
    EXPECT_FALSE(match->flags.has(ui::Element_Flag::Disabled));
    const ui::Point at_match{(match->bounds.l + match->bounds.r) / 2, (match->bounds.t + match->bounds.b) / 2};
    // The same three events serve again. Only the position changes, and their kinds stay as set
    // above.
    for (auto& e : press) e.position = at_match;
    step_builds = 0;
    app_build(ctx(), s.app, window, press, 0, counted_build);
    EXPECT_TRUE(s.app.settings.value_colors_match);
    // If the motion choice took n builds, this one has to take n + 1: the colours are part of what
    // is drawn, so the step is built again with the new ones.
    EXPECT_EQ(step_builds, motion_builds + 1);
}

TEST_F(Dialogs, GeneralPageStaleHoursAndDates) {
    // Zero is no usable number of hours. Once the dialog is open it has become 4, which is the
    // choice at index 3.
    s.app.settings.stale_hours = 0;
    s.app.settings.date_format = Date_Format::ISO;
    open_settings(Settings_Tab::General);
    EXPECT_EQ(s.app.settings.stale_hours, 4);
    EXPECT_EQ(s.app.shell.stale_choice, 3);
    auto* note = static_cast<ui::Label*>(in_settings(*this, {"pages", "general", "dates", "controls", "note"}));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text.size(), 10u) << note->text;  // today in the ISO form
    // The ISO form is YYYY-MM-DD: ten characters with the first hyphen at index 4, so the check
    // holds on whatever day it runs.
    EXPECT_EQ(note->text[4], '-');
    auto* text = static_cast<ui::Wrapped_Label*>(
        in_settings(*this, {"pages", "general", "updates", "controls", "column", "note"}));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(std::string(text->text).starts_with("At startup, Varnel asks ")) << text->text;

    // The checkbox shows the opposite of the stored switch.
    ui::Element* check = in_settings(*this, {"pages", "general", "updates", "controls", "column", "check"});
    click(check);
    EXPECT_TRUE(s.app.settings.update_check_disabled);
    Session_Settings stored;
    ASSERT_EQ(saved(&stored), Settings_Read::Loaded);
    EXPECT_TRUE(stored.update_check_disabled);
    // The 4 hours taken on at opening have gone into the file together with the switch.
    EXPECT_EQ(stored.stale_hours, 4);

    // No newer release is known yet, so the row that offers one is not built.
    EXPECT_EQ(in_settings(*this, {"pages", "general", "updates", "controls", "column", "available"}), nullptr);
    const std::string newer = "1.2.0";
    // latest takes bare characters and latest_len says how many of them count, here 5, so both
    // have to be set together.
    std::copy(newer.begin(), newer.end(), s.app.update.latest);
    s.app.update.latest_len = int64_t(newer.size());
    frames();
    EXPECT_NE(in_settings(*this, {"pages", "general", "updates", "controls", "column", "available", "download"}),
              nullptr);
}

TEST_F(Dialogs, AboutPagesAndLinks) {
    // Opens About on its own state, without going through the settings dialog.
    about::open(&s.app.shell.about);
    frames(20);
    EXPECT_EQ(ui::rect_width(card("about-dialog")), 380);
    auto* version = static_cast<ui::Label*>(element({"about-dialog", "card", "panel", "top", "text", "release", "version"}));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text, "Version 1.0.1");
    // Without a newer release there is no update part; it appears further down once one is set.
    EXPECT_EQ(element({"about-dialog", "card", "panel", "update"}), nullptr);
    const auto* icon = static_cast<ui::Box*>(element({"about-dialog", "card", "panel", "top", "icon"}));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->inspect_props.name, "Varnel icon");
    // Close holds the focus when the dialog opens.
    EXPECT_EQ(ctx()->focused_id, id_path({"about-dialog", "card", "panel", "footer", "close"}));
    EXPECT_TRUE(save("about.bmp"));

    // The repository link copies its address and says so.
    click(element({"about-dialog", "card", "panel", "link-row", "link"}));
    EXPECT_TRUE(copied.starts_with("https://")) << copied;
    // The link has to tell the user that it copied, so both the flag and the word beside the link
    // are checked.
    EXPECT_TRUE(s.app.shell.about.copied);
    EXPECT_NE(element({"about-dialog", "card", "panel", "link-row", "copied"}), nullptr);

    const std::string newer = "1.2.0";
    std::copy(newer.begin(), newer.end(), s.app.update.latest);
    s.app.update.latest_len = int64_t(newer.size());
    // The release is set while the dialog is open, and one frame has to be enough to show it.
    frames();
    auto* available = static_cast<ui::Label*>(element({"about-dialog", "card", "panel", "update", "available"}));
    ASSERT_NE(available, nullptr);
    EXPECT_EQ(available->text, "Version 1.2.0 is available.");
    EXPECT_NE(element({"about-dialog", "card", "panel", "update", "download"}), nullptr);

    // The same button leads to the licenses and back. Its place in the tree stays, and its label
    // changes to Back.
    click(element({"about-dialog", "card", "panel", "footer", "page"}), 20);
    EXPECT_TRUE(s.app.shell.about.licenses);
    EXPECT_EQ(ui::rect_width(card("about-dialog")), 540);
    auto* back = static_cast<ui::Button*>(element({"about-dialog", "card", "panel", "footer", "page"}));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->label, "Back");
    // One name row per component, numbered in list order; text sections without gaps.
    const auto licenses = about::about_licenses();
    for (size_t i = 0; i < licenses.size(); i++) {
        // The key carries the index in the list, so a notice in the wrong place shows up as a
        // wrong name.
        const std::string key = "notice-" + std::to_string(i);
        auto* name = static_cast<ui::Label*>(
            element({"about-dialog", "card", "panel", "scroll", "list", "names", key, "name"}));
        ASSERT_NE(name, nullptr) << key;
        EXPECT_EQ(name->text, licenses[i].name);
        EXPECT_FALSE(licenses[i].text.empty()) << licenses[i].name;
        EXPECT_NE(element({"about-dialog", "card", "panel", "scroll", "list", "text-" + std::to_string(i), "text"}),
                  nullptr);
    }
    EXPECT_TRUE(save("about-licenses.bmp"));
    click(element({"about-dialog", "card", "panel", "footer", "page"}), 20);
    // Back on the first page the dialog has its narrower width again, so the 540 of the licenses
    // does not stick.
    EXPECT_EQ(ui::rect_width(card("about-dialog")), 380);
    click(element({"about-dialog", "card", "panel", "footer", "close"}));
    EXPECT_FALSE(s.app.shell.about.open);
}

TEST_F(Dialogs, WhatsNewOpensFromATest) {
    // The flag is set directly, so the test does not depend on what would open the dialog at
    // start-up.
    s.app.shell.whats_new.open = true;
    frames(20);
    auto* title = static_cast<ui::Wrapped_Label*>(element({"whats-new-dialog", "card", "panel", "title"}));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "What's new in Varnel 1.0.1");
    // The box for the highlights is built even though this release brings none; it has no children
    // then.
    EXPECT_EQ(element({"whats-new-dialog", "card", "panel", "highlights"})->children.head, nullptr);
    EXPECT_NE(element({"whats-new-dialog", "card", "panel", "footer", "changelog"}), nullptr);
    EXPECT_TRUE(save("whats-new.bmp"));
    key(ui::Key::Escape);
    EXPECT_FALSE(s.app.shell.whats_new.open);
}

// What the window says where it used to say nothing or the wrong thing, each read in the
// texts the frame draws: the debug tray's switch names no renderer but Cairo's, and the
// settings folder that the desktop cannot show (xdg-open finds no file manager and says so
// on its standard error only) is said in the status line.
TEST_F(Dialogs, TheWindowsWords) {
    // Stands for the desktop's opener and has to stay alive while that opener can still run, so it
    // is made first and lasts until the test ends.
    Stub_Path stubs("settings-folder");
    // Fails the way described above: a line on standard error and exit status 3, so the window can
    // learn of the failure by both.
    stubs.write("xdg-open", "echo 'xdg-open: no method available for opening' >&2\nexit 3");
    // The native procedure is put in for this test, so that the opener is really started and its
    // failure has to find its way back to the window.
    s.app.shell.reveal_path = native_reveal_path;
    s.app.shell.reveal_user = s.runner;
    const std::string folder = base::path_dir(s.app.settings.preferences_path);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
        std::string_view shown;   // a text the frame draws
        std::string_view absent;  // a word no text of it holds; empty: none
    };
    const Case cases[] = {
        {"the debug tray", [&] { ctx()->debug.open = true; }, [] { return true; }, "Force full compose", "Blend2D"},
        {"the settings folder without a file manager",
         [&] {
             open_settings(Settings_Tab::Folders);
             click(in_settings(*this, {"footer", "settings-folder"}));
         },
         [&] { return s.app.shell.status_message == "Could not show " + folder; }, "Could not show ", ""},
    };
    for (const Case& c : cases) {
        c.act();
        // The opener's thread reports back whenever it ends: frames run until it has.
        const int64_t deadline = base::monotonic_ns() + 20'000'000'000;
        // The limit is 20'000'000'000 ns, or 20 seconds, and matters only when the report never
        // comes; otherwise the loop ends as soon as it is there. The sleep of 10 ms keeps the loop
        // from using a whole core.
        while (!c.done() && base::monotonic_ns() < deadline) {
            frames();
            usleep(10000);
        }
        EXPECT_TRUE(c.done()) << c.name << ": " << s.app.shell.status_message;
        // Closed before the frames below, so that the texts are read from a window without the
        // dialog.
        s.app.shell.settings_open = false;
        frames(20);
        std::vector<std::string> texts;
        // Goes through the commands prepared for the last frame and keeps the glyph runs, so a
        // text counts only when it is drawn, not when the state merely holds it.
        for (const renderer::Command& command : s.runner->frame->prepared.commands)
            if (command.kind == renderer::Command_Kind::Glyph_Run) texts.emplace_back(command.text);
        // Only the beginning is compared, since the status line goes on with the name of the
        // folder.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.starts_with(c.shown); }))
            << c.name;
        // The check for an empty word comes first, because an empty string is found in every text
        // and the case would fail for it.
        EXPECT_FALSE(!c.absent.empty() && std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
            return t.find(c.absent) != std::string::npos;
        })) << c.name;
        // The tray is closed again, so that its texts are not among those of the next case.
        ctx()->debug.open = false;
    }
}

TEST(Whats_New, AnchorUrlAndHighlights) {
    EXPECT_EQ(whats_new::release_anchor("1.0.1"), "1-0-1");
    // The page's address ends in the release's anchor, with hyphens in place of the dots.
    EXPECT_TRUE(whats_new::varnel_changelog_url("1.0.1").ends_with("/varnel/changelog/#1-0-1"));
    EXPECT_TRUE(whats_new::varnel_changelog_url("1.0.1").starts_with("https://"));
    // The dialog needs its own state and a release but no application state, so the plain
    // interface fixture is enough.
    ui_test::Fixture f;
    whats_new::State state{true};
    const std::string_view five[] = {"a", "b", "c", "d", "e"};
    const whats_new::Release release{"Varnel", "1.0.1", five};
    f.steps(3, [&](ui::Context* ctx) { whats_new::build(ctx, &state, release); });
    // Five highlights are given, but only those at 0, 1 and 2 may have an element; highlight-3 and
    // highlight-4 must not be built.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(f.element(id_path({"whats-new-dialog", "card", "panel", "highlights",
                                     "highlight-" + std::to_string(i)})) != nullptr,
                  i < 3)
            << i;
}

TEST(About_Icon, DecodedOnceToAQuarter) {
    const about::Icon& icon = about::about_icon();
    EXPECT_EQ(icon.width, 256);
    EXPECT_EQ(icon.height, 256);
    EXPECT_EQ(icon.pixels.size(), 256u * 256u);
    // The same object with the same pixel buffer comes back on a second call, so a caller may keep
    // the reference, and the picture is not decoded again.
    EXPECT_EQ(&about::about_icon(), &icon);
    EXPECT_EQ(about::about_icon().pixels.data(), icon.pixels.data());
    // The corners lie outside the rounded tile; the middle is opaque.
    EXPECT_EQ(icon.pixels[0] >> 24, 0u);
    // Row 128 and column 128 of a picture 256 wide; shifting by 24 leaves the alpha byte.
    EXPECT_EQ(icon.pixels[128 * 256 + 128] >> 24, 0xFFu);

    // Blocks of 4 x 4: transparent gives transparent, opaque white gives opaque white, and a
    // half-covered block its mean.
    std::vector<uint32_t> source(8 * 4, 0);
    // Fills the columns 4 to 7, which make up the right block, and leaves the left one at zero.
    for (int y = 0; y < 4; y++)
        for (int x = 4; x < 8; x++) source[size_t(y * 8 + x)] = 0xFFFFFFFF;
    for (int x = 4; x < 6; x++) source[size_t(x)] = 0;
    const about::Icon small = about::icon_reduce(source, 8, 4);
    // 8 x 4 pixels hold two blocks of 4 x 4 side by side, so two pixels come out.
    ASSERT_EQ(small.pixels.size(), 2u);
    EXPECT_EQ(small.pixels[0], 0u);
    // 14 x 255 is 3570, plus 8 is 3578, and divided by 16 in whole numbers that gives 223, or
    // 0xDF. The 8 is half the divisor and rounds to the nearest value.
    EXPECT_EQ(small.pixels[1], 0xDFDFDFDFu);  // 14 of 16 white: (14 x 255 + 8) / 16
    source.assign(16, 0xFFFFFFFF);
    // The upper end of the rounding: (16 x 255 + 8) / 16 is 255 in whole numbers, so full white
    // stays 0xFF and does not run over into the next channel.
    EXPECT_EQ(about::icon_reduce(source, 4, 4).pixels[0], 0xFFFFFFFFu);
    // A file that is not a PNG, or not RGBA, stays empty.
    const uint8_t junk[] = {1, 2, 3};
    // Three bytes are fewer than the eight of a PNG signature, so decoding has to end with no
    // pixels and without reading on.
    EXPECT_TRUE(about::icon_decode(junk).pixels.empty());
}

}  // namespace
