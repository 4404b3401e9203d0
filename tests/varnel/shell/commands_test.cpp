// tests/varnel/shell/commands_test.cpp: the shortcuts with their guards, the menu commands, the
// drawn menu bar, the project picker, the task search palette and the shortcut sheet, driven
// through the real frame on the shell's headless fixture, with their pictures
// (target/test-output/picker.bmp, task-search.bmp, shortcut-sheet.bmp, menu-bar-view.bmp,
// item-menu.bmp).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/fs.h"
#include "renderer/renderer.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/label.h"
#include "ui/menu_item.h"
#include "ui/overlay.h"
#include "ui_fixture.h"
#include "varnel/shell/dialogs.h"
#include "varnel/skills/skills.h"
#include "varnel/store/archive.h"
#include "varnel/views/archive_line.h"
#include "varnel/views/board.h"
#include "varnel/shell/menu_commands.h"
#include "varnel/shell/project_picker.h"
#include "varnel/overview/timeline.h"
#include "varnel/shell/shortcut_handlers.h"
#include "varnel/shell/shortcuts.h"
#include "varnel/store/filter.h"

namespace {

using namespace varnel;
using shell_test::Shell;
using ui_test::id_path;
using M = ui::Modifier;

// Drives the shell through real frames: a test writes task files, calls start, queues key presses,
// clicks or menu commands, runs frames, and then reads the application state, the element tree or
// the task files on disk. The fixture holds these steps, so the tests share one way to press,
// click and find things. start has to come before element look-ups, since elements exist only once
// a frame has built them. A few plain tests in between need no frame and call the procedures
// directly.
struct Commands : ::testing::Test {
    Shell s;

