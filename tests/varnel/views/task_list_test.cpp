// tests/varnel/views/task_list_test.cpp: the List view over a small project in real builds - its
// groups (statuses outside the project's list interleaving), the closed group and its fold, the
// keyboard steps, a click with its clipboard label, the split's layout, drag and keys, the filter
// row narrowing the list and saving it, the empty states - and the row texts: caption texts with
// a frozen clock, elapsed times, title lines and "waits on" - and the partial build of a long list
// (the rows it makes lie where the full list puts them; a selection far off is made and reached)
// with the row heights it stands in for the rows it leaves out, and the model it keeps between
// frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/utf8.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/scroll.h"
#include "ui/wrapped_label.h"
#include "varnel/shell/app_build.h"
#include "varnel/prefs/project_memory.h"
#include "varnel/prefs/text_fit.h"
#include "varnel/shell/program.h"
#include "varnel/shell/reload.h"
#include "varnel/shell/title_bar.h"
#include "varnel/store/archive.h"
#include "varnel/store/connections.h"
#include "varnel/store/dates.h"
#include "varnel/store/filter.h"
#include "varnel/store/reload.h"
#include "varnel/views/board.h"
#include "varnel/views/move_scene.h"
#include "varnel/views/pick_view.h"
#include "varnel/views/select.h"
#include "varnel/views/split.h"
#include "varnel/views/status_header.h"
#include "varnel/views/task_list.h"
#include "varnel/views/task_ids.h"
#include "varnel/views/task_list_model.h"
#include "varnel/views/row_measures.h"
#include "varnel/views/task_row.h"
#include "varnel/views/view.h"

namespace {

using namespace varnel;
using shell_test::Shell;
using K = ui::Input_Event_Kind;
using store_tree::task_text;


// The tasks of a snapshot matched to the same reads of the one before by their text numbers
// (0: no text): the unchanged ends alone, a move, a rewrite, a task come or gone, a number
// twice in the old middle (its first index), a number twice in the new one (both match).
TEST(Same_Reads, TasksMatchTheirTextsBefore) {
    using Numbers = std::vector<uint64_t>;
    const struct {
        const char* name;
        Numbers before, after;
        std::vector<int32_t> from;
    } cases[] = {
        {"the same", {1, 2, 3}, {1, 2, 3}, {0, 1, 2}},
        {"a move", {1, 2, 3, 4, 5}, {1, 4, 2, 3, 5}, {0, 3, 1, 2, 4}},
        {"a rewrite", {1, 2, 3, 4}, {1, 9, 3, 4}, {0, -1, 2, 3}},
        {"a rewrite moved", {1, 2, 3, 4, 5}, {1, 3, 4, 9, 5}, {0, 2, 3, -1, 4}},
        {"one come", {1, 2, 3}, {1, 7, 2, 3}, {0, -1, 1, 2}},
        {"one gone", {1, 2, 3, 4}, {1, 3, 4}, {0, 2, 3}},
        {"no text", {1, 0, 2, 3}, {1, 3, 0, 2}, {0, 3, -1, 2}},
        {"twice before", {1, 5, 2, 5, 3}, {1, 2, 5, 6, 3}, {0, 2, 1, -1, 4}},
        {"twice after", {1, 2, 5, 3}, {1, 5, 2, 5, 3}, {0, -1, 1, 2, 3}},
        {"twice after in the middle", {1, 5, 2, 3}, {1, 2, 5, 6, 5, 3}, {0, 2, 1, -1, 1, 3}},
        {"all new", {1, 2}, {3, 4, 5}, {-1, -1, -1}},
        {"from nothing", {}, {1, 2}, {-1, -1}},
    };
    for (const auto& c : cases) {
        std::vector<Task> tasks(c.after.size());
        for (size_t t = 0; t < tasks.size(); t++) tasks[t].text_number = c.after[t];
        EXPECT_EQ(same_reads(c.before, tasks), c.from) << c.name;
    }
}

// The carry in place gives what a fresh array of the old entries at `from` gives: entries that
// stay, move, come, go, are read twice (copied, not moved away from the other reader) or are
// read from past the old end; of the heights the rows' own only.
TEST(Same_Reads, MeasuresAndHeightsCarryInPlaceAsAFreshArrayWould) {
    using From = std::vector<int32_t>;
    const struct {
        const char* name;
        size_t before;
        From from;
    } cases[] = {
        {"the same", 4, {0, 1, 2, 3}},
        {"a move down", 5, {0, 2, 3, 4, 1}},
        {"a move up", 5, {0, 4, 1, 2, 3}},
        {"a rewrite", 4, {0, -1, 2, 3}},
        {"one come", 3, {0, -1, 1, 2}},
        {"one gone", 4, {0, 2, 3}},
        {"read twice, one in place", 4, {0, 1, 2, 1, 3}},
        {"read twice, both moved", 4, {0, 2, 3, 2, 1}},
        {"past the old end", 2, {0, 1, 5}},
        {"from nothing", 0, {-1, -1}},
    };
    for (const auto& c : cases) {
        Row_Measures measures;
        std::vector<List_Heights::Entry> heights;
        for (size_t t = 0; t < c.before; t++) {
            Row_Measures::Entry e;
            e.title = base::format("a title long enough to live on the heap, number %zu", t);
            e.width = int64_t(t);
            measures.entries.push_back(e);
            heights.push_back({.height = int64_t(100 + t), .unblocks = int64_t(t), .own = t % 3 != 2});
        }
        std::vector<std::string> titles(c.from.size());
        std::vector<int64_t> widths(c.from.size(), -1), heights_want(c.from.size(), -1);
        for (size_t t = 0; t < c.from.size(); t++) {
            const int32_t s = c.from[t];
            if (s < 0 || size_t(s) >= c.before) continue;
            titles[t] = measures.entries[size_t(s)].title;
            widths[t] = measures.entries[size_t(s)].width;
            if (heights[size_t(s)].own) heights_want[t] = heights[size_t(s)].height;
        }
        list_measures_carry(measures, c.from);
        list_heights_carry(heights, c.from);
        ASSERT_EQ(measures.entries.size(), c.from.size()) << c.name;
        ASSERT_EQ(heights.size(), c.from.size()) << c.name;
        for (size_t t = 0; t < c.from.size(); t++) {
            EXPECT_EQ(measures.entries[t].title, titles[t]) << c.name << " " << t;
            EXPECT_EQ(measures.entries[t].width, widths[t]) << c.name << " " << t;
            EXPECT_EQ(heights[t].height, heights_want[t]) << c.name << " " << t;
        }
    }
}

// The fixture project "game": open tasks over the statuses, two unknown statuses that
// interleave by order, a goal with two tasks, and closed tasks with and without `finished`.
struct List : ::testing::Test {
    Shell s{false};
    std::string copied;
    ui::Rect window{0, 1280, 0, 760};

