// tests/varnel/views/board_view_test.cpp: a long board column in real builds: only the cards in
// and near its view are made while the column keeps its whole height, the focus walks to cards
// that were never built and scrolls them into view, and a drag counts the cards out of view
// when it finds its drop place, and a card moved to the end of the column is scrolled to, even
// when a reload lands between the move and its reveal or with the move's own slow write;
// Shift+F10 opens a card's item menu, a card opens in the task dialog through the reader, and
// the prompts over the board give the keys back when they close.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/format.h"
#include "base/file_replace.h"
#include "base/fs.h"
#include "renderer/surface.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "ui/context.h"
#include "ui/id.h"
#include "ui/scroll.h"
#include "varnel/shell/reload.h"
#include "varnel/store/reload.h"
#include "varnel/store/task_write_queue.h"
#include "varnel/views/board.h"
#include "varnel/views/select.h"

namespace {

using namespace varnel;

constexpr int64_t extra = 80;  // ready tasks besides the fixture's "First"

struct Long_Column : ::testing::Test {
    shell_test::Shell s;
    std::string folder;

    void SetUp() override {
        for (int64_t id = 3; id < 3 + extra; id++)
            s.tree.file(base::format("projects/api/docs/tasks/%04lld-task.md", (long long)id),
                        store_tree::task_text(id, base::format("Task %lld", (long long)id), "ready",
                                              base::format(", \"order\": %lld", (long long)id)));
        folder = s.tree.path("projects/api/docs/tasks/");
        s.discover();
        s.app.views.view_mode = View_Mode::Board;
        frames(5);
    }
    void frames(int n) {
        for (int i = 0; i < n; i++) s.frame();
    }
    ui::Context* ctx() { return &s.runner->ui; }
    uint64_t id_of(const std::vector<std::string>& keys) {
        uint64_t id = 0;
        for (const std::string& key : keys) id = ui::id_derive(id, key);
        return id;
    }
    std::vector<std::string> column(std::string_view status) {
        return {"shell", "board", "columns", "column-" + std::string(status), "content",
                board_cards_key(s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].path)};
    }
    ui::Element* list(std::string_view status) {
        std::vector<std::string> keys = column(status);
        keys.push_back("list");
        return ui::context_element(ctx(), id_of(keys));
    }
    ui::Element* card(std::string_view status, std::string_view name) {
        std::vector<std::string> keys = column(status);
        keys.push_back("list");
        keys.push_back("task-" + folder + std::string(name));
        return ui::context_element(ctx(), id_of(keys));
    }
    std::string name_of(int64_t id) { return base::format("%04lld-task.md", (long long)id); }
    ui::Rect view_of(std::string_view status) {
        ui::Element* view = ui::context_element(ctx(), id_of(column(status)));
        return view ? view->bounds : ui::Rect{};
    }
    void key(ui::Key k, ui::Modifiers modifiers = {}, int then = 2) {
        ui::Input_Event e;
        e.kind = ui::Input_Event_Kind::Key_Down;
        e.key = k;
        e.modifiers = modifiers;
        s.runner->input.push_back(e);
        frames(then);
    }
    void pointer(ui::Input_Event_Kind kind, ui::Point at) {
        ui::Input_Event e;
        e.kind = kind;
        e.position = at;
        s.runner->input.push_back(e);
        frames(1);
    }
    // The focus on the card of the task file `name` ("First" is the top card of "Ready").
    void focus_on(std::string_view name) {
        const std::vector<Task>& tasks = s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].tasks;
        for (size_t t = 0; t < tasks.size(); t++)
            if (varnel::task_name(tasks[t]) == name) s.app.store.selected_task = int64_t(t);
        board_focus_reset(s.app);
        frames(2);
    }
    void focus_first() { focus_on("0001-first.md"); }
    bool focused(ui::Element* e) { return e && ctx()->focused_id == e->id; }
    bool inside(ui::Rect inner, ui::Rect outer) {
        return inner.l >= outer.l && inner.r <= outer.r && inner.t >= outer.t && inner.b <= outer.b;
    }
};