    // Pins the light look instead of following the system, so the pictures do not depend on the
    // machine, and keeps the settings file inside the test's own tree. Discovery is left to start,
    // so a test can still add files or roots before it.
    Commands() {
        s.tree.folder("config");
        s.app.settings.preferences_path = s.tree.path("config/settings.json");
        s.app.settings.appearance.follow_system = false;
        s.app.settings.appearance.manual_appearance = ui::System_Appearance::Light;
    }
    // Discovery comes first, so that the three frames are built over the loaded projects.
    void start() {
        s.discover();
        frames(3);
    }
    ui::Context* ctx() { return &s.runner->ui; }
    // Finds an element by its keys from the root downwards; null when the tree holds none of that
    // path.
    ui::Element* element(std::initializer_list<std::string_view> path) {
        return ui::context_element(ctx(), id_path(path));
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; i++) s.frame();
    }
    // Queues the key press and, when a text is given, the text event that belongs to it. A letter
    // meant for a field needs both: key(Key::F, {}, "f") queues two events, key(Key::Escape) one,
    // and without the text nothing would be typed.
    void key(ui::Key k, ui::Modifiers m = {}, std::string_view text = {}) {
        ui::Input_Event e;
        e.kind = ui::Input_Event_Kind::Key_Down;
        e.key = k;
        e.modifiers = m;
        s.runner->input.push_back(e);
        if (!text.empty()) {
            ui::Input_Event t;
            t.kind = ui::Input_Event_Kind::Text_Input;
            t.text = std::string(text);
            t.modifiers = m;
            s.runner->input.push_back(t);
        }
        frames(2);
    }
    // Puts the command into the queue of pending menu commands instead of calling its handler, so
    // it runs where the frame takes it up, and no menu has to be open for it.
    void command(Menu_Command c) {
        s.app.shell.menu_pending.push_back(c);
        frames(2);
    }
    // Takes 0 from the save as success. The frames run before the picture is taken, so a check
    // that depends on an earlier frame has to stand before this call.
    bool save(std::string_view name) {
        frames(20);  // past the opening fades
        return renderer::surface_save_bmp(s.runner->surface, ui_test::Fixture::output_path(name)) == 0;
    }
    // The open item menu, or none.
    ui::Element* item_menu() {
        // A layer gives only an id, so its element is looked up first and may be missing. The item
        // menu is told from other overlays by its context_menu flag.
        for (const ui::Overlay_Layer& layer : ctx()->overlays) {
            ui::Element* e = ui::context_element(ctx(), layer.id);
            if (e && static_cast<ui::Overlay*>(e)->context_menu) return e;
        }
        return nullptr;
    }
    // Walks the subtree depth first and goes by the type's name, so rows are found however deep
    // they sit, in the order of the tree. Elements of other types are not kept, but their children
    // are still searched.
    static void rows_collect(ui::Element* e, std::vector<ui::Element*>* out) {
        for (ui::Element* c = e->children.head; c; c = c->node.next) {
            if (c->struct_name == "Menu_Item") out->push_back(c);
            rows_collect(c, out);
        }
    }
    // Empty when no item menu is open, so a check of the row count also fails when the menu never
    // appeared.
    std::vector<ui::Element*> menu_rows() {
        std::vector<ui::Element*> rows;
        if (ui::Element* menu = item_menu()) rows_collect(menu, &rows);
        return rows;
    }
    // An element's id comes from its parent's id and its own key, so a row is recognised by
    // deriving that id again from its parent. The caller needs to know the key only, not the path
    // to it. Null when no row has the key.
    ui::Element* menu_row(std::string_view key) {
        for (ui::Element* row : menu_rows())
            if (row->id == ui::id_derive(row->parent->id, key)) return row;
        return nullptr;
    }
    // Opens the menu by setting its state, without a right click on a row. The task is an index
    // into the selected project's list, as task_index gives it, not a task id. Frames follow
    // because the rows can be looked up only once the menu is built.
    void open_task_menu(int64_t task) {
        s.app.shell.item_menu = {.open = true, .kind = Item_Menu_Kind::Task, .index = task, .at = {200, 200}, .single = false};
        frames(4);
    }
    // Sends a move, a press and a release to the middle of the element; the move comes first so
    // that the pointer is over it when the button goes down. A null element fails the test but
    // leaves only this function, and the caller's next lines still run.
    void click(ui::Element* e) {
        ASSERT_NE(e, nullptr);
        // Worked out before the loop, because inside it the event named e hides the element.
        const ui::Point at{(e->bounds.l + e->bounds.r) / 2, (e->bounds.t + e->bounds.b) / 2};
        for (ui::Input_Event_Kind kind : {ui::Input_Event_Kind::Pointer_Move, ui::Input_Event_Kind::Pointer_Down,
                                          ui::Input_Event_Kind::Pointer_Up}) {
            ui::Input_Event e;
            e.kind = kind;
            e.position = at;
            s.runner->input.push_back(e);
        }
        frames(3);
    }
    // Turns the number of a fixture file into the task's place in the selected project's list, by
    // comparing paths, so a test need not know how the list is ordered. Gives -1 when no project
    // is selected or no task has that path.
    int64_t task_index(int file_index) {
        const Project* project = selected_project_of(s.app.store);
        for (size_t i = 0; project && i < project->tasks.size(); i++)
            if (project->tasks[i].path == s.task_path(file_index)) return int64_t(i);
        return -1;
    }
    // Reads the task's file from disk at each call, up to 1,048,576 bytes, so a test sees what a
    // command has written and not what the store holds.
    std::string file(int index) {
        std::string text;
        base::read_file_prefix(s.task_path(index), 1 << 20, &text);
        return text;
    }
};

