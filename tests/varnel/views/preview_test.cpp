// tests/varnel/views/preview_test.cpp: the preview pane in real builds - the reference tab with
// its tabs, its close button and its cut name, the fade between tasks, the focus hand-over
// with the list, the search match revealed, the board's task dialog, what the reader
// shows of a task and of a plain document, and what the start makes ahead for its first build.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/format.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/rich_label.h"
#include "ui/scroll.h"
#include "ui/tab.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/snapshot.h"
#include "varnel/store/search.h"
#include "varnel/views/board.h"
#include "varnel/views/connection_list.h"
#include "varnel/views/preview.h"
#include "varnel/views/reader.h"
#include "varnel/views/reader_pane.h"
#include "varnel/views/reference.h"
#include "varnel/views/search_choice.h"
#include "varnel/views/select.h"
#include "varnel/views/task_list_model.h"
#include "varnel/views/title_row.h"

namespace {

using namespace varnel;
using shell_test::Shell;
using K = ui::Input_Event_Kind;
using store_tree::task_text;


// Holds a project of two tasks, a short document and one with a 60-letter name. The tests call
// app_build directly rather than the shell's frame, so each can hand in its own input events and
// change the window between builds.
struct Preview : ::testing::Test {
    Shell s{false};
    ui::Rect window{0, 1280, 0, 760};

    void SetUp() override {
        const std::string t = "projects/shop/docs/tasks/";
        s.tree.file(t + "0001-login.md",
                    task_text(1, "Login", "ready", {},
                              "# Login\n\nSee [the design](../design.md) and [signup](0002-signup.md).\n\n"
                              "## Steps\n\n- Check the form\n- Call `login()`\n\n| Field | Rule |\n|---|---|\n"
                              "| name | required |\n\n```\npost /login\n```\n"));
        s.tree.file(t + "0002-signup.md", task_text(2, "Signup", "ready", {}, "Signup body.\n"));
        s.tree.file("projects/shop/docs/" + std::string(60, 'n') + ".md", "# Long\n");
        // The tree, the root that points into it and the settings path are all in place before
        // discover(), which fills the snapshot the tests read. The settings path lies inside the
        // tree as well.
        s.tree.file("projects/shop/docs/design.md",
                    "# Design\n\nThe form has **two** fields.\n\n1. Name\n2. Password\n\n> Keep it short.\n");
        s.app.store.discovery_roots[0] = {s.tree.path("projects"), false};
        s.app.settings.preferences_path = s.tree.path("settings.json");
        s.discover();
        s.app.views.view_mode = View_Mode::List;
        // One build before the test body, so that elements and their bounds exist when a test
        // first looks one up or clicks it.
        build();
    }