TEST_F(Long_Column, OnlyTheCardsNearTheViewAreMadeAndTheColumnKeepsItsHeight) {
    ui::Element* cards = list("ready");
    ASSERT_NE(cards, nullptr);
    int64_t made = 0;
    for (ui::Element* c = cards->children.head; c; c = c->node.next) made += c->struct_name == "Board_Card";
    EXPECT_GT(made, 5);
    EXPECT_LT(made, 30);
    EXPECT_EQ(card("ready", name_of(3 + extra - 1)), nullptr);

    // The column scrolls over all of them: its content is as tall as every card with its gaps.
    ui::Element* a = card("ready", name_of(3));
    ui::Element* b = card("ready", name_of(4));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const int64_t height = a->bounds.b - a->bounds.t, gap = b->bounds.t - a->bounds.b;
    const int64_t pad = a->bounds.l - cards->bounds.l;
    const int64_t n = extra + 1;
    const ui::Scroll_Session* session = ui::context_scroll_session(ctx(), id_of(column("ready")));
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->content_height, 2 * pad + n * height + (n - 1) * gap);
    EXPECT_EQ(renderer::surface_save_bmp(s.runner->surface, VARNEL_TEST_OUTPUT "/board-long-column.bmp"), 0);
}

TEST_F(Long_Column, TheFocusReachesCardsNeverMadeAndScrollsThemIntoView) {
    focus_first();
    ASSERT_TRUE(focused(card("ready", "0001-first.md")));

    key(ui::Key::End);
    frames(30);  // the smooth scroll
    ui::Element* last = card("ready", name_of(3 + extra - 1));
    ASSERT_TRUE(focused(last));
    EXPECT_TRUE(inside(last->bounds, view_of("ready"))) << "the last card is scrolled into view";
    EXPECT_EQ(card("ready", "0001-first.md"), nullptr) << "the top is out of view now";

    // Up one card at a time past the bottom of the first view, the focus never lost.
    key(ui::Key::Home);
    frames(30);
    for (int64_t r = 1; r <= 14; r++) {
        key(ui::Key::Down);
        ASSERT_TRUE(focused(card("ready", name_of(2 + r)))) << r;
    }
    frames(30);
    EXPECT_TRUE(inside(card("ready", name_of(16))->bounds, view_of("ready")));
}

// Shift+Right puts "Second" at the end of "Ready", far below its view and below the end of
// the content the column had: the column scrolls all the way to it, and it keeps the focus.
TEST_F(Long_Column, ACardMovedToTheEndOfALongColumnIsScrolledIntoView) {
    // Written as the window writes, on its worker: the in-frame write's reload leaves the
    // moved card at the column's top.
    s.app.queued.writes.in_frame = false;
    focus_on("0002-second.md");
    ASSERT_TRUE(focused(card("proposed", "0002-second.md")));
    key(ui::Key::Right, {ui::Modifier::Shift});
    task_writes_wait(s.app.queued.writes);
    frames(30);  // the reload and the smooth scroll
    ASSERT_NE(s.tree.read("projects/api/docs/tasks/0002-second.md").find("\"status\": \"ready\""), std::string::npos);
    ui::Element* moved = card("ready", "0002-second.md");
    ASSERT_TRUE(focused(moved));
    EXPECT_TRUE(inside(moved->bounds, view_of("ready"))) << "the moved card is scrolled into view";
    EXPECT_EQ(renderer::surface_save_bmp(s.runner->surface, VARNEL_TEST_OUTPUT "/board-moved-to-the-end.bmp"), 0);
}