TEST_F(Commands, PalettesSheetAndMenuBarPictures) {
    // Set before start, so that the drawn bar is there from the first frame on.
    s.app.shell.menu_bar.drawn = true;
    start();
    picker_open(s.app);
    frames(2);
    EXPECT_TRUE(s.app.shell.picker.palette.open);
    EXPECT_NE(element({"project-picker"}), nullptr);
    EXPECT_TRUE(save("picker.bmp"));
    // Each part is closed again before the next one opens, so that every picture shows one of them
    // alone.
    key(ui::Key::Escape);
    EXPECT_FALSE(s.app.shell.picker.palette.open);

    search_open(s.app);
    key(ui::Key::S, {}, "s");
    EXPECT_EQ(s.app.shell.search_palette.query, "s");
    EXPECT_TRUE(save("task-search.bmp"));
    key(ui::Key::Escape);
    EXPECT_FALSE(s.app.shell.search_palette.open);

    command(Menu_Command::Shortcut_Sheet);
    EXPECT_TRUE(s.app.shell.shortcut_sheet_open);
    EXPECT_TRUE(save("shortcut-sheet.bmp"));
    key(ui::Key::Escape);
    EXPECT_FALSE(s.app.shell.shortcut_sheet_open);

    // Both fields get the same number, so the menu that is open is also the active one.
    s.app.shell.menu_bar.open = s.app.shell.menu_bar.active = 4;  // View
    frames(2);
    EXPECT_NE(element({"menu-bar"}), nullptr);
    EXPECT_TRUE(save("menu-bar-view.bmp"));
}

// Each way to open a dialog, palette or prompt closes exactly the overlays it competes with
// and leaves the others as they were.
TEST_F(Commands, EachOpenerClosesItsOwnRivals) {
    start();
    // One overlay with a way to force it open and a way to ask whether it is. Plain function
    // pointers are enough, since these lambdas capture nothing and get the state as an argument.
    struct Overlay_Field {
        const char* name;
        void (*show)(App_State&);
        bool (*shown)(const App_State&);
    };
    static const Overlay_Field fields[] = {
        {"settings", [](App_State& a) { a.shell.settings_open = true; },
         [](const App_State& a) { return a.shell.settings_open; }},
        {"about", [](App_State& a) { a.shell.about.open = true; },
         [](const App_State& a) { return a.shell.about.open; }},
        {"whats-new", [](App_State& a) { a.shell.whats_new.open = true; },
         [](const App_State& a) { return a.shell.whats_new.open; }},
        {"sheet", [](App_State& a) { a.shell.shortcut_sheet_open = true; },
         [](const App_State& a) { return a.shell.shortcut_sheet_open; }},
        {"picker", [](App_State& a) { a.shell.picker.palette.open = true; },
         [](const App_State& a) { return a.shell.picker.palette.open; }},
        {"search", [](App_State& a) { a.shell.search_palette.open = true; },
         [](const App_State& a) { return a.shell.search_palette.open; }},
        {"skills", [](App_State& a) { a.skills.open = true; }, [](const App_State& a) { return a.skills.open; }},
        {"board-task", [](App_State& a) { a.views.board.open_path = "tasks/0001-x.md"; },
         [](const App_State& a) { return !a.views.board.open_path.empty(); }},
        {"cancel-prompt", [](App_State& a) { a.views.cancel_prompt.open = true; },
         [](const App_State& a) { return a.views.cancel_prompt.open; }},
        {"archive-prompt", [](App_State& a) { a.views.archive_prompt.open = true; },
         [](const App_State& a) { return a.views.archive_prompt.open; }},
    };
    // A copy, so the last opener gets the same task whatever the ones before it did to the state.
    // at throws when discovery found no project or task, which fails the test instead of reading
    // past the end.
    const Task task = s.app.store.snapshot.projects.at(0).tasks.at(0);
    // One way to open something and its expected effect. An overlay named in neither string has to
    // stay open.
    struct Opener {
        const char* name;
        std::function<void()> open;
        std::string opens;   // the overlay it shows itself
        std::string closes;  // the others it closes, each name followed by a space
    };
    const Opener openers[] = {
        {"picker", [&] { picker_open(s.app); }, "picker",
         "settings about sheet search skills board-task cancel-prompt archive-prompt "},
        {"search", [&] { search_open(s.app); }, "search",
         "settings sheet picker skills board-task cancel-prompt archive-prompt "},
        {"settings", [&] { settings_show(s.app); }, "settings", "about whats-new sheet picker skills "},
        {"sheet", [&] { shortcut_sheet_show(s.app); }, "sheet", "settings about picker search skills "},
        {"skills", [&] { skills_open(s.app); }, "skills",
         "settings about whats-new sheet picker board-task cancel-prompt archive-prompt "},
        {"archive-prompt", [&] { archive_prompt_open(s.app); }, "archive-prompt",
         "settings sheet picker search skills board-task cancel-prompt "},
        {"cancel-prompt", [&] { cancel_prompt_open(s.app, task); }, "cancel-prompt", ""},
    };
    for (const Opener& opener : openers) {
        SCOPED_TRACE(opener.name);
        // Everything is opened anew for each opener, so that the closings of one case do not carry
        // over into the next and each closing seen belongs to this opener.
        for (const Overlay_Field& field : fields) field.show(s.app);
        // No frame runs between this call and the checks, so only the opener itself can have
        // closed anything.
        opener.open();
        for (const Overlay_Field& field : fields) {
            const std::string name = field.name;
            // The space ends the match at the end of the name. The last name of a list needs its
            // space too, or it would count as one that stays open.
            const bool closed = opener.closes.find(name + " ") != std::string::npos;
            // For the picker's opener: "picker" is what it opens and must show, "about" is in its
            // list and must not, and "whats-new" is in neither and must still show.
            EXPECT_EQ(field.shown(s.app), name == opener.opens || !closed) << name;
        }
    }
}