    void SetUp() override {
        const std::string t = "projects/game/docs/tasks/";
        s.tree.file(t + "0003-ready-one.md", task_text(3, "Ready one", "ready", ", \"area\": \"ui\""));
        s.tree.file(t + "0004-ready-two.md", task_text(4, "Ready two", "ready", ", \"area\": \"core\", \"blocked_by\": [3]"));
        s.tree.file(t + "0005-proposed.md", task_text(5, "Proposed one", "proposed"));
        s.tree.file(t + "0006-odd-a.md", task_text(6, "Odd A", "parked", ", \"order\": 1"));
        s.tree.file(t + "0007-odd-b.md", task_text(7, "Odd B", "waiting", ", \"order\": 2"));
        s.tree.file(t + "0008-odd-c.md", task_text(8, "Odd C", "parked", ", \"order\": 3"));
        s.tree.file(t + "0009-done-old.md", task_text(9, "Done old", "done", ", \"finished\": \"2025-01-02\""));
        s.tree.file(t + "0010-done-new.md", task_text(10, "Done new", "done", ", \"finished\": \"2025-03-02\""));
        s.tree.file(t + "0011-done-same.md", task_text(11, "Done same", "done", ", \"finished\": \"2025-03-02\""));
        s.tree.file(t + "0012-canceled.md", task_text(12, "Canceled", "canceled"));
        s.app.store.discovery_roots[0] = {s.tree.path("projects"), false};
        s.app.settings.preferences_path = s.tree.path("settings.json");
        s.discover();
        s.app.views.view_mode = View_Mode::List;
        s.runner->ui.clipboard_user_data = &copied;
        s.runner->ui.clipboard_set = [](void* user, std::string_view text) { *static_cast<std::string*>(user) = text; };
        build();
    }

    ui::Context* ctx() { return &s.runner->ui; }
    void build(std::vector<ui::Input_Event> input = {}) { app_build(ctx(), s.app, window, input); }
    const Project& project() { return s.app.store.snapshot.projects[size_t(s.app.store.selected_project)]; }
    uint64_t split_id() { return ui::id_derive(ui::id_derive(0, "shell"), "tasks-split"); }
    uint64_t under_list(std::string_view key) {
        const uint64_t list = ui::id_derive(ui::id_derive(ui::id_derive(split_id(), "tasks-pane"), "tasks"), "list");
        return ui::id_derive(list, key);
    }
    ui::Element* element(uint64_t id) { return ui::context_element(ctx(), id); }
    ui::Element* row(std::string_view name) {
        return element(under_list("task-" + s.tree.path("projects/game/docs/tasks/" + std::string(name))));
    }
    // The keys of the list's children, in order.
    ui::Element* closed_row(std::string_view name) {
        return element(ui::id_derive(under_list("closed"),
                                     "task-" + s.tree.path("projects/game/docs/tasks/" + std::string(name))));
    }
    std::vector<std::string> list_keys() {
        std::vector<std::string> keys;
        ui::Element* list = element(ui::id_derive(ui::id_derive(ui::id_derive(split_id(), "tasks-pane"), "tasks"), "list"));
        for (ui::Element* c = list ? list->children.head : nullptr; c; c = c->node.next) {
            std::string key(c->key);
            if (key.rfind("task-", 0) == 0) key = "task " + key.substr(key.rfind('/') + 1, 4);
            keys.push_back(key);
        }
        return keys;
    }
    ui::Input_Event key(ui::Key k) {
        ui::Input_Event e;
        e.kind = K::Key_Down;
        e.key = k;
        return e;
    }
    ui::Input_Event pointer(K kind, ui::Rect at, int64_t dx = 0) {
        ui::Input_Event e;
        e.kind = kind;
        e.position = {(at.l + at.r) / 2 + dx, (at.t + at.b) / 2};
        return e;
    }
    void click(ui::Rect at) {
        build({pointer(K::Pointer_Move, at), pointer(K::Pointer_Down, at), pointer(K::Pointer_Up, at)});
        build();
    }
    std::string selected_name() {
        const int64_t t = s.app.store.selected_task;
        return t < 0 ? std::string() : std::string(varnel::task_name(project().tasks[size_t(t)]));
    }
};

TEST_F(List, GroupsKeepRunsAndInterleavedStatusesGetUniqueHeaders) {
    // "parked", "waiting", "parked" interleave by order: three headers, none sharing a key.
    EXPECT_EQ(list_keys(), (std::vector<std::string>{"status-proposed", "task 0005", "status-ready", "task 0003",
                                                     "task 0004", "status-parked", "task 0006", "status-waiting",
                                                     "task 0007", "status-parked#2", "task 0008", "closed-header",
                                                     "closed", "archive-line"}));
    auto* first = static_cast<Status_Header*>(element(under_list("status-proposed")));
    auto* later = static_cast<Status_Header*>(element(under_list("status-ready")));
    EXPECT_EQ(first->top, 2);
    EXPECT_EQ(later->top, 12);
    EXPECT_EQ(later->label, "Ready");
    EXPECT_EQ(later->count, "2");
    // Closed rows: newest first, the same day higher id first, undated last.
    const std::vector<int64_t> rows = recent_closed(project(), task_view(s.app, s.app.store.selected_project));
    std::vector<std::string> names;
    for (int64_t t : rows) names.push_back(std::string(varnel::task_name(project().tasks[size_t(t)]).substr(0, 4)));
    EXPECT_EQ(names, (std::vector<std::string>{"0011", "0010", "0009", "0012"}));
}

TEST_F(List, KeysStepThroughTheRowsAndAClickSelectsAndCopiesTheLabel) {
    s.app.store.selected_task = -1;
    build();
    ui::Element* any = row("0005-proposed.md");
    ASSERT_NE(any, nullptr);
    ctx()->focused_id = any->id;
    build({key(ui::Key::Up)});
    build();
    EXPECT_EQ(selected_name(), "0005-proposed.md") << "Up without a selection selects the first row";
    build({key(ui::Key::Down)});
    build();
    EXPECT_EQ(selected_name(), "0003-ready-one.md");
    EXPECT_EQ(ctx()->focused_id, row("0003-ready-one.md")->id) << "the focus follows the selection";
    build({key(ui::Key::End)});
    build();
    EXPECT_EQ(selected_name(), "0012-canceled.md") << "End reaches the closed rows";
    build({key(ui::Key::Home)});
    build();
    EXPECT_EQ(selected_name(), "0005-proposed.md");

    ui::Element* target = row("0007-odd-b.md");
    click(target->bounds);
    EXPECT_EQ(selected_name(), "0007-odd-b.md");
    EXPECT_EQ(copied, project().tasks[size_t(s.app.store.selected_task)].label);
    EXPECT_NE(s.tree.read("settings.json").find("0007"), std::string::npos) << "the selection is saved";
}

TEST_F(List, FoldingRecentlyClosedMovesAClosedSelectionToTheLastOpenRow) {
    window = {0, 1280, 0, 1600};  // every row in view
    build();
    click(closed_row("0010-done-new.md")->bounds);
    ASSERT_EQ(selected_name(), "0010-done-new.md");
    click(element(under_list("closed-header"))->bounds);
    EXPECT_EQ(selected_name(), "0008-odd-c.md");
    EXPECT_EQ(closed_row("0010-done-new.md"), nullptr);
    EXPECT_EQ(static_cast<Status_Header*>(element(under_list("closed-header")))->fold, Header_Fold::Folded);
    EXPECT_NE(s.tree.read("settings.json").find("\"closed_folded\": true"), std::string::npos);
    click(element(under_list("closed-header"))->bounds);
    EXPECT_NE(closed_row("0010-done-new.md"), nullptr);
    EXPECT_EQ(selected_name(), "0008-odd-c.md") << "unfolding keeps the selection";
}

TEST_F(List, TheSplitClampsDragsAndKeysAndSavesTheWidth) {
    struct Case {
        int64_t width;
        bool single;
        int64_t list_width;
    };
    for (const Case c : {Case{1280, false, 420}, Case{700, false, 272}, Case{688, false, 260}, Case{687, true, 655}}) {
        window = {0, c.width, 0, 760};
        build();
        build();
        auto* split = static_cast<Pane_Split*>(element(split_id()));
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->single, c.single) << c.width;
        const ui::Element* pane = element(ui::id_derive(split_id(), "tasks-pane"));
        EXPECT_EQ(ui::rect_width(pane->bounds), c.list_width) << c.width;
        EXPECT_EQ(element(ui::id_derive(split_id(), "preview-pane")) == nullptr, c.single) << c.width;
        EXPECT_EQ(s.app.views.task_pane_width, 420) << "the stored width stays";
    }
    window = {0, 1280, 0, 760};
    build();
    build();
    ui::Element* handle = element(ui::id_derive(split_id(), "handle"));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->bounds.l - element(split_id())->bounds.l, 436);
    // A drag 100 pixels to the right widens the list by 100 and saves once released.
    build({pointer(K::Pointer_Move, handle->bounds), pointer(K::Pointer_Down, handle->bounds)});
    build({pointer(K::Pointer_Move, handle->bounds, 100), pointer(K::Pointer_Up, handle->bounds, 100)});
    build();
    EXPECT_EQ(s.app.views.task_pane_width, 520);
    EXPECT_NE(s.tree.read("settings.json").find("\"task_pane_width\": 520"), std::string::npos);
    ctx()->focused_id = handle->id;
    build({key(ui::Key::Home)});
    EXPECT_EQ(s.app.views.task_pane_width, 260);
    build({key(ui::Key::End)});
    EXPECT_EQ(s.app.views.task_pane_width, 852);
    build({key(ui::Key::Right)});
    EXPECT_EQ(s.app.views.task_pane_width, 852);
    build();
    EXPECT_NE(s.tree.read("settings.json").find("\"task_pane_width\": 852"), std::string::npos);
}