    ui::Context* ctx() { return &s.runner->ui; }
    // The window is read at each call, so a test that changes it, as the one with the long name
    // does, sees the new size from its next build on.
    void build(std::vector<ui::Input_Event> input = {}) { app_build(ctx(), s.app, window, input); }
    // An element's id derives from its parent's id and its own key, so this chain has to follow
    // the nesting of the views from the root down: shell, tasks-split, preview-pane,
    // preview-column. If a level is added or a key renamed, the lookups below find nothing.
    uint64_t column_id() {
        const uint64_t split = ui::id_derive(ui::id_derive(0, "shell"), "tasks-split");
        return ui::id_derive(ui::id_derive(split, "preview-pane"), "preview-column");
    }
    // Gives null for a key that the last build did not make; the tests use that to check that the
    // tabs are gone.
    ui::Element* in_column(std::string_view key) { return ui::context_element(ctx(), ui::id_derive(column_id(), key)); }
    // A tab lies two levels below the column, under "preview-tabs" and then "tabs". The close
    // button hangs directly off "preview-tabs", so this cannot reach it and the test derives its
    // id by hand.
    ui::Element* tab(std::string_view key) {
        return ui::context_element(ctx(), ui::id_derive(ui::id_derive(ui::id_derive(column_id(), "preview-tabs"), "tabs"), key));
    }
    // The reference view's key has a part after "reference-" that is not fixed here, so its id
    // cannot be derived. It is searched by prefix among the siblings of the tab row; with no tab
    // row there is nothing to start from and the answer is null.
    ui::Element* reference_view() {
        for (ui::Element* c = in_column("preview-tabs") ? in_column("preview-tabs")->parent->children.head : nullptr; c;
             c = c->node.next)
            if (c->key.rfind("reference-", 0) == 0) return c;
        return nullptr;
    }
    // A missing element counts as not shown, so a false answer does not tell whether the view is
    // hidden or was not built. Tests that care compare with null instead.
    static bool shown(const ui::Element* e) { return e && !e->flags.has(ui::Element_Flag::Hidden); }
    // Aims at the middle of the rectangle: one from 100 to 200 across and 40 to 60 down gives the
    // point 150, 50. The button keeps its default unless the caller sets it.
    ui::Input_Event pointer(K kind, ui::Rect at) {
        ui::Input_Event e;
        e.kind = kind;
        e.position = {(at.l + at.r) / 2, (at.t + at.b) / 2};
        return e;
    }
    void click(const ui::Element* e) {
        ASSERT_NE(e, nullptr);
        // Bounds are those of the last build, copied before the next one runs, since the three
        // events have to land on the same spot whatever that build does to the element.
        const ui::Rect at = e->bounds;
        build({pointer(K::Pointer_Move, at), pointer(K::Pointer_Down, at), pointer(K::Pointer_Up, at)});
        // The first build handles the events and changes the state; this one, without input,
        // builds the views from the changed state, so callers can look at elements right away.
        build();
    }
    // Sends the press without a release, then builds once more so that what the key changed, such
    // as the focus, is in the elements the caller reads.
    void key(ui::Key k) {
        ui::Input_Event e;
        e.kind = K::Key_Down;
        e.key = k;
        build({e});
        build();
    }
    // Looks the path up anew at each call, so it follows the selection. A project has to be
    // selected, as the index is used as it is.
    std::string project_path() { return s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].path; }
};

TEST_F(Preview, TheReferenceTabOpensSwitchesAndCloses) {
    EXPECT_EQ(in_column("preview-tabs"), nullptr) << "no tabs without a reference";
    // Opening changes only the state; the tab row and the reference view appear with the build
    // that follows.
    reference_open(s.app, s.tree.path("projects/shop/docs/design.md"), project_path());
    build();
    ASSERT_NE(in_column("preview-tabs"), nullptr);
    EXPECT_NE(in_column("preview-tabs-rule"), nullptr);
    EXPECT_EQ(static_cast<ui::Tab*>(tab("reference"))->label, "design.md");
    ASSERT_NE(reference_view(), nullptr);
    EXPECT_TRUE(shown(reference_view()));
    EXPECT_FALSE(shown(in_column("preview")));
    EXPECT_EQ(ctx()->focused_id, reference_view()->id) << "an opened reference takes the keyboard";

    // Each switch is checked twice, in the state and in what is shown, because the two views must
    // swap: the one that gains the tab is visible and the other is not.
    click(tab("task"));
    EXPECT_EQ(s.app.views.preview_tab, Preview_Tab::Task);
    EXPECT_TRUE(shown(in_column("preview")));
    EXPECT_FALSE(shown(reference_view()));
    click(tab("reference"));
    EXPECT_EQ(s.app.views.preview_tab, Preview_Tab::Reference);
    EXPECT_TRUE(shown(reference_view()));

    // Closing must clear the path and also move the tab back to Task. With only the path cleared,
    // the state would still name a tab that has no view.
    click(ui::context_element(ctx(), ui::id_derive(ui::id_derive(column_id(), "preview-tabs"), "close-reference")));
    EXPECT_TRUE(s.app.views.reference.path.empty());
    EXPECT_EQ(s.app.views.preview_tab, Preview_Tab::Task);
    EXPECT_EQ(in_column("preview-tabs"), nullptr);
    EXPECT_EQ(reference_view(), nullptr);
    EXPECT_TRUE(shown(in_column("preview")));
}