// Letters typed into a field stay text; no shortcut runs under an open overlay except "?"
// closing its own sheet.
TEST_F(Commands, GuardsKeepFieldsAndOverlaysFromShortcuts) {
    start();
    // Remembered instead of assumed: what counts is that typing does not change it.
    const bool filter = s.app.views.filter_row.open;
    search_open(s.app);
    frames(2);
    // F alone is the shortcut for filtering tasks, so it would reach the filter row if the open
    // palette did not keep it back.
    key(ui::Key::F, {}, "f");
    key(ui::Key::G, {}, "g");
    EXPECT_EQ(s.app.shell.search_palette.query, "fg");
    EXPECT_EQ(s.app.views.filter_row.open, filter);
    key(ui::Key::Escape);

    const View_Mode before = s.app.views.view_mode;
    const bool home = before == View_Mode::Home;
    // The key of a view that is not showing, so that a shortcut slipping through would be seen:
    // from Home it is Ctrl+2, which leads to the List, and from elsewhere Ctrl+1, which leads to
    // Home.
    const ui::Key other = home ? ui::Key::Two : ui::Key::One;
    key(ui::Key::Slash, {M::Shift}, "?");
    ASSERT_TRUE(s.app.shell.shortcut_sheet_open);
    // Has to do nothing while the sheet is open. The same chord works further down once the sheet
    // is gone, which shows that the sheet held it back and not a wrong key.
    key(other, {M::Control});
    EXPECT_EQ(s.app.views.view_mode, before);
    key(ui::Key::Slash, {M::Shift}, "?");
    EXPECT_FALSE(s.app.shell.shortcut_sheet_open);
    // Gives the closed sheet time to leave before the chord is tried again.
    frames(20);
    key(other, {M::Control});
    EXPECT_EQ(s.app.views.view_mode, home ? View_Mode::List : View_Mode::Home);

    // The menu command opens the sheet and never closes it.
    command(Menu_Command::Shortcut_Sheet);
    command(Menu_Command::Shortcut_Sheet);
    EXPECT_TRUE(s.app.shell.shortcut_sheet_open);
}