TEST_F(List, TheFilterRowNarrowsTheListAndIsSaved) {
    s.app.views.filter_row.open = true;
    for (int i = 0; i < 20; i++) build();
    const uint64_t filters = ui::id_derive(ui::id_derive(ui::id_derive(0, "shell"), "filter-row"), "filters");
    ui::Element* area = element(ui::id_derive(filters, "area"));
    ASSERT_NE(area, nullptr);
    // Down on the closed select picks the next option: "core", the first area in byte order.
    ctx()->focused_id = area->id;
    build({key(ui::Key::Down)});
    build();
    EXPECT_EQ(project_selection_find(s.app, "game")->filter.area, "core");
    EXPECT_EQ(list_keys()[0], "status-ready");
    EXPECT_NE(row("0004-ready-two.md"), nullptr);
    EXPECT_EQ(row("0003-ready-one.md"), nullptr);
    EXPECT_NE(s.tree.read("settings.json").find("\"area\": \"core\""), std::string::npos);
    // Clear shows while a filter is set and empties it.
    ui::Element* clear = element(ui::id_derive(filters, "clear"));
    ASSERT_NE(clear, nullptr);
    click(clear->bounds);
    EXPECT_EQ(project_selection_find(s.app, "game")->filter, Task_Filter{});
    EXPECT_NE(row("0003-ready-one.md"), nullptr);
    EXPECT_EQ(element(ui::id_derive(filters, "clear")), nullptr);
}

TEST(List_Empty, TheHintTheErrorAndTheNotes) {
    struct Case {
        std::string_view name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string_view element;  // "empty-hint" or "empty-note"
        std::string_view text;     // the note's text; "error": the project's error
    };
    const Case cases[] = {
        {"empty tasks folder", {{"projects/p/docs/tasks/.keep", ""}}, "empty-hint", ""},
        {"unreadable tasks.json", {{"projects/p/docs/tasks/.keep", ""}},
         "empty-note", "error"},
        {"only closed", {{"projects/p/docs/tasks/0001-a.md", task_text(1, "A", "done")}}, "empty-note", "No open tasks."},
    };
    for (const Case& c : cases) {
        Shell s(false);
        for (const auto& [path, text] : c.files) s.tree.file(path, text);
        s.discover();
        ASSERT_EQ(s.app.store.snapshot.projects.size(), 1u) << c.name;
        s.app.views.view_mode = View_Mode::List;
        // What discovery says of a tasks folder or "tasks.json" it could not read.
        if (c.text == "error") s.app.store.snapshot.projects[0].error = "Could not read tasks.json: Permission denied";
        const ui::Rect window{0, 1280, 0, 760};
        app_build(&s.runner->ui, s.app, window, {});
        const uint64_t split = ui::id_derive(ui::id_derive(0, "shell"), "tasks-split");
        const uint64_t list = ui::id_derive(ui::id_derive(ui::id_derive(split, "tasks-pane"), "tasks"), "list");
        ui::Element* e = ui::context_element(&s.runner->ui, ui::id_derive(list, c.element));
        ASSERT_NE(e, nullptr) << c.name << ": " << s.app.store.snapshot.projects[0].error;
        if (c.element == "empty-note") {
            const Project& p = s.app.store.snapshot.projects[0];
            const std::string expect = c.text == "error" ? p.error : std::string(c.text);
            EXPECT_FALSE(expect.empty()) << c.name;
            auto* label = static_cast<ui::Wrapped_Label*>(ui::context_element(&s.runner->ui, ui::id_derive(e->id, "empty")));
            ASSERT_NE(label, nullptr) << c.name;
            EXPECT_EQ(label->text, expect) << c.name;
        }
    }
    // The hint follows the tasks folder, not the status list.
    Shell s(false);
    Project p;
    p.name = "p";
    p.tasks_folder_found = false;
    EXPECT_EQ(project_empty_hint(s.app, p).title, "No task folder yet");
    EXPECT_EQ(project_empty_hint(s.app, p).command, "varnel-init");
    EXPECT_EQ(project_empty_hint(s.app, p).text,
              "Varnel reads docs/tasks/ in p. To set it up, run this in an agent session there:");
    p.tasks_folder_found = true;
    EXPECT_EQ(project_empty_hint(s.app, p).command, "varnel-add");
}

