// tests/varnel/shell/shell_build_test.cpp: the frame's build and apply step: what a build queues is
// written and shown within the same step, rebuilds are bounded, the tasks folder and root
// changes, the keyboard zoom, the board's pan filter, and the window's skeleton.
#include <gtest/gtest.h>

#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/id.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/window_build.h"
#include "varnel/store/task_write.h"
#include "varnel/store/watch.h"
#include "varnel/views/store_requests.h"

namespace {

using namespace varnel;
using shell_test::Shell;

// Rectangles are given as left, right, top, bottom, so this is a window 1280 wide and 760 high.
constexpr ui::Rect window{0, 1280, 0, 760};

// The build functions are passed as plain functions with no data of their own, so they count here.
// A test sets this to zero before the app_build call it measures.
int builds = 0;
// The task file queueing_build edits; set it before app_build runs.
std::string queued_path;

ui::Element* counting_build(ui::Context* ctx, App_State& app, int64_t title_height) {
    builds++;
    return build_ui(ctx, app, title_height);
}

// The first build queues a status change, as a card dropped on another column would.
ui::Element* queueing_build(ui::Context* ctx, App_State& app, int64_t title_height) {
    // Queues on the first build alone. Queueing again on the rebuild would ask for yet another
    // one, and the count of two would not hold.
    if (builds++ == 0) task_edit_queue(app, {.path = queued_path, .status = "done"});
    return build_ui(ctx, app, title_height);
}

// Every build asks for another one.
ui::Element* restless_build(ui::Context* ctx, App_State& app, int64_t title_height) {
    builds++;
    // Raised on every build, so nothing but app_build's own limit ends the loop.
    app.shell.rebuild = true;
    return build_ui(ctx, app, title_height);
}

TEST(Build, AnEditQueuedDuringTheBuildIsWrittenAndShownInTheSameStep) {
    Shell s;
    s.discover();
    builds = 0;
    // The first task starts as ready, so finding it done on disk and in the snapshot proves that
    // the edit went through.
    queued_path = s.task_path(0);
    app_build(&s.runner->ui, s.app, window, {}, 0, queueing_build);
    EXPECT_EQ(builds, 2);  // the build, and one more after the edit
    EXPECT_FALSE(s.app.shell.rebuild);
    EXPECT_TRUE(s.app.queued.edits.empty());
    EXPECT_NE(s.tree.read("projects/api/docs/tasks/0001-first.md").find("\"status\": \"done\""), std::string::npos);
    const Project& api = s.app.store.snapshot.projects[0];
    bool shown = false;
    // Looks the task up by its id, not its position, because a new status may change the order.
    for (const Task& t : api.tasks) shown |= t.fields.id == 1 && t.fields.status == "done";
    EXPECT_TRUE(shown);
    // The stored signature already covers the app's own write. Were it stale, the next check of
    // the folders would take that write for a change made outside.
    EXPECT_EQ(s.app.store.watch_signature, watch_roots_signature(s.app.store));
}

TEST(Build, RebuildsStopAfterEight) {
    Shell s;
    s.discover();
    builds = 0;
    app_build(&s.runner->ui, s.app, window, {}, 0, restless_build);
    // The first build is not a rebuild and comes on top of the limit: with eight rebuilds the
    // function is called nine times.
    EXPECT_EQ(builds, 1 + app_build_max_rebuilds);
    builds = 0;
    // Cleared by hand, so a request left over from the restless run cannot add to the next count.
    s.app.shell.rebuild = false;
    app_build(&s.runner->ui, s.app, window, {}, 0, counting_build);
    EXPECT_EQ(builds, 1);  // nothing asks: one build
}

TEST(Build, TasksFolderChangesAreCheckedAppliedAndSaved) {
    struct Case {
        const char* name;
        const char* draft;
        const char* folder;  // afterwards
        const char* error;
        int64_t tasks;
    };
    // The accepted path is tidied before it is stored: " notes//tasks/ " loses its outer spaces,
    // the doubled slash and the last slash. Blanks store an empty string, which stands for the
    // default folder.
    const Case cases[] = {
        {"blanks mean the default", "   ", "", "", 2},
        {"another folder", " notes//tasks/ ", "notes/tasks", "", 1},
        {"outside the project", "../x", "", "Use a folder inside each project, such as docs/tasks.", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s;
        // The default folder holds two tasks and this one a single task, so the task count alone
        // tells which folder was read.
        s.tree.file("projects/api/notes/tasks/0009-note.md", shell_test::task_text(9, "Note", "ready"));
        s.discover();
        s.app.shell.tasks_folder_draft = c.draft;
        // Setting the draft does nothing by itself; this flag makes app_build take it up.
        s.app.shell.tasks_folder_pending = true;
        app_build(&s.runner->ui, s.app, window, {});
        // The request is used up even when the folder is refused, so a bad draft is not tried
        // again on the next step.
        EXPECT_FALSE(s.app.shell.tasks_folder_pending);
        EXPECT_EQ(s.app.store.tasks_folder, c.folder);
        EXPECT_EQ(s.app.shell.tasks_folder_error, c.error);
        // A refused folder leaves the earlier scan in place: "../x" still shows the two default
        // tasks.
        EXPECT_EQ(int64_t(s.app.store.snapshot.projects[0].tasks.size()), c.tasks);
        if (*c.error) {
            EXPECT_EQ(s.app.shell.tasks_folder_draft, c.draft);  // what the user typed stays
        }
    }
}

TEST(Build, RemovingARootKeepsTheOthersAndNeverTheLast) {
    Shell s;
    s.tree.folder("two");
    s.tree.folder("three");
    s.app.store.discovery_roots.push_back({s.tree.path("two"), false});
    s.app.store.discovery_roots.push_back({s.tree.path("three"), false});
    s.discover();
    // Of the three roots, index 1 removes "two". With two roots left, 5 and -1 are out of range:
    // they remove nothing, but the request is still cleared.
    for (int64_t index : {1, 5, -1}) {
        s.app.shell.root_remove = index;
        app_build(&s.runner->ui, s.app, window, {});
        EXPECT_FALSE(s.app.shell.root_remove);
    }
    ASSERT_EQ(s.app.store.discovery_roots.size(), 2u);
    EXPECT_EQ(s.app.store.discovery_roots[0].path, s.tree.path("projects"));
    EXPECT_EQ(s.app.store.discovery_roots[1].path, s.tree.path("three"));
    // The first removal drops "projects" and moves "three" to index 0. The second one then aims at
    // the last root and is refused.
    s.app.shell.root_remove = 0;
    app_build(&s.runner->ui, s.app, window, {});
    s.app.shell.root_remove = 0;
    app_build(&s.runner->ui, s.app, window, {});
    ASSERT_EQ(s.app.store.discovery_roots.size(), 1u);
    EXPECT_EQ(s.app.store.discovery_roots[0].path, s.tree.path("three"));
}

TEST(Build, AZoomFromTheKeyboardIsStoredAndSaved) {
    Shell s;
    // Sends the saved settings into the test's tree, where they can be read back.
    s.app.settings.preferences_path = s.tree.path("settings.json");
    s.discover();
    ui::Input_Event plus;
    plus.kind = ui::Input_Event_Kind::Key_Down;
    plus.key = ui::Key::Equal;
    plus.modifiers = {ui::Modifier::Control};
    app_build(&s.runner->ui, s.app, window, {plus});
    EXPECT_FLOAT_EQ(s.app.settings.zoom, 1.1f);
    // The toolkit's flag is lowered once the zoom has been taken over, so the same change is not
    // stored again on the next step.
    EXPECT_FALSE(s.runner->ui.zoom_changed);
    // The file holds whole percents, where the setting in memory is a factor: 1.1 is written as
    // 110.
    EXPECT_NE(s.tree.read("settings.json").find("\"zoom_percent\": 110"), std::string::npos);
}

TEST(Build, F12ShowsAndHidesTheDebugTrayOverTheWindow) {
    Shell s;
    s.discover();
    ui::Context* ctx = &s.runner->ui;
    ui::Input_Event f12;
    f12.kind = ui::Input_Event_Kind::Key_Down;
    f12.key = debug_tray_key;
    app_build(ctx, s.app, window, {});
    EXPECT_FALSE(ctx->debug.open);
    app_build(ctx, s.app, window, {f12});
    ASSERT_TRUE(ctx->debug.open);
    // The build after the key shows the tray in the bottom-right corner.
    app_build(ctx, s.app, window, {});
    // 360 wide and 682 high, ending 12 short of the window's right edge at 1280 and of its bottom
    // at 760.
    EXPECT_EQ(ctx->debug.tray_bounds, (ui::Rect{908, 1268, 66, 748}));
    EXPECT_NE(ui::context_element(ctx, ui::id_derive(0, "__debug-tray")), nullptr);
    app_build(ctx, s.app, window, {f12});
    // As with opening, the key's own step is followed by another build before the bounds are
    // checked; by then they are empty again.
    app_build(ctx, s.app, window, {});
    EXPECT_FALSE(ctx->debug.open);
    EXPECT_EQ(ctx->debug.tray_bounds, ui::Rect{});
}

// Moves and leaves carry the default left button too; the pan tests name a button where a press or
// release depends on it.
ui::Input_Event pointer(ui::Input_Event_Kind kind, int64_t x, int64_t y, ui::Mouse_Button b = ui::Mouse_Button::Left) {
    ui::Input_Event e;
    e.kind = kind;
    e.position = {x, y};
    e.button = b;
    return e;
}

ui::Input_Event key(ui::Input_Event_Kind kind, ui::Key k, bool repeat = false) {
    ui::Input_Event e;
    e.kind = kind;
    e.key = k;
    e.repeat = repeat;
    return e;
}

// A board of 3000 x 800 content in a 1000 x 600 view, with one column of 2000 rows in it.
struct Board_Fixture {
    ui::Context ctx;
    App_State app;
    // Both sessions belong to ctx; the fixture just keeps pointers to them for the checks.
    ui::Scroll_Session* board = nullptr;
    ui::Scroll_Session* column = nullptr;
    Board_Fixture() {
        app.views.view_mode = View_Mode::Board;
        app.views.board.scroll = 100;
        board = ui::context_scroll_session(&ctx, 100);
        board->viewport = {0, 1000, 0, 600};
        board->content_width = 3000;
        // Starts away from both ends, so a pan can go either way. The sideways range is 0 to 3000
        // - 1000 = 2000.
        board->scroll_x = board->target_x = 500;
        column = ui::context_scroll_session(&ctx, 201);
        column->viewport = {10, 300, 40, 600};
        // The view of the rows is 600 - 40 = 560 high, so the column scrolls from 0 to 2000 - 560
        // = 1440.
        column->content_height = 2000;
        ui::context_state(&ctx, 200)->committed_bounds = {10, 300, 0, 600};
        // Pairs the column's element, 200, with the scroll session of its rows, 201. The element's
        // bounds set above tell which column lies under the pointer.
        app.views.board.pan_columns = {{200, 201}};
    }
};

TEST(BoardPan, TheMiddleButtonPansTheBoardAndTheColumnUnderIt) {
    Board_Fixture f;
    using K = ui::Input_Event_Kind;
    // The pointer goes from (100, 100) to (40, 300). The content follows it, so 60 to the left
    // turns 500 into 560. Letting go of the left button does not end a pan the middle button
    // began.
    std::vector<ui::Input_Event> kept = board_pan_route(
        &f.ctx, f.app,
        {pointer(K::Pointer_Down, 100, 100, ui::Mouse_Button::Middle), pointer(K::Pointer_Move, 40, 300),
         pointer(K::Pointer_Up, 40, 300, ui::Mouse_Button::Left), pointer(K::Pointer_Up, 40, 300, ui::Mouse_Button::Middle)});
    ASSERT_EQ(kept.size(), 2u);  // the press and its release never reach the elements
    EXPECT_EQ(kept[0].kind, K::Pointer_Move);
    EXPECT_EQ(kept[1].button, ui::Mouse_Button::Left);
    EXPECT_EQ(f.board->scroll_x, 560);
    EXPECT_EQ(f.board->target_x, 560);
    EXPECT_EQ(f.column->scroll_y, 0);  // clamped: the pointer went down
    EXPECT_FALSE(f.app.views.board.pan.active);

    // Beyond the ends the offsets stop at the content's edges.
    board_pan_route(&f.ctx, f.app,
                    {pointer(K::Pointer_Down, 100, 500, ui::Mouse_Button::Middle), pointer(K::Pointer_Move, 5000, -5000)});
    // The pointer moves 4900 to the right and 5500 up, far past both ranges: 560 - 4900 stops at
    // 0, and 0 + 5500 stops at 1440.
    EXPECT_EQ(f.board->scroll_x, 0);
    EXPECT_EQ(f.column->scroll_y, 2000 - 560);
    // The pointer leaving the window ends the pan as well; otherwise it would stay active with no
    // release to stop it.
    board_pan_route(&f.ctx, f.app, {pointer(K::Pointer_Leave, 0, 0)});
    EXPECT_FALSE(f.app.views.board.pan.active);
}

TEST(BoardPan, SpaceHeldPansWithTheLeftButtonAndATapIsOnePress) {
    Board_Fixture f;
    using K = ui::Input_Event_Kind;
    // A tap: nothing on the press, one Space press on the release.
    std::vector<ui::Input_Event> tap = board_pan_route(
        &f.ctx, f.app, {key(K::Key_Down, ui::Key::Space), key(K::Key_Down, ui::Key::Space, true), key(K::Key_Up, ui::Key::Space)});
    // Three events go in and one comes out: the press is held back until the release shows that no
    // pan took place, and the repeat is dropped.
    ASSERT_EQ(tap.size(), 1u);
    EXPECT_EQ(tap[0].kind, K::Key_Down);
    EXPECT_EQ(tap[0].key, ui::Key::Space);

    // A pan: nothing reaches the elements but the move.
    std::vector<ui::Input_Event> pan = board_pan_route(
        &f.ctx, f.app,
        {key(K::Key_Down, ui::Key::Space), pointer(K::Pointer_Down, 500, 100), pointer(K::Pointer_Move, 450, 100),
         pointer(K::Pointer_Up, 450, 100), key(K::Key_Up, ui::Key::Space)});
    // Letting go of Space after a pan gives no press, unlike the tap above.
    ASSERT_EQ(pan.size(), 1u);
    EXPECT_EQ(pan[0].kind, K::Pointer_Move);
    // The tap moved nothing, so this starts from 500, and 50 to the left makes 550.
    EXPECT_EQ(f.board->scroll_x, 550);

    // Outside the board Space is an ordinary key.
    f.app.views.view_mode = View_Mode::List;
    // In the list the press passes through at once, without waiting for the release.
    EXPECT_EQ(board_pan_route(&f.ctx, f.app, {key(K::Key_Down, ui::Key::Space)}).size(), 1u);
}

std::vector<ui::Input_Event> seen_input;

// Records the input the toolkit holds for this build.
ui::Element* input_recording_build(ui::Context* ctx, App_State& app, int64_t title_height) {
    // Keeps the first build's input alone, so a rebuild in the same step cannot replace it.
    if (builds++ == 0) seen_input = ctx->input;
    return build_ui(ctx, app, title_height);
}

// In the timeline the left arrow loses its repeat mark while the up arrow keeps it; in the list
// both keep it. Neither key is dropped, so two events arrive in both views.
TEST(Build, TimelineKeysArriveWithoutRepeat) {
    for (View_Mode mode : {View_Mode::Timeline, View_Mode::List}) {
        Shell s;
        s.discover();
        s.app.views.view_mode = mode;
        builds = 0;
        app_build(&s.runner->ui, s.app, window,
                  {key(ui::Input_Event_Kind::Key_Down, ui::Key::Left, true),
                   key(ui::Input_Event_Kind::Key_Down, ui::Key::Up, true)},
                  0, input_recording_build);
        ASSERT_EQ(seen_input.size(), 2u);
        EXPECT_EQ(seen_input[0].repeat, mode != View_Mode::Timeline);
        EXPECT_TRUE(seen_input[1].repeat);
    }
}

TEST(Skeleton, TheWindowsRegionsAndTheirKeys) {
    Shell s;
    s.discover();
    ui::Context* ctx = &s.runner->ui;
    app_build(ctx, s.app, window, {});
    // Ids follow the nesting: the shell derives from the root id 0 and its regions from the
    // shell's id, so an element moved to another parent is no longer found here.
    ui::Element* shell = ui::context_element(ctx, ui::id_derive(0, "shell"));
    ASSERT_NE(shell, nullptr);
    ui::Element* title = ui::context_element(ctx, ui::id_derive(shell->id, "window-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->struct_name, "Window_Title");
    // The height used when app_build is given none; the second half of the test passes 40 and gets
    // 40.
    EXPECT_EQ(ui::rect_height(title->bounds), 34);
    EXPECT_EQ(title->bounds.t, 0);  // headless: no menu bar
    EXPECT_NE(ui::context_element(ctx, ui::id_derive(shell->id, "timeline-toolbar")), nullptr);  // Home
    EXPECT_EQ(ui::context_element(ctx, ui::id_derive(shell->id, "welcome")), nullptr);

    // Drawn in a window, the menu bar takes the top 30 pixels; with nothing to show, the
    // welcome screen takes the content's place.
    Shell empty(false);
    // There is no project in this tree, so discovery finds nothing and the welcome screen has its
    // reason to appear.
    empty.discover();
    empty.app.shell.menu_bar.drawn = true;
    ui::Context* e = &empty.runner->ui;
    app_build(e, empty.app, window, {}, 40);
    ui::Element* bar = ui::context_element(e, ui::id_derive(0, "menu-bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ui::rect_height(bar->bounds), 30);
    ui::Element* eshell = ui::context_element(e, ui::id_derive(0, "shell"));
    ui::Element* etitle = ui::context_element(e, ui::id_derive(eshell->id, "window-title"));
    // The title starts where the 30-pixel menu bar ends; without the bar it starts at 0.
    EXPECT_EQ(etitle->bounds.t, 30);
    EXPECT_EQ(ui::rect_height(etitle->bounds), 40);
    ui::Element* welcome = ui::context_element(e, ui::id_derive(eshell->id, "welcome"));
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->bounds.b, 760);
}

}  // namespace