TEST_F(Long_Column, ADropNearTheBottomCountsTheCardsOutOfView) {
    focus_first();
    key(ui::Key::End);
    frames(30);
    // Dropped just above the middle of "Task 78", the 77th card (row 76): the cards above it,
    // nearly all of them never made, are counted. The marker opened before the place pushes
    // the cards below it down, so the place is row 76 or the one above it, whichever the
    // cards as they now stand give: the one before it above the pointer, the one at it below.
    const int64_t target = 3 + extra - 5, row = target - 2;
    ui::Element* at = card("ready", name_of(target));
    ui::Element* second = card("proposed", "0002-second.md");
    ASSERT_NE(at, nullptr);
    ASSERT_NE(second, nullptr);
    const ui::Point from{(second->bounds.l + second->bounds.r) / 2, (second->bounds.t + second->bounds.b) / 2};
    const ui::Point to{(at->bounds.l + at->bounds.r) / 2, at->bounds.t + 4};
    pointer(ui::Input_Event_Kind::Pointer_Move, from);
    pointer(ui::Input_Event_Kind::Pointer_Down, from);
    for (int64_t step = 1; step <= 4; step++)
        pointer(ui::Input_Event_Kind::Pointer_Move,
                {from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
    frames(2);
    const Board_Drag& drag = s.app.views.board.drag;
    ASSERT_TRUE(drag.active);
    const int64_t index = drag.target_index;
    ASSERT_TRUE(index == row || index == row - 1) << index;
    const auto middle = [&](int64_t r) {
        const ui::Element* e = card("ready", name_of(r + 2));
        return e ? (e->bounds.t + e->bounds.b) / 2 : -1;
    };
    EXPECT_LT(middle(index - 1), to.y);
    EXPECT_GE(middle(index), to.y);
    pointer(ui::Input_Event_Kind::Pointer_Up, to);
    frames(2);
    // "Second" takes the order of the card it went before (row r has order r + 2), which moves
    // down one, as do the cards below it; the last ends one past the largest order.
    const std::string moved = s.tree.read("projects/api/docs/tasks/0002-second.md");
    EXPECT_NE(moved.find("\"status\": \"ready\""), std::string::npos) << moved;
    EXPECT_NE(moved.find(base::format("\"order\": %lld,", (long long)(index + 2))), std::string::npos) << moved;
    const std::string last = s.tree.read("projects/api/docs/tasks/" + name_of(3 + extra - 1));
    EXPECT_NE(last.find(base::format("\"order\": %lld,", (long long)(3 + extra))), std::string::npos) << last;
}

TEST_F(Long_Column, ShiftF10OnTheFocusedCardOpensItsItemMenu) {
    focus_first();
    ui::Input_Event e;
    e.kind = ui::Input_Event_Kind::Key_Down;
    e.key = ui::Key::F10;
    e.modifiers = {ui::Modifier::Shift};
    s.runner->input.push_back(e);
    frames(2);
    EXPECT_TRUE(s.app.shell.item_menu.open);
    EXPECT_EQ(s.app.shell.item_menu.kind, Item_Menu_Kind::Task);
    ASSERT_GE(s.app.shell.item_menu.index, 0);
    EXPECT_EQ(varnel::task_name(s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].tasks[size_t(s.app.shell.item_menu.index)]),
              "0001-first.md");
}

TEST_F(Long_Column, ACardOpensInTheTaskDialogThroughTheReader) {
    ui::Element* first = card("ready", "0001-first.md");
    ASSERT_NE(first, nullptr);
    const ui::Point at{(first->bounds.l + first->bounds.r) / 2, (first->bounds.t + first->bounds.b) / 2};
    pointer(ui::Input_Event_Kind::Pointer_Move, at);
    pointer(ui::Input_Event_Kind::Pointer_Down, at);
    pointer(ui::Input_Event_Kind::Pointer_Up, at);
    frames(20);  // past the dialog's opening fade
    const Board& board = s.app.views.board;
    EXPECT_EQ(board.open_path, folder + "0001-first.md");
    EXPECT_TRUE(board.reader.parsed) << "the body is read as Markdown";
    EXPECT_EQ(board.reader.path, folder + "0001-first.md");
    EXPECT_EQ(board.reader.text, "Body.\n");
    EXPECT_EQ(renderer::surface_save_bmp(s.runner->surface, VARNEL_TEST_OUTPUT "/board-task-dialog.bmp"), 0);
}

// An agent's write lands between the move and its reveal: the window's writer saves "Second"
// at the end of "Ready" while an agent puts twelve cards at the column's top (the writer's
// hook plays the agent), so the reload that takes the save in, at the start of the next
// frame, finds "Second" twelve cards below where the move's build laid it out. The column
// still scrolls to it.
TEST_F(Long_Column, AReloadBetweenAMoveAndItsRevealStillScrollsToTheCard) {
    focus_on("0002-second.md");
    s.app.queued.writes.in_frame = false;
    bool agent_wrote = false;
    s.app.queued.writes.writer.hooks.replace.at_stage = [&](base::Replace_Stage stage) {
        if (stage != base::Replace_Stage::Exchanged || agent_wrote) return;
        agent_wrote = true;
        for (int64_t id = 200; id < 212; id++)
            s.tree.file(base::format("projects/api/docs/tasks/%04lld-agent.md", (long long)id),
                        store_tree::task_text(id, "Agent's", "ready", ", \"order\": 0"));
    };
    key(ui::Key::Right, {ui::Modifier::Shift}, 1);
    task_writes_wait(s.app.queued.writes);
    ASSERT_TRUE(agent_wrote);
    frames(30);
    ASSERT_NE(s.tree.read("projects/api/docs/tasks/0002-second.md").find("\"status\": \"ready\""), std::string::npos);
    ASSERT_EQ(s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].tasks.size(), 2u + extra + 12u);
    ui::Element* moved = card("ready", "0002-second.md");
    ASSERT_TRUE(focused(moved));
    EXPECT_TRUE(inside(moved->bounds, view_of("ready"))) << "the moved card is scrolled into view";
}

