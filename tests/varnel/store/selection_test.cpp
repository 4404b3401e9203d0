// tests/varnel/store/selection_test.cpp: the multi-selection's clicks, ranges and select all, what
// an action covers, pick for me with a fixed random source, and every hand-off text with its
// status line.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/varnel/store/store_app.h"
#include "tests/varnel/store/store_tree.h"
#include "ui/context.h"
#include "varnel/app_state.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/store/handoff.h"
#include "varnel/views/multi_selection.h"
#include "varnel/views/pick_view.h"
#include "varnel/store/selection.h"
#include "varnel/views/store_requests.h"

namespace {

using store_tree::task;
using Ids = std::vector<int64_t>;

const ui::Modifiers shift{ui::Modifier::Shift};
const ui::Modifiers control{ui::Modifier::Control};

// Six ready tasks listed in id order, and a done one.
void six(store_tree::Tree& tree) {
    for (int i = 1; i <= 6; i++)
        tree.file("p/docs/tasks/000" + std::to_string(i) + "-t.md",
                  task("\"id\": " + std::to_string(i) + R"(, "status": "ready", "area": ")" + (i == 5 ? "x" : "y") + "\""));
    tree.file("p/docs/tasks/0007-done.md", task(R"("id": 7, "status": "done", "finished": "2025-01-01")"));
}

struct Fixture {
    store_tree::Tree tree;
    varnel::App_State app;
    int64_t p = -1;
    Fixture() {
        six(tree);
        store_app::load(app, tree.root());
        app.views.view_mode = varnel::View_Mode::List;
        p = store_app::project_index(app, "p");
    }
    int64_t at(int64_t id) const { return store_app::task_index(app, p, id); }
    void click(int64_t id, ui::Modifiers modifiers) { varnel::selection_click(app, at(id), modifiers); }
    Ids selected() const { return store_app::ids(app, p, app.store.selection); }
    int64_t current() const { return store_app::ids(app, p, {app.store.selected_task})[0]; }
};

TEST(Selection, ControlClicks) {
    Fixture f;
    store_app::select(f.app, "p", 1);
    EXPECT_TRUE(varnel::selection_click(f.app, f.at(2), {}));  // a plain click is the caller's
    f.click(3, control);
    EXPECT_EQ(f.selected(), (Ids{1, 3}));
    EXPECT_EQ(f.current(), 3);
    f.click(3, control);  // leaves it, which leaves one: no multi-selection
    EXPECT_TRUE(f.app.store.selection.empty());
    EXPECT_EQ(f.current(), 1);
    f.click(1, control);  // the only task, selected: stays selected
    EXPECT_TRUE(f.app.store.selection.empty());
    EXPECT_EQ(f.current(), 1);
    f.click(4, control);
    f.click(6, control);
    f.click(6, control);  // the selected one leaves; the last remaining becomes selected
    EXPECT_EQ(f.selected(), (Ids{1, 4}));
    EXPECT_EQ(f.current(), 4);
}

TEST(Selection, ShiftRanges) {
    Fixture f;
    store_app::select(f.app, "p", 3);
    f.click(6, shift);
    EXPECT_EQ(f.selected(), (Ids{3, 4, 5, 6}));
    EXPECT_EQ(f.current(), 6);
    EXPECT_EQ(f.app.store.selection_anchor, f.at(3));
    f.click(2, shift);  // one row above the anchor replaces the range
    EXPECT_EQ(f.selected(), (Ids{3, 2}));
    EXPECT_EQ(f.current(), 2);
    f.click(5, ui::Modifiers{ui::Modifier::Shift, ui::Modifier::Control});  // adds to it
    EXPECT_EQ(f.selected(), (Ids{3, 2, 4, 5}));

    // A card of a collapsed board column is not in the view order: nothing happens.
    f.app.views.view_mode = varnel::View_Mode::Board;
    varnel::project_selection(f.app, "p")->collapsed = {"ready"};
    const Ids before = f.selected();
    varnel::selection_click(f.app, f.at(1), shift);
    EXPECT_EQ(f.selected(), before);
}

