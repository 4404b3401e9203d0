// tests/varnel/views/board_test.cpp: the board's column widths, focus steps and moves (the edits
// they queue and their refusals), and the cancel reason.
#include <gtest/gtest.h>

#include "tests/varnel/shell/app_load.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/views/board.h"

namespace {

using namespace varnel;

// The fixed widths answer the same whatever the room. Fit takes the column count, how many are
// folded, the room and the gap, and the remaining cases are those where its division would give an
// unusable result or none at all.
TEST(BoardWidth, FixedWidthsAndFitShareTheRoomWithoutDividingByZero) {
    EXPECT_EQ(board_column_width(Board_Width::Normal, 5, 0, 1000, 12), 216);
    EXPECT_EQ(board_column_width(Board_Width::Narrow, 5, 0, 1000, 12), 176);
    EXPECT_EQ(board_column_width(Board_Width::Wide, 5, 0, 1000, 12), 280);
    // 5 columns, 2 folded: (A - 80 - 4g) / 3.
    EXPECT_EQ(board_column_width(Board_Width::Fit, 5, 2, 1600, 12), (1600 - 80 - 48) / 3);
    // The plain quotient would be (600 - 48) / 5 = 110, so the narrow width acts as a floor and
    // the columns together come out wider than the room.
    EXPECT_EQ(board_column_width(Board_Width::Fit, 5, 0, 600, 12), 176) << "never below 176";
    // Here 3 - 3 leaves no open column to divide by, and the answer falls back to the Normal
    // width, as it does for no columns below.
    EXPECT_EQ(board_column_width(Board_Width::Fit, 3, 3, 1600, 12), 216) << "every column folded";
    EXPECT_EQ(board_column_width(Board_Width::Fit, 0, 0, 1600, 12), 216) << "no columns";
    // The folded count may be a fraction. With 0.99999 of the one column folded, the divisor is
    // about 0.00001 and the room about 1.1e12, so without a cap the quotient would be near 1e17.
    EXPECT_LE(board_column_width(Board_Width::Fit, 1, 0.99999f, int64_t(1) << 40, 12), 1000000) << "clamped";
}

// Builds columns from card counts alone. `collapsed` may be shorter than `counts`; the columns
// past its end are open.
std::vector<Board_Column> columns_of(std::vector<size_t> counts, std::vector<bool> collapsed = {}) {
    std::vector<Board_Column> columns(counts.size());
    for (size_t c = 0; c < counts.size(); c++) {
        // Card values are c * 100 + t, so the fourth card of column 2 is 203, and no two columns
        // share a value while each has at most 100 cards.
        for (size_t t = 0; t < counts[c]; t++) columns[c].tasks.push_back(int64_t(c * 100 + t));
        columns[c].collapsed = c < collapsed.size() && collapsed[c];
    }
    return columns;
}

// Column 1 is empty and column 3 is folded although it has two cards, so each is passed over for a
// different reason. A sideways step keeps the row where it can: from row 5 of column 2 a step left
// passes column 1 and lands on row 2, the last of column 0's three cards.
TEST(BoardFocus, StepsStayInsideColumnsAndSkipFoldedAndEmptyOnes) {
    const auto columns = columns_of({3, 0, 6, 2}, {false, false, false, true});
    struct Case {
        const char* what;
        int64_t column, row;
        Board_Step code;
        Board_Place want;
    } cases[] = {
        {"up from the first card stays", 0, 0, Board_Step::Up, {0, 0}},
        {"down from the last card stays", 0, 2, Board_Step::Down, {0, 2}},
        {"down", 0, 1, Board_Step::Down, {0, 2}},
        {"right skips the empty column", 0, 1, Board_Step::Right, {2, 1}},
        {"right into a shorter column lands on its last card", 2, 5, Board_Step::Left, {0, 2}},
        {"right skips the folded column: stays at the edge", 2, 4, Board_Step::Right, {2, 4}},
        {"left at the edge stays", 0, 1, Board_Step::Left, {0, 1}},
        {"home", 2, 4, Board_Step::Home, {2, 0}},
        {"end", 2, 1, Board_Step::End, {2, 5}},
        {"end of an empty column", 1, 0, Board_Step::End, {1, 0}},
    };
    for (const Case& c : cases) {
        const Board_Place got = board_focus_step(columns, c.column, c.row, c.code);
        EXPECT_EQ(got.column, c.want.column) << c.what;
        EXPECT_EQ(got.row, c.want.row) << c.what;
    }
}

// The request after a reload: columns keyed "a", "b", "c" whose cards are the tasks named
// "t<index>". The card "t1" held the focus (element 7) in column "a" at row 1, or a move asked
// for it in column "c" before the move was written.
TEST(BoardFocus, ARequestFollowsTheCardItNamesAcrossAReload) {
    std::vector<Task> tasks(6);
    for (size_t t = 0; t < tasks.size(); t++) tasks[t].path = "t" + std::to_string(t);
    const auto columns = [](std::vector<std::vector<int64_t>> cards, std::vector<bool> collapsed = {}) {
        std::vector<Board_Column> out;
        // Keys go by position, so a case can have at most three columns. They point at string
        // literals, which outlive this local array and so stay valid in the returned columns.
        const std::string_view keys[] = {"a", "b", "c"};
        for (size_t c = 0; c < cards.size(); c++)
            out.push_back({.key = keys[c], .tasks = cards[c], .collapsed = c < collapsed.size() && collapsed[c]});
        return out;
    };
    struct Case {
        const char* what;
        bool asked;
        uint64_t focused;
        std::vector<Board_Column> now;
        bool pending;
        // Row -1 is the column itself rather than a card: the strip of a folded column, or the
        // header of an emptied one.
        Board_Place want;
    };
    const Case cases[] = {
        {"the held card stays in its column: it keeps the focus by itself", false, 7, columns({{0, 1, 2}, {3}}), false,
         {0, 1}},
        {"it moved to another column: asked for there", false, 7, columns({{0, 2}, {3, 1}}), true, {1, 1}},
        {"it moved into a folded column: its strip", false, 7, columns({{0, 2}, {3, 1}}, {false, true}), true, {1, -1}},
        {"the focus went elsewhere: nothing follows", false, 9, columns({{0, 2}, {3, 1}}), false, {0, 1}},
        {"it left the board: the card now at its place", false, 7, columns({{0, 2}, {3}}), true, {0, 1}},
        {"it left the board and its column emptied: the header", false, 7, columns({{}, {3}}), true, {0, -1}},
        {"a move's request finds the card where the write put it", true, 0, columns({{0}, {2}, {4, 5, 1}}), true, {2, 2}},
    };
    for (const Case& c : cases) {
        Board board;
        board.focus_path = "t1";
        if (c.asked) {
            // The request names column 2, row 0, but its case has "t1" at row 2 there. The
            // expected {2, 2} shows that the path decides and the asked row gives way to it.
            board_focus_request(board, 2, 0, "t1");
        } else {
            // Element 7 is the remembered one. A case whose `focused` is 7 still has the focus
            // there, so it may follow the card; with 9 the user is elsewhere and must not be
            // pulled back.
            board.focus_held = 7;
            board.focus_held_column = "a";
            board.focus_column = 0;
            board.focus_row = 1;
        }
        board_focus_follow(board, c.focused, tasks, c.now);
        EXPECT_EQ(board.focus_pending, c.pending) << c.what;
        // Without a pending request the place is not compared, so `want` has no effect in the
        // cases that expect none.
        if (!board.focus_pending) continue;
        EXPECT_EQ(board.focus_column, c.want.column) << c.what;
        EXPECT_EQ(board.focus_row, c.want.row) << c.what;
    }
}

TEST(CancelReason, BlankIsRefusedAndSurroundingSpaceTrimmed) {
    EXPECT_EQ(cancel_reason_trim("   "), "");
    // C2 A0 is the no-break space in UTF-8. It takes two bytes, so a trim that knows only ASCII
    // white space would leave it and let a blank reason through as text.
    EXPECT_EQ(cancel_reason_trim("\t\n \xC2\xA0"), "") << "Unicode white space";
    EXPECT_EQ(cancel_reason_trim("  obsolete \n"), "obsolete");
    EXPECT_EQ(cancel_reason_trim("two words"), "two words");
}

// A project "p" with a board-ordered "ready" column of three tasks whose orders are all 1,
// one proposed task and one done task.
struct Board_Fixture : ::testing::Test {
    store_tree::Tree tree;
    App_State app;
    // Index into the snapshot's projects, -1 until SetUp has loaded the tree.
    int64_t project = -1;