// The keys a task row of the List binds for itself (Shift+F10 for its item menu) are listed
// on the shortcut sheet like the table's own.
TEST_F(Commands, TheSheetListsTheKeysATaskRowBinds) {
    start();
    // The rows are walked in the List, so it has to be showing and built before the search starts.
    s.app.views.view_mode = View_Mode::List;
    frames(3);
    std::vector<std::string> bound;
    // A lambda cannot name itself, so it takes itself as its first argument and hands it on to
    // each child.
    const auto rows = [&](auto& self, ui::Element* e) -> void {
        if (e->struct_name == "Task_Row")
            for (int64_t i = 0; i < e->shortcuts.count; i++) bound.push_back(shortcut_chord_text(e->shortcuts.items[i].chord));
        for (ui::Element* c = e->children.head; c; c = c->node.next) self(self, c);
    };
    rows(rows, ctx()->root);
    // Without this the loop at the end would pass over an empty list and prove nothing.
    ASSERT_FALSE(bound.empty()) << "the rows bind keys of their own";

    command(Menu_Command::Shortcut_Sheet);
    // Each text ends up with a space on both sides, so a search finds whole chords only: " F10 "
    // is not found in " Shift+F10 ", because a plus sign stands before the F.
    std::string listed = " ";
    const auto keys = [&](auto& self, ui::Element* e) -> void {
        // Takes only the labels whose key under their parent is "keys"; other texts on the sheet
        // cannot stand in for a chord.
        if (e->struct_name == "Label" && e->parent && e->id == ui::id_derive(e->parent->id, "keys"))
            listed += std::string(static_cast<ui::Label*>(e)->text) + " ";
        for (ui::Element* c = e->children.head; c; c = c->node.next) self(self, c);
    };
    ui::Element* sheet = element({"shortcut-sheet"});
    ASSERT_NE(sheet, nullptr);
    keys(keys, sheet);
    for (const std::string& chord : bound) EXPECT_NE(listed.find(" " + chord + " "), std::string::npos) << chord;
}

// Pick for me from the menu in a run whose dice button was never pressed: the run's random
// source is there from the start.
TEST_F(Commands, PickForMeFromTheMenuBeforeTheDiceWasUsed) {
    start();
    // The selection starts on the task that is not the expected pick, so the test cannot pass by
    // nothing happening.
    s.app.store.selected_task = task_index(1);  // "Second"; "First" can start
    command(Menu_Command::Pick_Task);
    EXPECT_EQ(s.app.store.selected_task, task_index(0));
}

// A step of 1 goes to the next longer span and -1 to the next shorter one. The ends hold: a step
// up from Quarter or down from Week gives the same zoom back.
TEST_F(Commands, TimelineZoomRunsInItsOwnOrder) {
    using Z = Timeline_Zoom;
    EXPECT_EQ(timeline_zoom_step(Z::Week, 1), Z::Two_Weeks);
    EXPECT_EQ(timeline_zoom_step(Z::Two_Weeks, 1), Z::Four_Weeks);
    EXPECT_EQ(timeline_zoom_step(Z::Four_Weeks, 1), Z::Quarter);
    EXPECT_EQ(timeline_zoom_step(Z::Quarter, 1), Z::Quarter);
    EXPECT_EQ(timeline_zoom_step(Z::Four_Weeks, -1), Z::Two_Weeks);
    EXPECT_EQ(timeline_zoom_step(Z::Week, -1), Z::Week);
}

// Moves write one edit or none; "Move to Canceled…" only opens the prompt.
TEST_F(Commands, MoveCommandsWriteOnceOrNotAtAll) {
    start();
    ASSERT_EQ(s.app.store.selected_task >= 0, true);
    const Task* task = selected_task_of(s.app.store);
    ASSERT_NE(task, nullptr);
    // The selected task may be either of the fixture's two files, so the one to compare is found
    // by its path.
    const int index = task->path == s.task_path(0) ? 0 : 1;
    const std::string before = file(index);

    // A move to the status the task already has must leave the file as it was, byte for byte; a
    // status other than ready is taken for proposed here. The task pointer is not used after this
    // line, and later checks go by the file.
    command(task->fields.status == "ready" ? Menu_Command::Move_Ready : Menu_Command::Move_Proposed);
    EXPECT_EQ(file(index), before);

    command(Menu_Command::Move_Canceled);
    EXPECT_TRUE(s.app.views.cancel_prompt.open);
    EXPECT_EQ(file(index), before);
    key(ui::Key::Escape);

    command(Menu_Command::Move_Done);
    EXPECT_NE(file(index).find("\"status\": \"done\""), std::string::npos) << file(index);

    // With -1 there is no task to move, and the command has to say so instead of writing.
    s.app.store.selected_task = -1;
    // Queued by hand because command would run a second frame, and the message is read after the
    // first.
    s.app.shell.menu_pending.push_back(Menu_Command::Move_Ready);
    frames(1);
    EXPECT_EQ(s.app.shell.status_message, "No task selected");
}