TEST(Selection, SelectAllAndWhatAnActionCovers) {
    Fixture f;
    store_app::select(f.app, "p", 2);
    varnel::selection_select_all(f.app);
    EXPECT_EQ(f.selected(), (Ids{1, 2, 3, 4, 5, 6}));  // open tasks only
    EXPECT_EQ(f.current(), 2);

    // Selected tasks the view hides come after the shown ones, in selection order.
    f.app.store.selection = {f.at(5), f.at(2), f.at(4), f.at(1)};
    varnel::project_selection(f.app, "p")->filter.area = "y";  // hides 5
    EXPECT_EQ(store_app::ids(f.app, f.p, varnel::selection_tasks(f.app)), (Ids{1, 2, 4, 5}));
    f.app.store.selection.clear();
    EXPECT_EQ(store_app::ids(f.app, f.p, varnel::selection_tasks(f.app)), Ids{2});

    // A list whose only open task is the selected one: no multi-selection.
    varnel::project_selection(f.app, "p")->filter.area = "x";
    store_app::select(f.app, "p", 5);
    varnel::selection_select_all(f.app);
    EXPECT_TRUE(f.app.store.selection.empty());
    EXPECT_EQ(f.current(), 5);
}

struct Clipboard {
    std::string text = "(untouched)";
    int calls = 0;
    static void set(void* user, std::string_view text) {
        auto* c = static_cast<Clipboard*>(user);
        c->text = text;
        c->calls++;
    }
};

// A random source that gives the listed values in turn.
varnel::Random_Source fixed(std::vector<uint64_t> values) {
    auto state = std::make_shared<std::pair<std::vector<uint64_t>, size_t>>(std::move(values), 0);
    return [state] { return state->first[state->second++ % state->first.size()]; };
}

TEST(Pick, RandomBelow) {
    EXPECT_EQ(varnel::random_below(fixed({0xFF}), 4), 3u);  // a power of two masks
    EXPECT_EQ(varnel::random_below(fixed({UINT64_MAX, 5}), 3), 2u);  // the top draw is rejected
    EXPECT_EQ(varnel::random_below(fixed({7}), 1), 0u);
}