TEST_F(Preview, ALongReferenceNameIsCutBesideTheTaskTab) {
    const std::string name = std::string(60, 'n') + ".md";
    reference_open(s.app, s.tree.path("projects/shop/docs/" + name), project_path());
    window.r = 760;  // the preview side keeps its least room
    // The narrower window reaches the views only through a build, so the label is read after
    // these, not straight after the change.
    for (int i = 0; i < 3; i++) build();
    const std::string_view label = static_cast<ui::Tab*>(tab("reference"))->label;
    // Sizes are in bytes: the full name has 60 letters and ".md", so 63. The ellipsis takes three
    // bytes in UTF-8, which is why the last three are compared; a name cut to 40 letters would
    // measure 43.
    EXPECT_LT(label.size(), name.size());
    EXPECT_EQ(label.substr(label.size() - 3), "\u2026");
    const ui::Element* row = in_column("preview-tabs");
    EXPECT_LE(tab("reference")->bounds.r, row->bounds.r) << "the tab stays inside its row";
}

TEST_F(Preview, ASwitchFadesTheNewTaskIn) {
    build();
    EXPECT_EQ(ui::context_element(ctx(), column_id())->opacity, 1.0f) << "the first task shows at once";
    // There are two tasks, at index 0 and 1, so this is the one not selected, and 1 - other
    // further down is the way back.
    const int64_t other = s.app.store.selected_task == 0 ? 1 : 0;
    select_task(s.app, other);
    build();
    const float start = ui::context_element(ctx(), column_id())->opacity;
    // The first build after the switch must already show the new task at 0.55 or more: the fade
    // starts from a visible text, not from an empty pane. It must also be below 1, or there would
    // be no fade at all.
    EXPECT_GE(start, 0.55f);
    EXPECT_LT(start, 1.0f);
    // The fade has to end at exactly 1, not merely near it, within these twelve builds.
    for (int i = 0; i < 12; i++) build();
    EXPECT_EQ(ui::context_element(ctx(), column_id())->opacity, 1.0f);

    ctx()->motion_mode = ui::Motion_Mode::Off;
    select_task(s.app, 1 - other);
    build();
    EXPECT_EQ(ui::context_element(ctx(), column_id())->opacity, 1.0f) << "no fade with motion off";
}

TEST_F(Preview, TheKeyboardGoesToTheReaderAndLeftBringsItBack) {
    const int64_t other = s.app.store.selected_task == 0 ? 1 : 0;
    select_task(s.app, other);
    build();
    // No click or Tab is sent before this: the selection alone moves the focus, in the build that
    // shows the new task.
    EXPECT_EQ(ctx()->focused_id, in_column("preview")->id) << "a selected task gives the reader the keyboard";
    key(ui::Key::Left);
    ui::Element* focused = ui::context_element(ctx(), ctx()->focused_id);
    ASSERT_NE(focused, nullptr);
    // The row is recognised by the name of its element type, so the test need not know the list's
    // nesting or which row got the focus.
    EXPECT_EQ(focused->struct_name, "Task_Row");
}