TEST_F(Commands, ZoomAndSortCommands) {
    start();
    struct Case {
        float from;
        Menu_Command command;
        float to;
    };
    // One step in takes 1.0 to 1.1; from 1.95 the same step would pass the upper end and is held
    // at 2.0. Zooming in at 2.0 and out at 0.7 changes nothing, and a reset from 1.3 gives 1.0.
    for (const Case& c : {Case{1.0f, Menu_Command::Zoom_In, 1.1f}, Case{1.95f, Menu_Command::Zoom_In, 2.0f},
                          Case{2.0f, Menu_Command::Zoom_In, 2.0f}, Case{0.7f, Menu_Command::Zoom_Out, 0.7f},
                          Case{1.3f, Menu_Command::Zoom_Reset, 1.0f}}) {
        ctx()->zoom = c.from;
        command(c.command);
        EXPECT_FLOAT_EQ(ctx()->zoom, c.to) << c.from;
    }
    ctx()->zoom = 1.0f;
    frames(2);

    // Board order has no direction; the others keep the current one.
    const std::string& name = selected_project_of(s.app.store)->name;
    command(Menu_Command::Sort_Created);
    // The first direction is read, not assumed. One reverse has to flip it, the change to ID has
    // to keep the flipped one, and the second reverse has to bring the first back.
    const bool descending = project_task_sort(s.app, name).descending;
    command(Menu_Command::Sort_Reverse);
    EXPECT_NE(project_task_sort(s.app, name).descending, descending);
    command(Menu_Command::Sort_ID);
    EXPECT_EQ(project_task_sort(s.app, name).sort, Task_Sort::ID);
    EXPECT_NE(project_task_sort(s.app, name).descending, descending);
    command(Menu_Command::Sort_Reverse);
    EXPECT_EQ(project_task_sort(s.app, name).descending, descending);
}

// Needs no shell, since both procedures work from the command alone. A command without a shortcut,
// here Quit, gives an empty text in both forms.
TEST(Menu_Command_Shortcut, TextsBesideTheRows) {
    EXPECT_EQ(menu_command_shortcut_text(Menu_Command::Shortcut_Sheet), "?");
    EXPECT_EQ(menu_command_shortcut_text(Menu_Command::Settings), "Ctrl+,");
    EXPECT_EQ(menu_command_shortcut_text(Menu_Command::Copy_Full_Task), "Ctrl+Alt+Shift+C");
    EXPECT_EQ(menu_command_shortcut_text(Menu_Command::Filter_Tasks), "F");
    EXPECT_EQ(menu_command_shortcut_text(Menu_Command::Quit), "");

    // The native menu's key equivalents: one lower-case character, or none.
    struct Case {
        Menu_Command command;
        std::string_view text;
        ui::Modifiers modifiers;
    };
    // The two forms differ: the text beside a row is "?" alone, while the key equivalent carries
    // Shift with it, and "Ctrl+Alt+Shift+C" becomes "c" with its three modifiers kept apart.
    for (const Case& c : {Case{Menu_Command::Shortcut_Sheet, "?", {M::Shift}},
                          Case{Menu_Command::Copy_Full_Task, "c", {M::Control, M::Alt, M::Shift}},
                          Case{Menu_Command::Settings, ",", {M::Control}}, Case{Menu_Command::Filter_Tasks, "f", {}},
                          Case{Menu_Command::View_Home, "1", {M::Control}}, Case{Menu_Command::Quit, "", {}}}) {
        const Menu_Key_Equivalent key = menu_command_key_equivalent(c.command);
        EXPECT_EQ(key.text, c.text) << int(c.command);
        EXPECT_EQ(key.modifiers, c.modifiers) << int(c.command);
    }
}