TEST(Pick, ForMe) {
    store_tree::Tree tree;
    const std::string t = "p/docs/tasks/";
    tree.file(t + "0001-a.md", task(R"("id": 1, "status": "ready", "title": "Add a dark theme", "area": "a")"));
    tree.file(t + "0002-b.md", task(R"("id": 2, "status": "ready", "blocked_by": [1])"));
    tree.file(t + "0003-c.md", task(R"("id": 3, "status": "ready", "area": "b")"));
    tree.file(t + "20-goal.md", task(R"("id": 20, "status": "ready")"));
    tree.file(t + "20-goal/0021-g.md", task(R"("id": 21, "status": "ready")"));
    tree.file(t + "0004-broken.md", "---\nnot json\n---\n");
    varnel::App_State app;
    store_app::load(app, tree.root());
    const int64_t p = store_app::project_index(app, "p");
    ui::Context ctx;
    Clipboard clipboard;
    ctx.clipboard_set = Clipboard::set;
    ctx.clipboard_user_data = &clipboard;
    ctx.viewport = {0, 1280, 0, 760};

    // With no goal in view the goal's tasks count too, never the goal itself.
    EXPECT_EQ(store_app::ids(app, p, varnel::pick_startable(app)), (Ids{1, 3, 21}));
    // Narrowed to the goal: only its tasks; the one startable task is the selected one.
    store_app::select(app, "p", 21);
    EXPECT_EQ(store_app::ids(app, p, varnel::pick_startable(app)), Ids{21});
    EXPECT_FALSE(varnel::pick_available(app));
    EXPECT_FALSE(varnel::pick_for_me(ctx, app, fixed({0})));

    // A filter that hides every startable task does not stop the pick; the selected task is skipped.
    store_app::select(app, "p", 3);
    varnel::project_selection(app, "p")->filter.area = "none";
    app.views.view_mode = varnel::View_Mode::Home;
    app.store.selection = {0, 1};
    app.shell.status_message = "old";
    ASSERT_TRUE(varnel::pick_for_me(ctx, app, fixed({0})));
    EXPECT_EQ(store_app::ids(app, p, {app.store.selected_task}), Ids{1});
    EXPECT_EQ(clipboard.text, "0001 \u2014 Add a dark theme");
    EXPECT_EQ(app.shell.status_message, "");
    EXPECT_TRUE(app.store.selection.empty());
    EXPECT_TRUE(app.views.pick_rolled);
    EXPECT_EQ(app.views.view_mode, varnel::View_Mode::List);
    EXPECT_EQ(app.views.focus_pane, varnel::Focus_Pane::Tasks);
    ASSERT_TRUE(varnel::pick_for_me(ctx, app, fixed({1})));  // the second other candidate
    EXPECT_EQ(store_app::ids(app, p, {app.store.selected_task}), Ids{21});

    // In a narrow window the picked task opens in the board's task dialog.
    ctx.viewport = {0, 600, 0, 760};
    store_app::select(app, "p", 1);
    ASSERT_TRUE(varnel::pick_for_me(ctx, app, fixed({0})));
    EXPECT_FALSE(app.views.board.open_path.empty());

    varnel::App_State empty;
    EXPECT_FALSE(varnel::pick_for_me(ctx, empty, fixed({0})));
}