TEST(Row_Texts, ElapsedAndRunningTexts) {
    int64_t now = 0;
    ASSERT_TRUE(timestamp_parse("2025-03-07T12:00:00Z", &now));
    struct Case {
        std::string_view stamp;
        std::string_view expect;
    };
    const Case cases[] = {
        {"2025-03-07T08:55:00Z", "3h 5m"},       {"2025-03-07T11:59:30Z", "<1m"},
        {"2025-03-07T13:00:00Z", "<1m"},         {"2025-03-07T11:15:00.250Z", "44m"},
        {"2025-03-07T10:55:00+01:00", "2h 5m"},  {"2025-03-07t06:00:00-04:00", "2h 0m"},
        {"2025-03-05T09:00:00Z", "2d 3h"},       {"yesterday", ""},
        {"2025-03-07T12:00:00", ""},             {"2025-03-07T25:00:00Z", ""},
        {"2025-02-30T10:00:00Z", ""},            {"2025-03-07T10:00:00Zjunk", ""},
        {"2025-03-07T10:00:00.Z", ""},           {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(elapsed_text(c.stamp, now), c.expect) << c.stamp;
    EXPECT_EQ(running_text("2025-03-07T08:55:00Z", "feat", now), "3h 5m on feat");
    EXPECT_EQ(running_text("soon", "feat", now), "on feat");
    EXPECT_EQ(running_text("soon", "", now), "");
}

TEST(Row_Texts, CaptionsWaitsAndTitleLines) {
    Shell s(false);
    s.tree.file("projects/p/docs/tasks/0003-a.md", task_text(3, "A", "done"));
    s.tree.file("projects/p/docs/tasks/0009-b.md",
                task_text(9, "B", "ready", ", \"blocked_by\": [3, 7], \"running\": \"2025-03-07T08:55:00Z\", \"branch\": \"feat\", \"area\": \"ui\""));
    s.tree.file("projects/p/docs/tasks/0012-fix_login.md", "no header at all");
    s.discover();
    const ui::Rect window{0, 1280, 0, 760};
    app_build(&s.runner->ui, s.app, window, {});
    ui::Context* ctx = &s.runner->ui;
    const Project& p = s.app.store.snapshot.projects[0];
    const Task* b = nullptr;
    const Task* bare = nullptr;
    for (const Task& t : p.tasks) {
        if (t.fields.id == 9) b = &t;
        if (varnel::task_name(t) == "0012-fix_login.md") bare = &t;
    }
    ASSERT_TRUE(b && bare);
    EXPECT_EQ(task_waits(p, *b), (std::vector<std::string>{"7"}));
    int64_t now = 0;
    ASSERT_TRUE(timestamp_parse("2025-03-07T12:00:00Z", &now));
    ui::Element* root = ui::element_make(ctx, ctx->root, "test-root");
    Task_Row* row = task_caption(root, "b", p, *b, false, now, false, 24, false, 2, Date_Format::European);
    EXPECT_EQ(row->caption.running, "running 3h 5m");
    EXPECT_EQ(row->caption_text, "running 3h 5m on feat \u00b7 blocked by 7 \u00b7 unblocks 2 \u00b7 ui");
    EXPECT_EQ(row->number, "9");
    Task_Row* unreadable = task_caption(root, "bare", p, *bare, false, now, true, 0, false, 0, Date_Format::European);
    EXPECT_EQ(unreadable->title, "fix_login");

    // waits on 12 +2 where one id fits.
    const std::string_view ids[] = {"12", "15", "18"};
    const int64_t one = renderer::text_size(ctx->renderer, renderer::Face::Sans, "waits on 12 +2",
                                            ui::theme_font_size(ctx->theme, ui::Spacing_Size::XS))
                            .width;
    EXPECT_EQ(waits_text(ctx, ids, one), "waits on 12 +2");
    EXPECT_EQ(waits_text(ctx, ids, 100000), "waits on 12, 15, 18");
    EXPECT_TRUE(waits_text(ctx, ids, 20).ends_with("\u2026"));

    // Title lines: every cut keeps whole characters; the last line ends in "…".
    std::string_view lines[4];
    const std::string_view title = "Zoë straße ünïcödé wörds here";
    for (int64_t width = 1; width < 400; width += 7) {
        for (int64_t max = 1; max <= 3; max++) {
            const int64_t n = title_lines(ctx, renderer::Face::Sans_Bold, ui::Spacing_Size::MD, title, width, max, lines);
            ASSERT_LE(n, max);
            for (int64_t i = 0; i < n; i++) EXPECT_TRUE(base::utf8_valid(lines[i])) << width << " " << lines[i];
        }
    }
    const int64_t two_words = renderer::text_size(ctx->renderer, renderer::Face::Sans_Bold, "Add a\u2026",
                                                  ui::theme_font_size(ctx->theme, ui::Spacing_Size::MD))
                                  .width;
    ASSERT_EQ(title_lines(ctx, renderer::Face::Sans_Bold, ui::Spacing_Size::MD, "Add a theme", two_words, 1, lines), 1);
    EXPECT_EQ(lines[0], "Add a\u2026");
    ASSERT_EQ(title_lines(ctx, renderer::Face::Sans_Bold, ui::Spacing_Size::MD, "Add a theme", 100000, 2, lines), 1);
    EXPECT_EQ(lines[0], "Add a theme");
    EXPECT_EQ(id_column_width(ctx, p),
              std::min<int64_t>(renderer::text_size(ctx->renderer, renderer::Face::Mono, "12",
                                                    ui::theme_font_size(ctx->theme, ui::Spacing_Size::XS))
                                        .width +
                                    ui::theme_gap(ctx->theme, ui::Spacing_Size::LG),
                                id_column_max));
}

// The captions' "waits on" and the readiness that Home, the board and Pick for me use are one
// rule: a task waits on a blocker exactly when the blocker holds it back from starting.
TEST(Row_Texts, AWaitedOnBlockerIsOneThatHoldsTheTaskBack) {
    struct Case {
        const char* name;
        int64_t blocker;  // 0: the task's own id
        bool waits;
    };
    const Case cases[] = {
        {"a done blocker", 1, false},      {"a canceled blocker", 2, false}, {"an open blocker", 3, true},
        {"a blocker only in the archive", 5, false}, {"an id found nowhere", 99, true}, {"the task itself", 0, true},
    };
    Shell s(false);
    const std::string t = "projects/p/docs/tasks/";
    s.tree.file(t + "0001-done.md", task_text(1, "Done", "done"));
    s.tree.file(t + "0002-canceled.md", task_text(2, "Canceled", "canceled"));
    s.tree.file(t + "0003-open.md", task_text(3, "Open", "in-progress"));
    s.tree.file(t + "archive/0005-archived.md", task_text(5, "Archived", "done"));
    for (size_t i = 0; i < std::size(cases); i++) {
        const int64_t id = 10 + int64_t(i);
        const int64_t blocker = cases[i].blocker ? cases[i].blocker : id;
        s.tree.file(base::format("%s%04lld-case.md", t.c_str(), (long long)id),
                    task_text(id, cases[i].name, "ready", base::format(", \"blocked_by\": [%lld]", (long long)blocker)));
    }
    s.discover();
    const Project& p = s.app.store.snapshot.projects[0];
    ASSERT_EQ(p.archived.size(), 1u);
    const Task_Ids ids = task_ids_make(p);  // the lookup the List's rows use gives the same
    for (size_t i = 0; i < std::size(cases); i++) {
        const auto at = std::find_if(p.tasks.begin(), p.tasks.end(), [&](const Task& task) { return task.fields.id == 10 + int64_t(i); });
        ASSERT_NE(at, p.tasks.end());
        const bool waits = !task_waits(p, *at).empty();
        EXPECT_EQ(waits, cases[i].waits) << cases[i].name;
        EXPECT_EQ(task_waits(p, *at, &ids), task_waits(p, *at)) << cases[i].name;
        EXPECT_EQ(task_can_start(s.app.store.connections, s.app.store, 0, at - p.tasks.begin()), !waits) << cases[i].name;
    }
}

// A project of 80 open tasks whose titles wrap or not, and 3 closed ones, in a window of
// `height` (the list shows a dozen rows at 500).
struct Long_List : ::testing::Test {
    Shell s{false};
    void SetUp() override {
        const char* tails[] = {"", " with a title long enough to wrap onto a second line in the list",
                               " Supercalifragilisticexpialidociousandthensomemoreletters", " of ui work"};
        for (int i = 1; i <= 83; i++) {
            const std::string status = i > 80 ? "done" : i % 3 ? "ready" : "proposed";
            const std::string extra = i % 5 == 0 ? "" : ", \"area\": \"ui\"";
            s.tree.file(base::format("projects/big/docs/tasks/%04d-t.md", i),
                        task_text(i, base::format("Task %d%s", i, tails[i % 4]), status,
                                  extra + (i > 80 ? ", \"finished\": \"2025-01-02\"" : "")));
        }
        s.app.store.discovery_roots[0] = {s.tree.path("projects"), false};
        s.discover();
        s.app.views.view_mode = View_Mode::List;
    }
    ui::Context* ctx() { return &s.runner->ui; }
    // The list's model, kept rows and every height it measured, dropped as a new start has none.
    void forget_heights() {
        s.app.views.list_model = {};
        s.app.views.list_kept.clear();
        s.app.views.list_heights = {};
        s.app.views.list_measures = {};
    }
    void build(int64_t height, std::vector<ui::Input_Event> input = {}) {
        app_build(ctx(), s.app, {0, 1280, 0, height}, input);
    }
    ui::Element* list() {
        const uint64_t split = ui::id_derive(ui::id_derive(0, "shell"), "tasks-split");
        return ui::context_element(ctx(), ui::id_derive(ui::id_derive(ui::id_derive(split, "tasks-pane"), "tasks"), "list"));
    }
    ui::Scroll_View* view() { return static_cast<ui::Scroll_View*>(list()->parent); }
    // The task row of the key under the list, or null.
    ui::Element* task_row(const std::string& key) {
        const auto find = [&](auto&& self, ui::Element* e) -> ui::Element* {
            for (ui::Element* child = e->children.head; child; child = child->node.next) {
                if (child->struct_name == "Task_Row" && child->key == key) return child;
                if (ui::Element* found = self(self, child)) return found;
            }
            return nullptr;
        };
        return find(find, list());
    }
    // Every task row under the list (the closed panel's too) by key, with its bounds from the
    // list's top.
    std::vector<std::pair<std::string, ui::Rect>> rows() {
        std::vector<std::pair<std::string, ui::Rect>> out;
        ui::Element* l = list();
        const auto walk = [&](auto&& self, ui::Element* e) -> void {
            for (ui::Element* c = e->children.head; c; c = c->node.next) {
                if (c->struct_name == "Task_Row") {
                    const ui::Rect b = c->bounds;
                    out.push_back({std::string(c->key), {b.l, b.r, b.t - l->bounds.t, b.b - l->bounds.t}});
                }
                self(self, c);
            }
        };
        walk(walk, l);
        return out;
    }
};

TEST_F(Long_List, OnlyTheRowsInViewAreMadeWhereTheFullListPutsThem) {
    // The oracle: a window tall enough for every row.
    for (int i = 0; i < 3; i++) build(9000);
    const auto full = rows();
    ASSERT_EQ(full.size(), 83u);
    const auto natural = [&] { return ui::element_height_for_width(list(), ui::rect_width(list()->bounds)); };
    const int64_t full_height = natural();

    for (const int64_t offset : {0, 1234, 2600, 99999}) {
        for (int i = 0; i < 3; i++) build(500);
        ASSERT_TRUE(ui::scroll_view_scroll_to(ctx(), view()->id, ui::Scroll_Axis::Vertical, double(offset)));
        build(500);
        build(500);
        const ui::Scroll_Session* session = ui::context_scroll_session(ctx(), view()->id);
        EXPECT_EQ(natural(), full_height) << offset;
        EXPECT_EQ(session->content_height, full_height) << offset;
        const auto part = rows();
        EXPECT_GE(part.size(), 4u) << offset;
        EXPECT_LE(part.size(), 30u) << offset;
        for (const auto& [key, bounds] : part) {
            const auto same = std::find_if(full.begin(), full.end(), [&](const auto& r) { return r.first == key; });
            ASSERT_NE(same, full.end()) << key;
            EXPECT_EQ(bounds, same->second) << key << " at " << offset;
        }
        // The rows made cover the viewport, but for the gaps and headers between them.
        const int64_t top = int64_t(session->scroll_y), bottom = top + ui::rect_height(session->viewport);
        const auto covers = [&](int64_t y) {
            return std::any_of(part.begin(), part.end(), [&](const auto& r) { return r.second.t <= y + 50 && y < r.second.b + 50; });
        };
        for (int64_t y = std::max<int64_t>(top, 200); y < std::min(bottom, full_height - 200); y += 50)
            EXPECT_TRUE(covers(y)) << y << " at " << offset;
    }
}

// A build measures only so many rows' titles; the rest are guessed at one line. The rows that
// show are measured all the same, so they stand where the full measure puts them, the build
// asks for the next frame while guesses are left, and the builds after it end with the heights
// and the list's height of the full measure.
TEST_F(Long_List, RowsMeasuredABuildAtATimeShowAndEndWhereTheFullMeasurePutsThem) {
    for (int i = 0; i < 3; i++) build(500);
    for (int i = 0; i < 3; i++) build(9000);
    const auto full = rows();
    ASSERT_EQ(full.size(), 83u);
    const std::vector<int64_t> full_heights = s.app.views.list_model.heights;
    const auto natural = [&] { return ui::element_height_for_width(list(), ui::rect_width(list()->bounds)); };
    const int64_t full_height = natural();
    const size_t budget = s.app.views.list_rows_measured_per_build;
    for (const int64_t window : {int64_t(500), int64_t(9000)}) {
        SCOPED_TRACE(window);
        for (int i = 0; i < 3; i++) build(window);  // the list's viewport at this window
        forget_heights();
        s.app.views.list_rows_measured_per_build = 4;
        build(window);
        const List_Model& model = s.app.views.list_model;
        if (window == 9000) {
            EXPECT_EQ(model.guessed, 0u) << "every row shows";
        } else {
            EXPECT_GT(model.guessed, 0u);
            EXPECT_TRUE(ctx()->frame_requested);
        }
        for (const auto& [key, bounds] : rows()) {
            const auto same = std::find_if(full.begin(), full.end(), [&](const auto& r) { return r.first == key; });
            ASSERT_NE(same, full.end()) << key;
            EXPECT_EQ(bounds, same->second) << key;
        }
        for (int i = 0; i < 100 && s.app.views.list_model.guessed > 0; i++) build(window);
        EXPECT_EQ(s.app.views.list_model.guessed, 0u);
        EXPECT_EQ(s.app.views.list_model.heights, full_heights);
        build(window);
        EXPECT_EQ(natural(), full_height);
    }
    s.app.views.list_rows_measured_per_build = budget;
}

// A build at a width the model has no heights at measures only so many rows besides those it
// shows (the window's first frame builds at the window's width, then at the list's); the next
// build at that width measures on, and ends with the heights of the full measure.
TEST_F(Long_List, ABuildAtANewWidthMeasuresFewRowsAndTheNextMeasuresOn) {
    for (int i = 0; i < 3; i++) build(500);
    ASSERT_EQ(s.app.views.list_model.guessed, 0u);
    const std::vector<int64_t> full_heights = s.app.views.list_model.heights;
    forget_heights();
    const size_t budget = s.app.views.list_rows_measured_new_width;
    s.app.views.list_rows_measured_new_width = 4;
    build(500);
    const List_Model& model = s.app.views.list_model;
    const size_t shown = rows().size();
    EXPECT_GT(model.guessed, 0u);
    EXPECT_LE(model.heights.size() - model.guessed, 4 + shown);
    EXPECT_TRUE(ctx()->frame_requested);
    build(500);
    EXPECT_EQ(model.guessed, 0u) << "the list's own budget covers every row";
    EXPECT_EQ(model.heights, full_heights);
    s.app.views.list_rows_measured_new_width = budget;
}

// Within that budget, a build at a new width measures only the rows that may start in its
// window: those shown stand where the full measure puts them, the rows below wait for the
// builds after it, which end with the full measure's heights.
TEST_F(Long_List, ABuildAtANewWidthMeasuresOnlyTheRowsItsWindowMayShow) {
    for (int i = 0; i < 3; i++) build(9000);
    const auto full = rows();
    ASSERT_EQ(full.size(), 83u);
    ASSERT_LT(full.size(), s.app.views.list_rows_measured_new_width) << "the budget alone would measure every row";
    const std::vector<int64_t> full_heights = s.app.views.list_model.heights;
    for (const int64_t window : {int64_t(500), int64_t(9000)}) {
        SCOPED_TRACE(window);
        for (int i = 0; i < 3; i++) build(window);  // the list's viewport at this window
        forget_heights();
        build(window);
        const List_Model& model = s.app.views.list_model;
        const auto part = rows();
        if (window == 9000) {
            EXPECT_EQ(model.guessed, 0u) << "every row shows";
        } else {
            EXPECT_GT(model.guessed, 0u);
            EXPECT_LT(model.heights.size() - model.guessed, part.size() + 8) << "rows measured below the window";
            EXPECT_TRUE(ctx()->frame_requested);
        }
        for (const auto& [key, bounds] : part) {
            const auto same = std::find_if(full.begin(), full.end(), [&](const auto& r) { return r.first == key; });
            ASSERT_NE(same, full.end()) << key;
            EXPECT_EQ(bounds, same->second) << key;
        }
        for (int i = 0; i < 10 && model.guessed > 0; i++) build(window);
        EXPECT_EQ(model.guessed, 0u);
        EXPECT_EQ(model.heights, full_heights);
    }
}

TEST_F(Long_List, AKeyStepFarOffMakesTheSelectedRowAndScrollsToIt) {
    for (int i = 0; i < 3; i++) build(500);
    ui::Element* first = nullptr;
    for (ui::Element* c = list()->children.head; c && !first; c = c->node.next)
        if (c->struct_name == "Task_Row") first = c;
    ASSERT_NE(first, nullptr);
    ctx()->focused_id = first->id;
    build(500, {[] {
              ui::Input_Event e;
              e.kind = K::Key_Down;
              e.key = ui::Key::End;
              return e;
          }()});
    for (int i = 0; i < 60; i++) build(500);
    // End selects the last row of the list, the last closed one, and brings it into view.
    const Project& p = s.app.store.snapshot.projects[size_t(s.app.store.selected_project)];
    const std::vector<int64_t> order = selected_list_order(s.app);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(s.app.store.selected_task, order.back());
    const std::string key = "task-" + p.tasks[size_t(order.back())].path;
    ui::Element* row = ui::context_element(ctx(), ui::id_derive(ui::id_derive(list()->id, "closed"), key));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ctx()->focused_id, row->id);
    const ui::Rect viewport = ui::context_scroll_session(ctx(), view()->id)->viewport;
    EXPECT_GE(row->bounds.t, viewport.t);
    EXPECT_LE(row->bounds.b, viewport.b);
}

// A filter change scrolls the list to the selection, wherever the shorter list puts it: the
// selected row higher up, or the first row once the selected task left the list.
TEST_F(Long_List, AFilterChangeRevealsTheSelection) {
    struct Case {
        const char* name;
        int selected;  // "Task N"; every fifth has no area and leaves the "ui" filter
        bool stays;    // else the first row of the list is selected
    };
    const Case cases[] = {
        {"the selected task stays in view of the filter", 79, true},
        {"the selected task leaves: the first row", 80, false},
    };
    for (const Case& c : cases) {
        const Project& p = s.app.store.snapshot.projects[size_t(s.app.store.selected_project)];
        const auto task_of = [&](int id) {
            for (size_t t = 0; t < p.tasks.size(); t++)
                if (p.tasks[t].fields.id == id) return int64_t(t);
            return int64_t(-1);
        };
        task_filter_set(s.app, {});
        select_task(s.app, task_of(c.selected));
        s.app.views.reveal_selection = true;
        for (int i = 0; i < 60; i++) build(500);
        task_filter_set(s.app, {.area = "ui"});
        for (int i = 0; i < 60; i++) build(500);
        const int64_t expected = c.stays ? task_of(c.selected) : selected_list_order(s.app).front();
        ASSERT_EQ(s.app.store.selected_task, expected) << c.name;
        const std::string key = "task-" + p.tasks[size_t(expected)].path;
        const ui::Element* row = task_row(key);
        ASSERT_NE(row, nullptr) << c.name;
        const ui::Rect viewport = ui::context_scroll_session(ctx(), view()->id)->viewport;
        EXPECT_GE(row->bounds.t, viewport.t) << c.name;
        EXPECT_LE(row->bounds.b, viewport.b) << c.name;
    }
}

// A start that restores a task far down the list (the one selected when the last run ended)
// shows its row, not the top of the list.
TEST_F(Long_List, TheTaskRestoredAtTheStartIsInView) {
    const Project& p = s.app.store.snapshot.projects[size_t(s.app.store.selected_project)];
    int64_t restored = -1;
    for (size_t t = 0; t < p.tasks.size(); t++)
        if (p.tasks[t].fields.id == 70) restored = int64_t(t);
    ASSERT_GE(restored, 0);
    remember_project_task(s.app, p.name, shown_text_string(p.tasks[size_t(restored)].label));
    s.app.settings.restored_project = p.name;
    start_selection(s.app);
    ASSERT_EQ(s.app.store.selected_task, restored);
    // Opened on it, not scrolled there: a smooth scroll would still be under way.
    for (int i = 0; i < 10; i++) build(500);
    const std::string key = "task-" + p.tasks[size_t(restored)].path;
    const ui::Element* row = task_row(key);
    ASSERT_NE(row, nullptr);
    const ui::Rect viewport = ui::context_scroll_session(ctx(), view()->id)->viewport;
    EXPECT_GE(row->bounds.t, viewport.t);
    EXPECT_LE(row->bounds.b, viewport.b);
}

// The build finds the rows in view by a search over the sums of the rows' heights instead of
// walking the rows above them. Wherever the list is scrolled, folded or filtered, and while the
// heights are still guessed and measured as the rows show, the rows made cover the view and are
// few; once measured, they are exactly the full list's rows that meet the view and lie where it
// puts them.
TEST_F(Long_List, TheRowsMadeAreTheFullListsRowsInViewWhereverItScrollsFoldsOrFilters) {
    struct Case {
        const char* name;
        int64_t offset;
        const char* area;
        bool folded;
        size_t budget;  // rows measured a build, besides those that show
    };
    const Case cases[] = {
        {"the top", 0, "", false, 1500},
        {"the middle, measured as the rows show", 2600, "", false, 4},
        {"the end", 99999, "", false, 1500},
        {"the end, the closed rows folded", 99999, "", true, 1500},
        {"the filter's end, measured as the rows show", 99999, "ui", false, 4},
        {"the filter's middle, the closed rows folded", 1500, "ui", true, 1500},
    };
    const size_t budget = s.app.views.list_rows_measured_per_build;
    const std::string name = s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].name;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        task_filter_set(s.app, {.area = c.area});
        project_selection(s.app, name)->closed_folded = c.folded;
        s.app.views.list_rows_measured_per_build = budget;
        for (int i = 0; i < 3; i++) build(9000);
        const auto full = rows();
        ASSERT_GE(full.size(), 60u);
        forget_heights();
        s.app.views.list_rows_measured_per_build = c.budget;
        for (int i = 0; i < 2; i++) build(500);
        ASSERT_TRUE(ui::scroll_view_scroll_to(ctx(), view()->id, ui::Scroll_Axis::Vertical, double(c.offset)));
        // In view of the list's own top: `measured` once no height is a guess.
        const auto check = [&](bool measured) {
            const ui::Scroll_Session* session = ui::context_scroll_session(ctx(), view()->id);
            const int64_t top = session->viewport.t - list()->bounds.t, bottom = top + ui::rect_height(session->viewport);
            const auto part = rows();
            EXPECT_GE(part.size(), 4u);
            EXPECT_LE(part.size(), 30u);
            for (int64_t y = std::max<int64_t>(top, 0) + 50; y < bottom - 50; y += 25)
                EXPECT_TRUE(std::any_of(part.begin(), part.end(),
                                        [&](const auto& r) { return r.second.t <= y + 50 && y < r.second.b + 50; }))
                    << y << " of " << top << ".." << bottom;
            if (!measured) return;
            for (const auto& [key, bounds] : full) {
                const auto made = std::find_if(part.begin(), part.end(), [&](const auto& r) { return r.first == key; });
                if (bounds.b > top && bounds.t < bottom) {
                    EXPECT_NE(made, part.end()) << key << " in view";
                }
                if (made != part.end()) {
                    EXPECT_EQ(made->second, bounds) << key;
                }
            }
        };
        build(500);
        build(500);
        check(s.app.views.list_model.guessed == 0);
        for (int i = 0; i < 100 && s.app.views.list_model.guessed > 0; i++) build(500);
        ASSERT_EQ(s.app.views.list_model.guessed, 0u);
        ASSERT_TRUE(ui::scroll_view_scroll_to(ctx(), view()->id, ui::Scroll_Axis::Vertical, double(c.offset)));
        build(500);
        build(500);
        check(true);
    }
    s.app.views.list_rows_measured_per_build = budget;
    project_selection(s.app, name)->closed_folded = false;
    task_filter_set(s.app, {});
}