// Two projects of one name in two roots: both are listed, and the frame goes on.
TEST_F(Commands, PickerListsTwoProjectsOfOneName) {
    // A second folder named api under another root, so the two projects differ in path but not in
    // name.
    s.tree.file("more/api/docs/tasks/0001-one.md", shell_test::task_text(1, "One", "done"));
    // Has to be in the list before start, which discovers the roots.
    s.app.store.discovery_roots.push_back({s.tree.path("more"), false});
    start();
    ASSERT_EQ(s.app.store.snapshot.projects.size(), 2u);
    picker_open(s.app);
    frames(3);
    EXPECT_EQ(picker_rows(s.app, "").size(), 2u);
    // Both names begin with "ap", so the filter must keep both and not merge them by name.
    EXPECT_EQ(picker_rows(s.app, "ap").size(), 2u);
    EXPECT_TRUE(picker_rows(s.app, "zz").empty());
    // The open project stands first; Enter goes to the other one.
    EXPECT_EQ(s.app.shell.picker.palette.selection, 1);
    const int64_t before = s.app.store.selected_project;
    key(ui::Key::Enter);
    EXPECT_NE(s.app.store.selected_project, before);
    EXPECT_FALSE(s.app.shell.picker.palette.open);
}

// A name the query starts stands above one that contains it, which stands above one holding
// its letters in order; within a rank the candidates keep their order.
TEST(Picker_Rows, RanksByPrefixThenInsideThenScattered) {
    // A bare state with project names is enough here; no file is read and no frame is run.
    App_State app;
    for (std::string_view name : {"xapi", "a-p-i", "api-web", "zzz", "apiary"}) {
        Project project;
        project.name = std::string(name);
        app.store.snapshot.projects.push_back(project);
    }
    // The blanks around the query are dropped. Of the indices, 2 (api-web) and 4 (apiary) begin
    // with "api" and keep their order, 0 (xapi) holds it inside, 1 (a-p-i) has its letters apart,
    // and 3 (zzz) drops out.
    EXPECT_EQ(picker_rows(app, " api "), (std::vector<int64_t>{2, 4, 0, 1}));
    EXPECT_EQ(picker_rows(app, "").size(), 5u);
}

// Row counts by kind: an open task 6 + other statuses + other hardness words (+ running),
// a closed task 7, a project 2; the menu's height follows them.
TEST_F(Commands, ItemMenuRowsByKind) {
    // A closed task for the second part of the test; it has to be on disk before start.
    s.tree.file("projects/api/docs/tasks/0003-third.md", shell_test::task_text(3, "Third", "done"));
    start();
    open_task_menu(task_index(0));  // ready, no hardness
    // Six fixed rows, the four statuses other than ready, and three hardness words, since the task
    // has none set: 13 rows.
    EXPECT_EQ(menu_rows().size(), 6u + 4u + 3u);
    EXPECT_TRUE(save("item-menu.bmp"));
    EXPECT_NE(menu_row("status-in-progress"), nullptr);
    // The status a task already has is not offered as a move.
    EXPECT_EQ(menu_row("status-ready"), nullptr);
    EXPECT_EQ(menu_row("archive"), nullptr);
    key(ui::Key::Escape);
    EXPECT_FALSE(s.app.shell.item_menu.open);

    // The third file is the one task that is done, so the search by status has a single hit.
    int64_t done = -1;
    for (size_t i = 0; i < selected_project_of(s.app.store)->tasks.size(); i++)
        if (selected_project_of(s.app.store)->tasks[i].fields.status == "done") done = int64_t(i);
    ASSERT_GE(done, 0);
    open_task_menu(done);
    EXPECT_EQ(menu_rows().size(), 7u);
    EXPECT_NE(menu_row("archive"), nullptr);
    EXPECT_EQ(menu_row("hardness-easy"), nullptr);
    key(ui::Key::Escape);

    // With the kind Project, the index names a project and no longer a task.
    s.app.shell.item_menu = {.open = true, .kind = Item_Menu_Kind::Project, .index = 0, .at = {200, 200}, .single = false};
    frames(4);
    EXPECT_EQ(menu_rows().size(), 2u);
    ASSERT_NE(item_menu(), nullptr);
    // The exact height, so a menu that keeps room for rows it does not show fails here.
    EXPECT_EQ(ui::rect_height(static_cast<ui::Overlay*>(item_menu())->popup_bounds), 68);
}