TEST(Handoff, Texts) {
    store_tree::Tree tree;
    tree.file("shop/docs/tasks/0007-a.md", task(R"("id": 7, "status": "ready", "title": "First")", "Body.\n\n\n"));
    tree.file("shop/docs/tasks/0008-b.md", task(R"("id": 8, "status": "ready", "title": "Second")", "Two.\r\n\r\n"));
    tree.file("shop/docs/tasks/0009-c.md", task(R"("id": 9, "status": "ready", "title": "Third")"));
    tree.file("shop/docs/tasks/20-goal.md", task(R"("id": 20, "status": "ready", "title": "Goal")"));
    tree.file("shop/docs/tasks/20-goal/0021-d.md", task(R"("id": 21, "status": "ready", "title": "Inside")"));
    varnel::App_State app;
    store_app::load(app, tree.root());
    const int64_t p = store_app::project_index(app, "shop");
    app.store.selected_project = p;
    const auto at = [&](int64_t id) { return store_app::task_index(app, p, id); };
    Clipboard clipboard;
    const varnel::Clipboard_Hook hook{Clipboard::set, &clipboard};
    const auto copy = [&](std::vector<int64_t> ids, varnel::Handoff_Kind kind) {
        std::vector<int64_t> tasks;
        for (int64_t id : ids) tasks.push_back(at(id));
        clipboard.text = "(untouched)";
        app.shell.status_message = "(unchanged)";
        varnel::handoff_copy(app, hook, tasks, kind);
        return clipboard.text;
    };
    using K = varnel::Handoff_Kind;
    const std::string a = "shop/docs/tasks/0007-a.md", b = "shop/docs/tasks/0008-b.md", c = "shop/docs/tasks/0009-c.md";

    EXPECT_EQ(copy({7}, K::Start_Command), "/varnel-start shop 0007");
    EXPECT_EQ(app.shell.status_message, "Copied /varnel-start shop 0007");
    EXPECT_EQ(copy({7, 8}, K::Start_Command), "/varnel-start shop 0007\n/varnel-start shop 0008");
    EXPECT_EQ(app.shell.status_message, "Copied 2 start commands");
    EXPECT_EQ(copy({7}, K::Task_List), "0007 \u2014 First");
    EXPECT_EQ(app.shell.status_message, "");
    EXPECT_EQ(copy({7, 9}, K::Task_List), "0007 \u2014 First\n0009 \u2014 Third");
    EXPECT_EQ(app.shell.status_message, "Copied 2 tasks");
    const std::string& whole = app.store.snapshot.projects[size_t(p)].tasks[size_t(at(7))].text;
    const std::string& eight = app.store.snapshot.projects[size_t(p)].tasks[size_t(at(8))].text;
    EXPECT_EQ(copy({7}, K::Full_Task), whole);
    EXPECT_EQ(app.shell.status_message, "");
    EXPECT_EQ(copy({7, 8}, K::Full_Task),
              "==> " + a + " <==\n" + whole.substr(0, whole.size() - 3) + "\n\n==> " + b + " <==\n" +
                  eight.substr(0, eight.size() - 4) + "\n");
    EXPECT_EQ(app.shell.status_message, "Copied 2 full tasks");
    EXPECT_EQ(copy({8}, K::Prompt), "Run /varnel-start for this task:\n\n- 0008 \u2014 Second (" + b + ")");
    EXPECT_EQ(app.shell.status_message, "Copied prompt for 8");
    EXPECT_EQ(copy({7, 8, 9}, K::Prompt),
              "Run /varnel-start for each of these 3 tasks:\n\n- 0007 \u2014 First (" + a + ")\n- 0008 \u2014 Second (" + b +
                  ")\n- 0009 \u2014 Third (" + c + ")");
    EXPECT_EQ(app.shell.status_message, "Copied prompt for 3 tasks");

    // Goals are not started: left out of prompts and start commands.
    EXPECT_TRUE(copy({20, 7, 21}, K::Prompt).starts_with("Run /varnel-start for each of these 2 tasks:\n"));
    EXPECT_EQ(copy({20}, K::Start_Command), "(untouched)");
    EXPECT_EQ(app.shell.status_message, "A goal isn't started: open it to start its tasks");
    EXPECT_EQ(copy({20}, K::Task_List), "0020 \u2014 Goal");

    EXPECT_EQ(copy({}, K::Task_List), "(untouched)");
    EXPECT_EQ(app.shell.status_message, "No task selected");
    app.shell.status_message = "(unchanged)";
    varnel::handoff_copy(app, {}, {at(7), at(8)}, K::Task_List);  // no clipboard hook
    EXPECT_EQ(app.shell.status_message, "(unchanged)");
}

TEST(Handoff, ProjectAtTheRoot) {
    store_tree::Tree tree;
    tree.file("docs/tasks/0012-x.md", task(R"("id": 12, "status": "ready")"));
    varnel::App_State app;
    store_app::load(app, tree.root(), true);
    ASSERT_EQ(app.store.snapshot.projects.size(), 1u);
    app.store.selected_project = 0;
    const auto records = varnel::handoff_tasks(app.store, {0, 5});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].project, "");
    EXPECT_EQ(records[0].path, "docs/tasks/0012-x.md");
    EXPECT_EQ(varnel::handoff_text(records, varnel::Handoff_Kind::Start_Command), "/varnel-start 0012");
    EXPECT_EQ(varnel::handoff_text({}, varnel::Handoff_Kind::Prompt), "");
}