// The reveal is over, the column standing still on the moved card, when an agent's twelve
// cards come in above it: with the reload that takes in the move's slow write (a long column
// renumbered, a busy disk), then with a later reload of the watch's. Each time the column
// follows the card; once it was scrolled away from the card by hand, it stays.
TEST_F(Long_Column, AgentsCardsThatLandAfterTheRevealKeepTheFocusedCardInView) {
    focus_on("0002-second.md");
    s.app.queued.writes.in_frame = false;
    std::atomic<bool> release{false};
    s.app.queued.writes.writer.hooks.replace.at_stage = [&](base::Replace_Stage stage) {
        if (stage != base::Replace_Stage::Written) return;
        for (int i = 0; i < 30000 && !release; i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    key(ui::Key::Right, {ui::Modifier::Shift}, 1);
    frames(30);  // the smooth scroll, the write still out
    ui::Element* moved = card("ready", "0002-second.md");
    ASSERT_TRUE(focused(moved));
    ASSERT_TRUE(inside(moved->bounds, view_of("ready"))) << "scrolled to before the write lands";
    for (int64_t id = 200; id < 212; id++)
        s.tree.file(base::format("projects/api/docs/tasks/%04lld-agent.md", (long long)id),
                    store_tree::task_text(id, "Agent's", "ready", ", \"order\": 0"));
    release = true;
    task_writes_wait(s.app.queued.writes);
    frames(30);
    ASSERT_NE(s.tree.read("projects/api/docs/tasks/0002-second.md").find("\"status\": \"ready\""), std::string::npos);
    ASSERT_EQ(s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].tasks.size(), 2u + extra + 12u);
    moved = card("ready", "0002-second.md");
    ASSERT_TRUE(focused(moved));
    EXPECT_TRUE(inside(moved->bounds, view_of("ready"))) << "after the reload of the move's write";

    const auto agent_writes = [&](int64_t from) {
        for (int64_t id = from; id < from + 12; id++)
            s.tree.file(base::format("projects/api/docs/tasks/%04lld-agent.md", (long long)id),
                        store_tree::task_text(id, "Agent's", "ready", ", \"order\": 0"));
        reload_projects(s.app);  // as the watch reloads once it sees them
        frames(30);
        ASSERT_EQ(s.app.store.snapshot.projects[size_t(s.app.store.selected_project)].tasks.size(),
                  2u + extra + size_t((from - 100) / 100) * 12u);
    };
    agent_writes(300);
    moved = card("ready", "0002-second.md");
    ASSERT_TRUE(focused(moved));
    EXPECT_TRUE(inside(moved->bounds, view_of("ready"))) << "after a later reload of the watch's";

    // Scrolled to the top by hand: the next agent's cards leave the column there.
    ui::Scroll_Session* session = ui::context_scroll_session(ctx(), id_of(column("ready")));
    ASSERT_NE(session, nullptr);
    session->target_y = 0;
    frames(30);
    agent_writes(400);
    EXPECT_LT(session->scroll_y, 1.0) << "a column scrolled away from the card stays";
}

// The prompts over the board hand the keyboard back when they close: to the card canceled
// through the reason prompt (by Shift+Right or its item menu), in its new column, and to
// the place of the archive line once it archived what it offered.
TEST_F(Long_Column, ThePromptsGiveTheKeyboardBackToTheCardOrItsPlace) {
    const auto text = [&](std::string_view typed) {
        ui::Input_Event e;
        e.kind = ui::Input_Event_Kind::Text_Input;
        e.text = std::string(typed);
        s.runner->input.push_back(e);
        frames(2);
    };
    const auto canceled = [&](std::string_view name) {
        const std::string file = s.tree.read("projects/api/docs/tasks/" + std::string(name));
        return file.find("\"status\": \"canceled\"") != std::string::npos;
    };

    // "First" from "Ready" through "In progress" and "Done" into "Canceled".
    focus_first();
    for (int i = 0; i < 3; i++) {
        key(ui::Key::Right, {ui::Modifier::Shift});
        frames(10);
    }
    ASSERT_TRUE(s.app.views.cancel_prompt.open);
    text("obsolete");
    key(ui::Key::Enter);
    frames(10);
    ASSERT_TRUE(canceled("0001-first.md"));
    EXPECT_TRUE(focused(card("canceled", "0001-first.md"))) << "after Shift+Right and Enter";
    EXPECT_TRUE(ctx()->focus_from_keyboard);

    // "Second" through its item menu: Shift+F10, the menu's "Move to Canceled", a reason.
    focus_on("0002-second.md");
    key(ui::Key::F10, {ui::Modifier::Shift});
    ASSERT_TRUE(s.app.shell.item_menu.open);
    for (int i = 0; i < 12 && !s.app.views.cancel_prompt.open; i++) {
        ui::Element* row = ui::context_element(ctx(), ctx()->focused_id);
        if (row && row->key == "status-canceled") key(ui::Key::Enter);
        else key(ui::Key::Down);
    }
    ASSERT_TRUE(s.app.views.cancel_prompt.open) << "the item menu moves to Canceled";
    text("duplicate");
    key(ui::Key::Enter);
    frames(10);
    ASSERT_TRUE(canceled("0002-second.md"));
    EXPECT_TRUE(focused(card("canceled", "0002-second.md"))) << "after the item menu's prompt";

    // Keep task leaves the card where it was, with the keyboard.
    focus_on("0003-task.md");
    key(ui::Key::Right, {ui::Modifier::Shift});
    frames(10);
    key(ui::Key::Right, {ui::Modifier::Shift});
    frames(10);
    key(ui::Key::Right, {ui::Modifier::Shift});
    ASSERT_TRUE(s.app.views.cancel_prompt.open);
    key(ui::Key::Escape);
    frames(10);
    EXPECT_TRUE(focused(card("done", "0003-task.md"))) << "after Escape";

    // The archive line under "Done": Enter opens the prompt, Enter archives the one old task,
    // and the line is gone; the focus stands on the column's last card.
    s.tree.file("projects/api/docs/tasks/0500-old.md",
                store_tree::task_text(500, "Old", "done", ", \"finished\": \"2020-01-02\""));
    reload_projects(s.app);
    frames(2);
    key(ui::Key::End);
    key(ui::Key::Down);
    ui::Element* line = ui::context_element(ctx(), ctx()->focused_id);
    ASSERT_TRUE(line && line->key == "archive-line");
    key(ui::Key::Enter);
    ASSERT_TRUE(s.app.views.archive_prompt.open);
    key(ui::Key::Enter);
    frames(10);
    ASSERT_TRUE(base::is_regular_file(s.tree.path("projects/api/docs/tasks/archive/0500-old.md")));
    ui::Element* now = ui::context_element(ctx(), ctx()->focused_id);
    ASSERT_NE(now, nullptr) << "the keyboard is lost after the archive prompt";
    EXPECT_EQ(now->struct_name, "Board_Card");
    EXPECT_TRUE(focused(card("done", "0003-task.md")));
}

// A project's columns keep their scroll places of their own: a board opened for the first time
// shows its columns at the top, and going back to a board finds its columns where they were.
// The columns checked are the "done" ones, where the board's focus never goes on a switch.
TEST_F(Long_Column, EachBoardKeepsItsColumnsScrollAndANewOneStartsAtTheTop) {
    for (const char* name : {"api", "web"})
        for (int64_t id = 200; id < 240; id++)
            s.tree.file(base::format("projects/%s/docs/tasks/%04lld-done.md", name, (long long)id),
                        store_tree::task_text(id, base::format("Done %lld", (long long)id), "done",
                                              ", \"finished\": \"2025-01-01\""));
    s.tree.file("projects/web/docs/tasks/0001-open.md", store_tree::task_text(1, "Open", "ready"));
    s.discover();
    const auto project = [&](std::string_view name) {
        for (size_t p = 0; p < s.app.store.snapshot.projects.size(); p++)
            if (s.app.store.snapshot.projects[p].name == name) return int64_t(p);
        return int64_t(-1);
    };
    const auto done = [&]() -> const ui::Scroll_Session* {
        return ui::context_scroll_session(ctx(), id_of(column("done")));
    };
    // As the project picker switches: the board's focus goes to the project's own task.
    const auto open = [&](std::string_view name) {
        select_project(s.app, project(name));
        board_focus_reset(s.app);
        frames(30);
    };
    open("api");
    const ui::Rect view = view_of("done");
    ASSERT_GT(ui::rect_height(view), 0);
    const ui::Point middle{(view.l + view.r) / 2, (view.t + view.b) / 2};
    pointer(ui::Input_Event_Kind::Pointer_Move, middle);
    ui::Input_Event wheel;
    wheel.kind = ui::Input_Event_Kind::Wheel;
    wheel.position = middle;
    wheel.delta_y = 600;
    s.recorder.clock_ns += 1'000'000'000;  // past the wheel latch
    s.runner->input.push_back(wheel);
    frames(30);
    ASSERT_NE(done(), nullptr);
    const double api_scroll = done()->scroll_y;
    ASSERT_GT(api_scroll, 0) << "the wheel scrolled the column";

    open("web");
    ASSERT_NE(done(), nullptr);
    EXPECT_EQ(done()->scroll_y, 0) << "a board never seen starts at the top";
    EXPECT_EQ(done()->target_y, 0);

    open("api");
    ASSERT_NE(done(), nullptr);
    EXPECT_EQ(done()->scroll_y, api_scroll) << "the board seen before keeps its place";
}

// Ctrl+A on the board selects every open card in the board's order, with the focus on a card
// as with it on a column's header.
TEST_F(Long_Column, ControlASelectsEveryOpenCardWhereverTheBoardsFocusLies) {
    const size_t open = size_t(extra) + 2;  // "First" and the fixture's ready tasks, "Second" proposed
    focus_first();
    key(ui::Key::A, {ui::Modifier::Control});
    EXPECT_EQ(s.app.store.selection.size(), open) << "focus on a card";

    s.app.store.selection.clear();
    const std::vector<Board_Column> columns = board_readiness_columns(s.app, s.app.store.selected_project);
    int64_t ready = -1;
    for (size_t c = 0; c < columns.size(); c++)
        if (columns[c].key == "ready") ready = int64_t(c);
    ASSERT_GE(ready, 0);
    board_focus_request(s.app.views.board, ready, -1);
    frames(2);
    const ui::Element* focused = ui::context_element(ctx(), ctx()->focused_id);
    ASSERT_NE(focused, nullptr);
    ASSERT_NE(focused->struct_name, "Board_Card");
    key(ui::Key::A, {ui::Modifier::Control});
    EXPECT_EQ(s.app.store.selection.size(), open) << "focus on the header";
}

}  // namespace