// A row that takes part in a move is made wherever it lies: a task in view that a change sends
// far down the list, and one far down that a change brings up, are made at the places the full
// list gives them while the rows glide, and the rows left out stand in for theirs.
TEST_F(Long_List, ARowMovingOutOfViewOrInFromFarOffIsMadeWhereTheFullListPutsIt) {
    struct Case {
        const char* name;
        int id;
        const char* status;
    };
    const Case cases[] = {
        {"from the top to the end of the open rows", 3, "in-progress"},
        {"from the end of the ready rows to the top", 79, "proposed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 30; i++) s.frame(1280, 500);
        const std::string file = base::format("projects/big/docs/tasks/%04d-t.md", c.id);
        const std::string key = "task-" + s.tree.path(file);
        s.tree.file(file, task_text(c.id, base::format("Task %d", c.id), c.status, ", \"area\": \"ui\""));
        reload_projects(s.app);
        s.frame(1280, 500);
        ASSERT_TRUE(moves_busy(s.app));
        s.frame(1280, 500);
        ASSERT_TRUE(moves_busy(s.app));
        const ui::Element* row = task_row(key);
        ASSERT_NE(row, nullptr);
        const ui::Rect moved = {row->bounds.l, row->bounds.r, row->bounds.t - list()->bounds.t,
                                row->bounds.b - list()->bounds.t};
        const size_t made = rows().size();
        EXPECT_LE(made, 31u);
        for (int i = 0; i < 3; i++) build(9000);
        const auto full = rows();
        const auto same = std::find_if(full.begin(), full.end(), [&](const auto& r) { return r.first == key; });
        ASSERT_NE(same, full.end());
        EXPECT_EQ(moved, same->second);
    }
}

// The List's model is kept between frames, and those of other filters of the same snapshot
// beside it; after each change (a filter, a sort, a filter seen before, a task closed on disk
// and reloaded, a filter seen before the reload) it equals one gathered afresh, its rows' heights
// (taken from those the snapshot's other filters measured) equal the rows' own measured afresh,
// and the title's counts read from it equal the ones counted over the project.
TEST_F(Long_List, TheKeptModelEqualsOneGatheredAfresh) {
    const auto same = [&](const char* step) {
        const List_Model kept = s.app.views.list_model;
        const std::vector<List_Model> others = s.app.views.list_kept;
        ASSERT_TRUE(kept.valid) << step;
        ASSERT_EQ(kept.heights.size(), kept.open.size() + kept.closed.size()) << step;
        const List_Heights heights = s.app.views.list_heights;
        const Row_Measures measures = s.app.views.list_measures;
        forget_heights();
        List_Model fresh = *list_model_update(s.app);
        EXPECT_EQ(list_model_heights(ctx(), s.app, fresh, kept.heights_width, kept.heights_id_width, INT64_MAX),
                  kept.heights)
            << step;
        s.app.views.list_heights = heights;
        s.app.views.list_measures = measures;
        EXPECT_EQ(kept.key, fresh.key) << step;
        EXPECT_EQ(kept.view.visible, fresh.view.visible) << step;
        EXPECT_EQ(kept.open, fresh.open) << step;
        EXPECT_EQ(kept.can_start, fresh.can_start) << step;
        EXPECT_EQ(kept.unblocks, fresh.unblocks) << step;
        EXPECT_EQ(kept.closed, fresh.closed) << step;
        EXPECT_EQ(kept.startable, fresh.startable) << step;
        EXPECT_EQ(kept.largest_id, fresh.largest_id) << step;
        // The model's one walk finds what the walks of their own find.
        const int64_t p = s.app.store.selected_project;
        const Project& project = s.app.store.snapshot.projects[size_t(p)];
        const Task_View view = task_view(s.app, p);
        EXPECT_EQ(fresh.open, list_open(project, view)) << step;
        EXPECT_EQ(fresh.closed, recent_closed(project, view)) << step;
        EXPECT_EQ(fresh.startable, pick_startable(s.app)) << step;
        EXPECT_EQ(fresh.archive_count, archive_candidate_count(s.app.store)) << step;
        ASSERT_EQ(fresh.can_start.size(), fresh.open.size()) << step;
        ASSERT_EQ(fresh.unblocks.size(), fresh.open.size()) << step;
        for (size_t i = 0; i < fresh.open.size(); i++) {
            EXPECT_EQ(fresh.can_start[i], task_can_start(s.app.store.connections, s.app.store, p, fresh.open[i]))
                << step << " row " << i;
            EXPECT_EQ(fresh.unblocks[i], connections_unblocks_open(s.app.store.connections, s.app.store, p, fresh.open[i]))
                << step << " row " << i;
        }
        const Open_Task_Counts counts = open_task_counts(s.app);
        EXPECT_EQ(kept.counts.in_scope, counts.in_scope) << step;
        EXPECT_EQ(kept.counts.visible, counts.visible) << step;
        EXPECT_EQ(kept.done, status_task_count(s.app, "done")) << step;
        EXPECT_EQ(kept.canceled, status_task_count(s.app, "canceled")) << step;
        EXPECT_EQ(list_model_pick_available(s.app), pick_available(s.app)) << step;
        s.app.views.list_model = kept;
        s.app.views.list_kept = others;
    };
    for (int i = 0; i < 3; i++) build(500);
    same("start");
    task_filter_set(s.app, {.area = "ui"});
    build(500);
    same("filter");
    EXPECT_EQ(title_text(s.app).text, "64 of 80 open \u00b7 3 done \u00b7 0 canceled");
    task_sort_set(s.app, 1, true);
    build(500);
    same("sort");
    task_filter_set(s.app, {});
    build(500);
    same("no filter");
    EXPECT_EQ(title_text(s.app).text, "80 open \u00b7 3 done \u00b7 0 canceled");
    // Back to a filter seen before: the model kept for it.
    task_filter_set(s.app, {.area = "ui"});
    build(500);
    same("the filter again");
    task_filter_set(s.app, {});
    build(500);
    // Task 1 closes on disk: the reload brings a new snapshot, the model follows it.
    s.tree.file("projects/big/docs/tasks/0001-t.md",
                task_text(1, "Task 1", "done", ", \"area\": \"ui\", \"finished\": \"2025-01-03\""));
    reload_projects(s.app);
    build(500);
    same("reload");
    EXPECT_EQ(title_text(s.app).text, "79 open \u00b7 4 done \u00b7 0 canceled");
    // The filter's model kept before the reload belongs to the old snapshot.
    task_filter_set(s.app, {.area = "ui"});
    build(500);
    same("the filter after the reload");
    // Blockers: task 4 waits on the open task 3, task 7 on the closed task 81; in board order
    // and sorted.
    s.tree.file("projects/big/docs/tasks/0004-t.md", task_text(4, "Task 4", "ready", ", \"area\": \"ui\", \"blocked_by\": [3]"));
    s.tree.file("projects/big/docs/tasks/0007-t.md",
                task_text(7, "Task 7 of ui work", "ready", ", \"area\": \"ui\", \"blocked_by\": [81]"));
    reload_projects(s.app);
    task_sort_set(s.app, 0, false);
    build(500);
    same("blockers");
    task_sort_set(s.app, 1, true);
    build(500);
    same("blockers sorted");
}

// A reload takes over the heights of the rows whose texts it did not read again, unless their
// caption line hangs on another task (a goal mark, a blocker's status): a title rewritten
// longer, and a row whose blocker closes or opens again so that its caption comes or goes, are
// measured again; after each change the heights equal the rows' own measured afresh, only a
// few rows are left to measure, and the move keys taken over are the paths' own.
TEST_F(Long_List, AReloadMeasuresAgainOnlyTheRowsWhoseHeightMayHaveChanged) {
    struct Case {
        const char* name;
        int id;          // the file rewritten
        const char* text_title;
        const char* status;
        const char* extra;
        int watched;     // the task whose row's height must change
        int64_t change;  // by this much
    };
    const std::string wraps = " with a title long enough to wrap onto a second line in the list";
    // Task 15 is proposed (so it cannot start) without an area: only its waits give it a caption.
    const Case cases[] = {
        {"task 15 now waits on task 2", 15, "Task 15 of ui work", "proposed", ", \"blocked_by\": [2]", 15, 20},
        {"a title rewritten longer", 4, "Task 4", "ready", ", \"area\": \"ui\"", 4, 20},
        {"the blocker closes", 2, "Task 2", "done", ", \"area\": \"ui\", \"finished\": \"2025-01-05\"", 15, -20},
        {"the blocker opens again", 2, "Task 2", "ready", ", \"area\": \"ui\"", 15, 20},
    };
    const auto height_of = [&](int id) {
        const Project& p = s.app.store.snapshot.projects[size_t(s.app.store.selected_project)];
        for (size_t t = 0; t < p.tasks.size(); t++)
            if (p.tasks[t].fields.id == id) return s.app.views.list_heights.by_task[t].height;
        return int64_t(-2);
    };
    const size_t budget = s.app.views.list_rows_measured_per_build;
    for (int i = 0; i < 3; i++) build(500);
    for (int i = 0; i < 100 && s.app.views.list_model.guessed > 0; i++) build(500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = height_of(c.watched);
        const std::string title = c.id == 4 ? c.text_title + wraps : std::string(c.text_title);
        s.tree.file(base::format("projects/big/docs/tasks/%04d-t.md", c.id), task_text(c.id, title, c.status, c.extra));
        reload_projects(s.app);
        // No row is measured but those in view: the rest stand in by what was taken over.
        s.app.views.list_rows_measured_per_build = 0;
        build(500);
        EXPECT_LE(s.app.views.list_model.guessed, 8u);
        s.app.views.list_rows_measured_per_build = budget;
        for (int i = 0; i < 100 && s.app.views.list_model.guessed > 0; i++) build(500);
        ASSERT_EQ(s.app.views.list_model.guessed, 0u);
        EXPECT_EQ(height_of(c.watched), before + c.change);
        // The move keys taken over for the same reads are their paths' own.
        const Project& p = s.app.store.snapshot.projects[size_t(s.app.store.selected_project)];
        const std::vector<uint64_t>& keys = moves_task_keys(s.app, s.app.store.selected_project);
        ASSERT_EQ(keys.size(), p.tasks.size());
        for (size_t t = 0; t < p.tasks.size(); t++) EXPECT_EQ(keys[t], moves_key(p.tasks[t].path)) << t;

        const List_Model kept = s.app.views.list_model;
        forget_heights();
        List_Model fresh = *list_model_update(s.app);
        EXPECT_EQ(list_model_heights(ctx(), s.app, fresh, kept.heights_width, kept.heights_id_width, INT64_MAX), kept.heights);
        build(500);
    }
}

TEST(Row_Texts, HeightsWithoutTheRowAreTheRowsOwn) {
    Shell s(false);
    const std::string t = "projects/p/docs/tasks/";
    s.tree.file(t + "0001-a.md", task_text(1, "Short", "ready", ", \"area\": \"ui\""));
    s.tree.file(t + "0002-b.md", task_text(2, "A title of many words that wraps onto more than one line at narrow widths", "ready"));
    s.tree.file(t + "0003-c.md", task_text(3, "Onelongwordthatdoesnotfitanywherenarrowatall", "proposed", ", \"hardness\": \"xl\""));
    s.tree.file(t + "0004-d.md", task_text(4, "Waits on the open one", "ready", ", \"blocked_by\": [2]"));
    s.tree.file(t + "0005-e.md", task_text(5, "Running with a branch", "in-progress", ", \"running\": \"2025-03-07T08:55:00Z\", \"branch\": \"feat\""));
    s.tree.file(t + "0006-f.md", task_text(6, "Closed with an area and a title that wraps in a card", "done", ", \"area\": \"ui\", \"finished\": \"2025-03-02\""));
    s.tree.file(t + "0007-g.md", task_text(7, "Canceled plain", "canceled"));
    s.tree.file(t + "0008-untitled_file.md", "no header at all");
    s.discover();
    app_build(&s.runner->ui, s.app, {0, 1280, 0, 760}, {});
    ui::Context* ctx = &s.runner->ui;
    const Project& p = s.app.store.snapshot.projects[0];
    ui::Element* root = ui::element_make(ctx, ctx->root, "test-root");
    Row_Measures measures;
    for (size_t i = 0; i < p.tasks.size(); i++) {
        const Task& task = p.tasks[i];
        for (const bool card : {false, true}) {
            const bool can_start = task.fields.id == 1;
            const int64_t unblocks = task.fields.id == 2 ? 1 : 0;
            Task_Row* row = task_caption(root, ui::frame_format(ctx, "r%zu-%d", i, int(card)), p, task, false, 0, card,
                                         30, can_start, unblocks, Date_Format::European);
            for (int64_t width = 20; width < 900; width += 23) {
                const int64_t own = task_row_height_for_width(row, width);
                EXPECT_EQ(task_row_height_of(ctx, p, task, card, 30, can_start, unblocks, width), own)
                    << varnel::task_name(task) << " card " << card << " at " << width;
                EXPECT_EQ(task_row_height_of(ctx, p, task, card, 30, can_start, unblocks, width, &measures, int64_t(i)), own)
                    << varnel::task_name(task) << " card " << card << " at " << width << ", remembered";
            }
        }
    }
}

}  // namespace