// Right-clicking one task of a multi-selection copies them all, with plural labels; `single`
// copies the clicked one.
TEST_F(Commands, ItemMenuPluralHandOffs) {
    start();
    std::string copied;
    // Puts a string of the test in the clipboard's place. The context hands the user pointer back
    // with each text, and copied stays alive until the test body ends.
    s.runner->ui.clipboard_set = [](void* user, std::string_view text) { *static_cast<std::string*>(user) = text; };
    s.runner->ui.clipboard_user_data = &copied;
    s.app.store.selection = {task_index(0), task_index(1)};
    // Either selected task would do here: the command is for the whole selection the clicked one
    // belongs to.
    open_task_menu(task_index(1));
    ui::Element* row = menu_row("copy-task");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(static_cast<ui::Menu_Item*>(row)->label, "Copy 2 tasks");
    click(row);
    EXPECT_FALSE(s.app.shell.item_menu.open);
    EXPECT_NE(copied.find("First"), std::string::npos) << copied;
    EXPECT_NE(copied.find("Second"), std::string::npos) << copied;

    // Set anew, so that the second case does not rest on what the first copy left of the
    // selection.
    s.app.store.selection = {task_index(0), task_index(1)};
    // Differs from open_task_menu in single alone, so the label must speak of one prompt although
    // two tasks are selected.
    s.app.shell.item_menu = {.open = true, .kind = Item_Menu_Kind::Task, .index = task_index(1), .at = {200, 200}, .single = true};
    frames(4);
    ASSERT_NE(menu_row("copy-prompt"), nullptr);
    EXPECT_EQ(static_cast<ui::Menu_Item*>(menu_row("copy-prompt"))->label, "Copy prompt");
}

// A move writes the clicked task's file; "Move to Canceled" only opens the prompt; a status
// listed twice gives two rows and the frame goes on.
TEST_F(Commands, ItemMenuMovesAndDuplicateStatuses) {
    // The project's own list has no in-progress and names ready twice. It is written before start,
    // so that the project is loaded with it.
    s.tree.file("projects/api/docs/tasks/tasks.json", R"({"statuses": ["proposed", "ready", "ready", "done", "canceled"]})");
    start();
    const std::string before = file(0);
    open_task_menu(task_index(0));
    // The task is ready, so both entries of ready fall away: 6 + 3 + 3 = 12 rows.
    EXPECT_EQ(menu_rows().size(), 6u + 3u + 3u);  // proposed, done, canceled
    click(menu_row("status-canceled"));
    EXPECT_TRUE(s.app.views.cancel_prompt.open);
    EXPECT_EQ(file(0), before);
    key(ui::Key::Escape);  // from the reason field, which has the focus
    EXPECT_FALSE(s.app.views.cancel_prompt.open);

    open_task_menu(task_index(1));  // proposed: "ready" twice
    // The task is proposed, so ready, ready, done and canceled are left: 6 + 4 + 3 = 13 rows.
    EXPECT_EQ(menu_rows().size(), 6u + 4u + 3u);
    EXPECT_EQ(file(0), before);
    key(ui::Key::Escape);

    // The hardness and the move each write the clicked task's file, and only that one.
    const std::string second = file(1);
    open_task_menu(task_index(0));
    click(menu_row("hardness-hard"));
    EXPECT_NE(file(0).find("\"hardness\": \"hard\""), std::string::npos) << file(0);
    // Writing the hardness must leave the status in the same file as it was.
    EXPECT_NE(file(0).find("\"status\": \"ready\""), std::string::npos) << file(0);
    open_task_menu(task_index(0));
    // The menu is opened again to show that the hardness now set is no longer offered, just like a
    // task's own status.
    EXPECT_EQ(menu_row("hardness-hard"), nullptr);
    click(menu_row("status-done"));
    EXPECT_NE(file(0).find("\"status\": \"done\""), std::string::npos) << file(0);
    // The reverse of the check above: the move must keep the hardness written before it.
    EXPECT_NE(file(0).find("\"hardness\": \"hard\""), std::string::npos) << file(0);
    EXPECT_EQ(file(1), second);
}

}  // namespace