// The task search opened a task whose match lies far below the fold: the body jumps so that
// the match sits a quarter of the viewport down, once; a match near the top moves nothing.
TEST_F(Preview, ASearchRevealsTheFirstMatchOnce) {
    // The 120 paragraphs ahead push the match below the fold. The 40 behind it matter too: without
    // enough text below, the scroll would stop at the end of the body before the match could rise
    // to a quarter of the viewport.
    std::string body;
    for (int i = 0; i < 120; i++) body += "Paragraph " + std::to_string(i) + " of plain words.\n\n";
    body += "Here the zephyr stands.\n\nAnd a zephyr again.\n\n";
    for (int i = 0; i < 40; i++) body += "More words below.\n\n";
    s.tree.file("projects/shop/docs/tasks/0003-long.md", task_text(3, "Long", "ready", {}, body));
    s.discover();
    build();
    // Goes the way of a real search: run the query, then choose the result. It insists on a single
    // result, so results[0] can only be the task that the test means.
    const auto open_from_search = [&](std::string_view query) {
        std::vector<Search_Result> results;
        search_run(s.app.store.snapshot, query, false, s.app.store.selected_project, &results);
        ASSERT_EQ(results.size(), 1u);
        search_choose(s.app, results[0], query, ui::rect_width(window));
        // Builds through all the frames in which a reveal may still act and two more, so that the
        // checks after it see a settled scroll position and a reveal_frames of 0.
        for (int i = 0; i < search_reveal_frames + 2; i++) build();
    };
    ui::Element* preview = in_column("preview");
    // The session goes with the id of "preview", which does not change with the task. The same
    // pointer therefore serves both searches, while the labels are looked up anew after each.
    const ui::Scroll_Session* session = ui::context_scroll_session(ctx(), preview->id);

    open_from_search("zephyr");
    EXPECT_EQ(s.app.store.search.reveal_frames, 0);
    const ui::Element* label = find_match_label(in_column("preview"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(static_cast<const ui::Rich_Label*>(label)->rich.text, "Here the zephyr stands.") << "the first of two";
    const ui::Rect viewport = session->viewport;
    EXPECT_GT(session->scroll_y, 0);
    // The expected top is the viewport's top plus a quarter of its height: a viewport from 40 to
    // 740 would put the label at 40 + 175 = 215, give or take 2 for rounding.
    EXPECT_NEAR(double(label->bounds.t), double(viewport.t + ui::rect_height(viewport) / 4), 2.0);
    // Stands for the user scrolling away. If the reveal were tied to the marks rather than to its
    // count of frames, the body would jump back in one of the next three builds.
    ui::scroll_view_scroll_to(ctx(), preview->id, ui::Scroll_Axis::Vertical, 0);
    for (int i = 0; i < 3; i++) build();
    EXPECT_EQ(session->scroll_y, 0) << "scrolled back by hand, the body stays";

    open_from_search("design");
    ASSERT_NE(find_match_label(in_column("preview")), nullptr) << "the link text in the first paragraph";
    EXPECT_EQ(s.app.store.search.reveal_frames, 0);
    // The position was 0 before this search as well, so an unchanged 0 shows that the reveal left
    // the scroll alone.
    EXPECT_EQ(session->scroll_y, 0) << "a match in the upper two thirds moves nothing";

    // The marks end when their task leaves the preview.
    const int64_t shown = s.app.store.selected_task;
    // Leaves the task and comes back, since the missing marks mean something only on the same text
    // that carried them before.
    select_task(s.app, shown == 0 ? 1 : 0);
    build();
    select_task(s.app, shown);
    build();
    EXPECT_TRUE(s.app.store.search.highlight_path.empty());
    EXPECT_EQ(find_match_label(in_column("preview")), nullptr);
}

// Searches depth first, the element itself included, and returns the first hit. Null in gives null
// out, so calls can be nested: first the dialog, then a key inside it. Start from the nearest
// container, because a key such as "title" may occur in other subtrees too.
ui::Element* find_key(ui::Element* e, std::string_view key) {
    if (!e) return nullptr;
    if (e->key == key) return e;
    for (ui::Element* c = e->children.head; c; c = c->node.next)
        if (ui::Element* found = find_key(c, key)) return found;
    return nullptr;
}

// The board's task dialog shows the task through the reader - title row, properties,
// connections, body - and a connection row switches the dialog to its task.
TEST_F(Preview, TheBoardDialogReadsTheTaskAndFollowsAConnection) {
    s.app.views.view_mode = View_Mode::Board;
    // Held by reference through the whole test, which works because nothing here reloads the
    // snapshot.
    const Project& project = s.app.store.snapshot.projects[size_t(s.app.store.selected_project)];
    // Finds a task by title, so the test does not depend on the order of the tasks. A missing
    // title records a failure and still returns a task, as the lambda must return a valid
    // reference.
    const auto task_named = [&](std::string_view title) -> const Task& {
        for (const Task& t : project.tasks)
            if (t.fields.title == title) return t;
        ADD_FAILURE() << "no task " << title;
        return project.tasks[0];
    };
    board_open(s.app, task_named("Login"));
    for (int i = 0; i < 3; i++) build();
    ui::Element* content = find_key(find_key(ctx()->root, "task-dialog"), "content");
    ASSERT_NE(content, nullptr);
    // The casts here are unchecked: the key alone decides which element type is expected, so a key
    // given to another type would make the fields read below meaningless.
    const auto* title = static_cast<const Title_Row*>(find_key(content, "title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->number, "1");
    EXPECT_EQ(title->title, "Login");
    const auto* status = static_cast<const Markdown_Property*>(find_key(content, "property-0"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->label, "Status");
    ASSERT_NE(find_key(content, "markdown"), nullptr);
    // The dialog fills a reader of its own in the board's state, apart from the one the preview
    // pane uses, so the check has to look at that one.
    EXPECT_EQ(s.app.views.board.reader.path, task_named("Login").path) << "the board's own reader";

    // Stays null when no row leads to Signup; click() then reports it instead of pressing
    // anywhere.
    const ui::Element* signup = nullptr;
    for (ui::Element* e = find_key(content, "connections")->children.head; e; e = e->node.next)
        if (static_cast<const Connection_Entry*>(e)->title == "Signup") signup = e;
    click(signup);
    EXPECT_EQ(s.app.views.board.open_path, task_named("Signup").path);
    build();
    // The dialog is searched again from the root, for the content found earlier belongs to the
    // build that showed Login.
    EXPECT_EQ(static_cast<const Title_Row*>(find_key(find_key(ctx()->root, "task-dialog"), "title"))->title, "Signup");
    EXPECT_EQ(s.app.views.board.reader.path, task_named("Signup").path);
}

TEST_F(Preview, ARightPressInTheReaderAsksForTheTasksItemMenu) {
    build();
    const ui::Element* body = find_key(in_column("preview"), "markdown");
    ASSERT_NE(body, nullptr);
    // Press and release both need the right button. They go in together with a move to the same
    // point, so one build sees the whole click.
    ui::Input_Event press = pointer(K::Pointer_Down, body->bounds), release = pointer(K::Pointer_Up, body->bounds);
    press.button = release.button = ui::Mouse_Button::Right;
    build({pointer(K::Pointer_Move, body->bounds), press, release});
    const Item_Menu& menu = s.app.shell.item_menu;
    EXPECT_TRUE(menu.open);
    EXPECT_EQ(menu.kind, Item_Menu_Kind::Task);
    // The press lands on the body text, which has no row of its own, so the menu has to take its
    // task from the selection.
    EXPECT_EQ(menu.index, s.app.store.selected_task);
    EXPECT_TRUE(menu.single);
    EXPECT_EQ(menu.at.y, (body->bounds.t + body->bounds.b) / 2);
}

// Pictures to look at: the task, and the reference tab, light and dark, at scales 1 and 2; the
// search's marks; the board's task dialog.
TEST_F(Preview, Pictures) {
    // Only the writing of the files is checked; nothing compares their pixels, so a change in
    // looks does not fail here.
    select_task(s.app, 0);
    ASSERT_TRUE(write_snapshot(s.app, *snapshot_option_find("--snapshot"), 1, {}, VARNEL_TEST_OUTPUT "/preview-task.bmp"));
    reference_open(s.app, s.tree.path("projects/shop/docs/design.md"), project_path());
    const struct {
        const char* option;
        float scale;
        const char* file;
    } pictures[] = {
        {"--snapshot", 1, VARNEL_TEST_OUTPUT "/preview-reference.bmp"},
        {"--snapshot-dark", 1, VARNEL_TEST_OUTPUT "/preview-reference-dark.bmp"},
        {"--snapshot", 2, VARNEL_TEST_OUTPUT "/preview-reference-2x.bmp"},
    };
    for (const auto& p : pictures) EXPECT_TRUE(write_snapshot(s.app, *snapshot_option_find(p.option), p.scale, {}, p.file));

    // The search's marks in the body, and the board's task dialog.
    reference_close(s.app);
    // Path and query are set by hand, which gives the marks without running a search. The word
    // occurs in Login's step "Check the form".
    s.app.store.search.highlight_path = s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].tasks[0].path;
    s.app.store.search.highlight_query = "form";
    EXPECT_TRUE(write_snapshot(s.app, *snapshot_option_find("--snapshot"), 1, {}, VARNEL_TEST_OUTPUT "/preview-search.bmp"));
    s.app.views.view_mode = View_Mode::Board;
    board_open(s.app, s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].tasks[0]);
    EXPECT_TRUE(write_snapshot(s.app, *snapshot_option_find("--snapshot-board"), 1, {}, VARNEL_TEST_OUTPUT "/board-dialog.bmp"));
}

}  // namespace

// A document that every task of a project names gives the selected task a "Shared files" row
// for each other open task. The reader makes only the rows its scroll view shows, and one that
// holds the focus wherever it lies; each made row lies where, and says what, it does in a
// window tall enough to show every row, and the block is as high.
struct Shared_Rows : ::testing::Test {
    static constexpr int tasks = 300;
    Shell s{false};

    void SetUp() override {
        const std::string t = "projects/big/docs/tasks/";
        // Every task names the same document, which is what relates them all. The first also links
        // to task 2, so its block has rows of its own ahead of the shared ones.
        const std::string body = "Read [the design](../design.md).\n";
        for (int id = 1; id <= tasks; id++)
            s.tree.file(base::format("%s%04d-task.md", t.c_str(), id),
                        task_text(id, base::format("Task %d", id), id % 7 == 3 ? "done" : "ready", {},
                                  id == 1 ? body + "Blocks on [task 2](0002-task.md).\n" : body));
        // Two files of one id and title: one label, whose second row is left out.
        s.tree.file(t + "9001-twin.md", task_text(9001, "Twin", "ready", {}, body));
        // Another path with the same id and title, so the two tasks differ only by file.
        s.tree.file(t + "9001-twin-copy.md", task_text(9001, "Twin", "ready", {}, body));
        s.tree.file("projects/big/docs/design.md", "# Design\n");
        s.app.store.discovery_roots[0] = {s.tree.path("projects"), false};
        s.app.settings.preferences_path = s.tree.path("settings.json");
        s.discover();
        s.app.views.view_mode = View_Mode::List;
        select_task(s.app, 0);
    }

    ui::Context* ctx() { return &s.runner->ui; }
    // The width stays at 1280 whatever the height, so that the column widths and row positions of
    // a tall and a low window can be compared.
    void frames(int32_t height) {
        for (int i = 0; i < 2; i++) s.frame(1280, height);
    }
    ui::Element* preview() {
        const uint64_t split = ui::id_derive(ui::id_derive(0, "shell"), "tasks-split");
        const uint64_t column = ui::id_derive(ui::id_derive(split, "preview-pane"), "preview-column");
        return ui::context_element(ctx(), ui::id_derive(column, "preview"));
    }
    // Asked anew after each frame rather than kept. A missing preview passes through the search as
    // null.
    const Connection_Block* block() { return static_cast<const Connection_Block*>(find_key(preview(), "connections")); }

    // Owns copies of the strings, because the rows of the tall window are compared with those of
    // later builds.
    struct Row {
        std::string key, title, note, number;
        int64_t y = 0;
        bool first = false;
    };
    // Walks the elements the block really has, not the items it knows of, so the result holds just
    // the rows that were made.
    std::vector<Row> rows() {
        std::vector<Row> out;
        for (const ui::Element* e = block()->children.head; e; e = e->node.next) {
            const auto* entry = static_cast<const Connection_Entry*>(e);
            out.push_back({std::string(e->key), std::string(entry->title), std::string(entry->note),
                           std::string(entry->number), entry->y, entry->first});
        }
        return out;
    }
};

TEST_F(Shared_Rows, OnlyTheRowsInViewAreMadeWhereEveryRowWouldLie) {
    // About thirty rows to 760 means some 25 for each, so the roughly 260 rows of this block need
    // about 6500 and 9000 shows them all. The size check below fails if that stops being true.
    frames(9000);
    ASSERT_NE(block(), nullptr);
    const int64_t height = block()->height;
    const int64_t label_width = block()->label_width, number_width = block()->number_width;
    std::vector<Row> every = rows();
    const Task_Ref self{s.app.store.selected_project, s.app.store.selected_task};
    const Task_Links* links = connections_links(s.app.store.connections, s.app.store.snapshot, self.project, self.task);
    ASSERT_NE(links, nullptr);
    // Collected straight from the store's links, without any view, to give the tall window
    // something independent to be measured against.
    const std::vector<Connection_Item> fresh = connection_items(s.app, self, *links);
    ASSERT_EQ(every.size(), fresh.size()) << "the tall window shows every row";
    // The ids 3, 10 and so on to 297 are done, 43 of 300, which leaves 256 open tasks beside the
    // first. The bound of 150 just makes sure that the block is far longer than a normal window.
    ASSERT_GT(every.size(), size_t(tasks / 2));
    EXPECT_EQ(fresh.front().group, "Links") << "the task's own rows come first";
    size_t twins = 0;
    for (const Connection_Item& item : fresh) twins += item.title == "Twin";
    EXPECT_EQ(twins, 1u) << "a repeated label shows once";
    // Stops at the first difference, since one row too many or too few would shift every row after
    // it and repeat the same failure.
    for (size_t i = 0; i < fresh.size(); i++) {
        ASSERT_EQ(every[i].title, fresh[i].title) << i;
        ASSERT_EQ(every[i].note, fresh[i].note) << i;
    }
    // Compares rows by key, not by position, as a scrolled view starts somewhere in the middle. A
    // row's key must therefore not depend on which rows are made.
    std::map<std::string, Row> by_key;
    for (const Row& row : every) by_key[row.key] = row;

    // Holds only EXPECT checks: gtest's ASSERT macros return without a value and cannot stand in a
    // lambda that returns the rows.
    const auto check = [&](const char* where, size_t at_most) {
        SCOPED_TRACE(where);
        // Height and column widths must come from all the items, not from the rows made. Otherwise
        // the scroll range would change and the columns would shift while scrolling.
        EXPECT_EQ(block()->height, height);
        EXPECT_EQ(block()->label_width, label_width);
        EXPECT_EQ(block()->number_width, number_width);
        const std::vector<Row> made = rows();
        EXPECT_GT(made.size(), 0u);
        EXPECT_LE(made.size(), at_most) << "only the rows in view";
        for (const Row& row : made) {
            const auto found = by_key.find(row.key);
            if (found == by_key.end()) {
                ADD_FAILURE() << "no row " << row.key << " in the tall window";
                // Goes on to the next row, for there is no entry to compare this one with.
                continue;
            }
            EXPECT_EQ(row.y, found->second.y) << row.key;
            EXPECT_EQ(row.title, found->second.title) << row.key;
            EXPECT_EQ(row.note, found->second.note) << row.key;
            EXPECT_EQ(row.number, found->second.number) << row.key;
            EXPECT_EQ(row.first, found->second.first) << row.key;
        }
        return made;
    };
    // A window of 760 shows about thirty rows; with the margin above and below, no more than 40.
    frames(760);
    std::vector<Row> made = check("at the top", 40);
    EXPECT_EQ(made.front().key, every.front().key);

    // Serves as a scroll offset far from both ends; it does not matter which row exactly comes to
    // the top.
    const int64_t middle = every[every.size() / 2].y;
    ASSERT_TRUE(ui::scroll_view_scroll_to(ctx(), preview()->id, ui::Scroll_Axis::Vertical, double(middle)));
    frames(760);
    made = check("in the middle", 40);
    // Copied out of the rows made around the middle, so it lies well outside the view once that is
    // back at the top.
    const Row shown = made[made.size() / 2];
    EXPECT_NE(made.front().key, every.front().key) << "the rows above the view are not made";

    // A row that holds the focus is made after the view leaves it, in its place.
    ctx()->focused_id = ui::id_derive(block()->id, shown.key);
    ASSERT_TRUE(ui::scroll_view_scroll_to(ctx(), preview()->id, ui::Scroll_Axis::Vertical, 0));
    frames(760);
    // One more than before: up to 40 for the view and its margin, and the focused row. It comes
    // last because the children keep the order of the rows.
    made = check("back at the top", 41);
    EXPECT_EQ(made.front().key, every.front().key);
    EXPECT_EQ(made.back().key, shown.key) << "the focused row, made below the rows in view";
}

namespace {

using namespace varnel;
using shell_test::Shell;
using store_tree::task_text;

// The start makes ahead, where it installs its snapshot, what the first build reads of the
// project it selects: the List model in the views that read it, and in the List the restored
// task's body parsed as the preview lends it and its relation rows. The first builds then
// gather, parse and collect none of them again, and what was made is what they would make.
TEST(Preview_Start, TheFirstBuildFindsWhatTheStartMadeAhead) {
    // The flags tell what must exist before the first build: model for the List model, reader for
    // the parsed body and the relation rows.
    struct Case {
        const char* name;
        View_Mode view;
        bool model, reader;
    };
    const Case cases[] = {
        {"list", View_Mode::List, true, true},
        {"board", View_Mode::Board, true, false},
        {"home", View_Mode::Home, false, false},
    };
    // The restored task's body is long enough to be lent (reader.h's lend_least).
    std::string long_body;
    while (long_body.size() < lend_least + 1024) long_body += "Some words of a long body, one line after another.\n";
    for (const Case& c : cases) {
        // A new shell for each case, so that nothing made ahead for one view is still there when
        // the next is checked.
        Shell s{false};
        const std::string t = "projects/shop/docs/tasks/";
        for (int i = 1; i <= 6; i++)
            s.tree.file(t + base::format("%04d-t.md", i),
                        task_text(i, base::format("Task %d", i), "ready", i == 3 ? ", \"blocked_by\": [1]" : "",
                                  base::format("# Task %d\n\nRead `docs/api.md` and [task 1](0001-t.md).\n\n", i) +
                                      (i == 3 ? long_body : std::string())));
        s.tree.file("projects/shop/docs/api.md", "# API\n");
        s.app.store.discovery_roots[0] = {s.tree.path("projects"), false};
        // View, restored project and remembered task are set before discover(), because the start
        // decides there what to make ahead. Set later, they could not affect it.
        s.app.views.view_mode = c.view;
        s.app.settings.restored_project = "shop";
        remember_project_task(s.app, "shop", task_label(3, "Task 3"));
        s.discover();
        ASSERT_EQ(s.app.store.selected_project, 0) << c.name;
        const Project& project = s.app.store.snapshot.projects[0];
        const Task* task = selected_task_of(s.app.store);
        ASSERT_NE(task, nullptr) << c.name;
        EXPECT_EQ(task->fields.id, 3) << c.name;
        // No build has run yet in this case, so whatever is found here was made by the start. The
        // views that do not read it must find nothing, or the start would do needless work.
        EXPECT_EQ(list_model_find(s.app) != nullptr, c.model) << c.name;
        // Parsed for this task as the preview gives it its body: asked again, nothing to do.
        Reader& reader = s.app.views.reader;
        EXPECT_EQ(reader.parsed && reader.path == task->path, c.reader) << c.name;
        const std::string_view body = std::string_view(task->text).substr(size_t(task->body));
        ASSERT_GE(body.size(), lend_least) << c.name;
        if (c.reader) {
            // False means that nothing had to be parsed. The arguments must equal those the
            // preview passes, or the call would parse again and prove nothing about the first
            // build.
            EXPECT_FALSE(markdown_document(&reader, task->path, body, project.path, task->text_number, true)) << c.name;
        }
        // A reference, so that the count read after the builds is the live one.
        const Connection_Cache& cache = s.app.views.connection_rows;
        EXPECT_EQ(cache.collected, c.reader ? 1u : 0u) << c.name;
        for (int i = 0; i < 3; i++) app_build(&s.runner->ui, s.app, {0, 1280, 0, 760}, {});
        if (!c.reader) continue;
        // Still one after three builds: the rows came from the start and were not collected a
        // second time.
        EXPECT_EQ(cache.collected, 1u) << c.name;
        ASSERT_EQ(cache.kept.size(), 1u) << c.name;
        // Works on a copy, so that asking for its items leaves the cache's own entry as the builds
        // left it.
        Connection_Rows rows = cache.kept[0];
        EXPECT_EQ(rows.path, task->path) << c.name;
        const Task_Links* links = connections_links(s.app.store.connections, s.app.store.snapshot, rows.self.project, rows.self.task);
        ASSERT_NE(links, nullptr) << c.name;
        // The kept rows are set against a fresh collection, since a cache that is merely reused
        // could still hold the wrong rows. Group, label and note are compared row by row, so the
        // order counts too.
        const std::vector<Connection_Item> made = connection_rows_items(s.app, rows);
        const std::vector<Connection_Item> fresh = connection_items(s.app, rows.self, *links);
        ASSERT_EQ(made.size(), fresh.size()) << c.name;
        EXPECT_GE(made.size(), 6u) << c.name;  // blocked by 1, links to 1, the document, four sharing the file
        for (size_t i = 0; i < made.size(); i++) {
            EXPECT_EQ(made[i].group, fresh[i].group) << c.name << " row " << i;
            EXPECT_EQ(made[i].label, fresh[i].label) << c.name << " row " << i;
            EXPECT_EQ(made[i].note, fresh[i].note) << c.name << " row " << i;
        }
    }
}

}  // namespace