// A path is written as it stands unless white space or a quote in it would split or end it
// on an agent's command line; then it goes in single quotes, a quote inside as '\''.
TEST(Handoff, PathsThatWouldSplitAreQuoted) {
    const struct {
        const char* name;
        std::string path, text;
    } cases[] = {
        {"plain", "shop", "shop"},
        {"letters beyond ASCII and a dash", "caf\u00e9\u2013\u00dcn\u00efcode/x", "caf\u00e9\u2013\u00dcn\u00efcode/x"},
        {"a blank", "Mobile App \u2013 \u00dcn\u00efcode", "'Mobile App \u2013 \u00dcn\u00efcode'"},
        {"a tab", "a\tb", "'a\tb'"},
        {"a no-break space", "a\u00a0b", "'a\u00a0b'"},
        {"an ideographic space", "\u30a2\u30d7\u30ea\u3000\u30a2", "'\u30a2\u30d7\u30ea\u3000\u30a2'"},
        {"a single quote", "Bob's", "'Bob'\\''s'"},
        {"a double quote", "say\"hi\"", "'say\"hi\"'"},
        {"a backslash alone", "a\\b", "a\\b"},
    };
    for (const auto& c : cases) EXPECT_EQ(varnel::handoff_path_text(c.path), c.text) << c.name;
}

// A project folder whose name holds blanks: the start command, the prompt's paths and the status
// line carry it quoted, as one word.
TEST(Handoff, AProjectFolderWithBlanks) {
    store_tree::Tree tree;
    const std::string folder = "Mobile App \u2013 \u00dcn\u00efcode";
    tree.file(folder + "/docs/tasks/0017-a.md", task(R"("id": 17, "status": "ready", "title": "First")"));
    tree.file("shop/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready", "title": "Other")"));
    varnel::App_State app;
    store_app::load(app, tree.root());
    const int64_t p = store_app::project_index(app, folder);
    ASSERT_GE(p, 0);
    app.store.selected_project = p;
    Clipboard clipboard;
    const varnel::Clipboard_Hook hook{Clipboard::set, &clipboard};
    const std::vector<int64_t> first{store_app::task_index(app, p, 17)};
    const std::string quoted = "'" + folder + "'";
    varnel::handoff_copy(app, hook, first, varnel::Handoff_Kind::Start_Command);
    EXPECT_EQ(clipboard.text, "/varnel-start " + quoted + " 0017");
    EXPECT_EQ(app.shell.status_message, "Copied /varnel-start " + quoted + " 0017");
    varnel::handoff_copy(app, hook, first, varnel::Handoff_Kind::Prompt);
    EXPECT_EQ(clipboard.text, "Run /varnel-start for this task:\n\n- 0017 \u2014 First ('" + folder + "/docs/tasks/0017-a.md')");
}

}  // namespace

namespace {

// The tool prints what the clipboard would get, the list's order, the ranked search and the
// connections, for looking at a tree by hand.
TEST(Store_Dump, ViewsOfATree) {
    store_tree::Tree tree;
    tree.file("p/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready", "title": "First", "hardness": "hard")"));
    tree.file("p/docs/tasks/0002-b.md", task(R"("id": 2, "status": "ready", "title": "Second", "hardness": "easy")",
                                             "After [first](0001-a.md).\n"));
    const std::string tool = VARNEL_BUILD_DIR "/tests/store_dump ", root = " --root " + tree.root();
    int status = -1;
    EXPECT_EQ(store_tree::run(tool + "--handoff start p 1 2" + root + " 2>/dev/null", &status),
              "/varnel-start p 0001\n/varnel-start p 0002");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(store_tree::run(tool + "--handoff list p 2" + root + " 2>/dev/null", &status), "0002 \u2014 Second");
    const std::string list = store_tree::run(tool + "--list p --sort hardness" + root, &status);
    EXPECT_LT(list.find("Second"), list.find("First"));
    const std::string search = store_tree::run(tool + "--search first --project p" + root, &status);
    EXPECT_NE(search.find("\"count\": \"2 tasks\""), std::string::npos);
    EXPECT_NE(search.find("\"note\": \"After first.\""), std::string::npos);
    const std::string links = store_tree::run(tool + "--connections " + tree.root(), &status);
    EXPECT_NE(links.find("\"backlinks\": [\n          \"0002 \u2014 Second\""), std::string::npos) << links;
    store_tree::run(tool + "--handoff nonsense p 1" + root + " 2>/dev/null", &status);
    EXPECT_EQ(status, 2);
}

}  // namespace