    void SetUp() override {
        tree.file("p/docs/tasks/0001-a.md", store_tree::task(R"("id": 1, "title": "A", "status": "ready", "order": 1)"));
        tree.file("p/docs/tasks/0002-b.md", store_tree::task(R"("id": 2, "title": "B", "status": "ready", "order": 1)"));
        tree.file("p/docs/tasks/0003-c.md", store_tree::task(R"("id": 3, "title": "C", "status": "ready", "order": 1)"));
        tree.file("p/docs/tasks/0004-d.md", store_tree::task(R"("id": 4, "title": "D", "status": "proposed")"));
        tree.file("p/docs/tasks/0005-e.md", store_tree::task(R"("id": 5, "title": "E", "status": "done")"));
        app_load::load(app, tree.root());
        project = app_load::project_index(app, "p");
        // A fatal failure in SetUp keeps the test body from running, so the helpers below never
        // index the snapshot with a negative project.
        ASSERT_GE(project, 0);
        app.store.selected_project = project;
    }
    // `id` must be one of the five written in SetUp, since the index found is used unchecked. The
    // reference points into the snapshot.
    const Task& task(int64_t id) {
        return app.store.snapshot.projects[size_t(project)].tasks[size_t(app_load::task_index(app, project, id))];
    }
    int64_t column(const std::vector<Board_Column>& columns, std::string_view key) {
        for (size_t c = 0; c < columns.size(); c++)
            if (columns[c].key == key) return int64_t(c);
        return -1;
    }
    // Passes the task's present status as the one the drag began with, so the move is not refused
    // as stale. `index` counts places with the moved card taken out: for A in [A, B, C], 2 means
    // after B and C.
    void move(int64_t id, std::string_view key, int64_t index) {
        const auto columns = board_readiness_columns(app, project);
        board_move(app, project, columns, task(id).path, task(id).fields.status, column(columns, key), index);
    }
    // One entry per queued edit, in queue order: the four digits that start the file name, then
    // the status and the order only where the edit sets them.
    std::string edits() {
        std::string out;
        for (const Task_Edit& e : app.queued.edits) {
            out += e.path.substr(e.path.rfind('/') + 1, 4);
            if (!e.status.empty()) out += " " + e.status;
            if (e.order) out += " order " + std::to_string(*e.order);
            out += "; ";
        }
        return out;
    }
};

TEST_F(Board_Fixture, MovesQueueTheStatusAndOnlyTheOrdersThatChange) {
    move(1, "ready", 2);  // A two places down; [1,1,1] becomes strictly increasing
    EXPECT_EQ(edits(), "0003 order 2; 0001 order 3; ");
    // Clearing drops the edits unwritten and the snapshot is not reloaded, so the next move starts
    // again from three orders of 1. That is why A keeps 1 below, D takes 2, and B and C become 3
    // and 4.
    app.queued.edits.clear();
    move(4, "ready", 1);  // D from proposed into the middle: one more than the highest order
    EXPECT_EQ(edits(), "0004 ready order 2; 0002 order 3; 0003 order 4; ");
    app.queued.edits.clear();
    move(4, "done", 0);
    EXPECT_EQ(edits(), "0004 done; ");
    EXPECT_TRUE(app.views.board.focus_pending) << "the focus follows the card into done";
    EXPECT_EQ(app.views.board.focus_path, task(4).path);
    app.queued.edits.clear();
    move(5, "done", 0);
    EXPECT_EQ(edits(), "") << "reordering inside done does nothing";
    EXPECT_TRUE(app.shell.status_message.empty());
}

TEST_F(Board_Fixture, CanceledOpensThePromptAndRefusalsWriteNothing) {
    move(4, "canceled", 0);
    EXPECT_TRUE(app.views.cancel_prompt.open);
    EXPECT_EQ(app.views.cancel_prompt.path, task(4).path);
    EXPECT_TRUE(app.queued.edits.empty());

    app.views.board.group = Board_Group::Readiness;
    const auto grouped = board_readiness_columns(app, project);
    // The status given matches the task's, so the refusal comes from the grouping and not from a
    // stale drag.
    board_move(app, project, grouped, task(1).path, "ready", 0, 0);
    EXPECT_EQ(app.shell.status_message, "Grouped by readiness: choose Group by status to move tasks");
    EXPECT_TRUE(app.queued.edits.empty());
}

TEST_F(Board_Fixture, AMoveOfATaskThatAnotherWriterChangedOrRemovedWritesNothing) {
    // Nothing on disk changes here. The conflict is made by handing board_move a starting status,
    // "in-progress", that differs from the "proposed" in the snapshot.
    const auto columns = board_readiness_columns(app, project);
    const std::string path = task(4).path;
    // The drag began while D was "proposed"; an agent made it "ready" before the drop.
    board_move(app, project, columns, path, "in-progress", column(columns, "ready"), 0);
    EXPECT_EQ(app.shell.status_message, "The task changed on disk meanwhile: nothing was moved");
    // Cleared so that the second refusal has to set the message itself. Its path names a file the
    // fixture never wrote, which stands for a removed task.
    app.shell.status_message.clear();
    board_move(app, project, columns, tree.path("p/docs/tasks/0009-gone.md"), "proposed", column(columns, "ready"), 0);
    EXPECT_EQ(app.shell.status_message, "The task changed on disk meanwhile: nothing was moved");
    EXPECT_TRUE(app.queued.edits.empty());
}

TEST(BoardColumns, AStatusListedTwiceGivesOneColumn) {
    store_tree::Tree tree;
    tree.file("p/docs/tasks/tasks.json", R"({"statuses": ["ready", "ready", "done"]})");
    tree.file("p/docs/tasks/0001-a.md", store_tree::task(R"("id": 1, "title": "A", "status": "ready")"));
    App_State app;
    app_load::load(app, tree.root());
    const int64_t p = app_load::project_index(app, "p");
    ASSERT_GE(p, 0);
    const auto columns = board_readiness_columns(app, p);
    int64_t ready = 0;
    // Counts over all the columns, because a search that stops at the first match would not notice
    // a second "ready".
    for (const Board_Column& c : columns) ready += c.key == "ready";
    EXPECT_EQ(ready, 1);
}

}  // namespace
