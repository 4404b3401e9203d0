// tests/varnel/views/board_x_test.cpp: the road of one change in the real program on the X
// server, driven with xdotool: a click on "Kanban" shows the board with the focus on the
// selected card, Shift+Right moves that card into the next column, and a card dragged with the
// mouse into another column is written back with its header in the canonical layout and its
// body byte for byte. The program's own write moves its card untinted (it is not an outside
// change), while files another process writes meanwhile are read again, tinted, and can be
// dragged in their turn. The focus follows a card that moves, and Enter archives from the
// archive prompt; the prompts over the board give the keys back when they close.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/fs.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/shell/shell_process.h"
#include "tests/varnel/store/store_tree.h"
#include "ui/context.h"
#include "ui/id.h"
#include "varnel/shell/app_build.h"
#include "varnel/store/task.h"
#include "varnel/views/board.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include "tests/varnel/shell/window_test.h"

namespace {

using XBoard = shell_test::Window_Test;
using namespace varnel;
using shell_test::now_ms;
using store_tree::task;
using store_tree::task_text;

constexpr std::string_view body = "## Outcome\n\nThe body stays byte for byte: \u00e9\u00e8 \u2014 \"quoted\".\n";

const char* const files[][2] = {
    {"0001-first.md", R"("id": 1, "title": "First", "zeta": [1, 2], "status": "proposed", "area": "ui", "alpha": {"x": true})"},
    {"0002-second.md", R"("id": 2, "title": "Second", "status": "ready", "order": 1)"},
    {"0003-third.md", R"("id": 3, "title": "Third", "status": "ready", "order": 2)"},
};

// The List with "Mover" selected, and a task closed long ago that the archive line offers.
constexpr std::string_view settings_on_mover =
    "{\"selected_project\": \"game\", \"view_mode\": \"list\", \"selected_task\": \"0001 \u2014 Mover\", "
    "\"update_check_disabled\": true}";
constexpr std::string_view old_done = R"("id": 40, "title": "Old", "status": "done", "finished": "2020-01-02")";

constexpr std::string_view settings_start =
    "{\"selected_project\": \"game\", \"view_mode\": \"list\", \"selected_task\": \"0002 \u2014 Second\", "
    "\"update_check_disabled\": true}";

// The header's fields of a task file (empty when it does not read), and its text after the header.
struct Read_Back {
    Task_Fields fields;
    std::string rest;
};
Read_Back read_back(const std::string& text) {
    Read_Back r;
    const Frontmatter front = split_frontmatter(text);
    if (!front.ok) return r;
    r.rest = text.substr(size_t(front.body));
    (void)read_task_fields(front.header, &r.fields);
    return r;
}

// The header of "First" after its move into "Ready" at `order`, as the write-back lays every
// header out: the fourteen known keys in their fixed order, then the others sorted by name.
std::string first_moved(int64_t order) {
    return base::format(
        "---\n{\n  \"id\": 1,\n  \"title\": \"First\",\n  \"status\": \"ready\",\n  \"hardness\": \"\",\n"
        "  \"area\": \"ui\",\n  \"tags\": [],\n  \"order\": %lld,\n  \"blocked_by\": [],\n  \"created\": null,\n"
        "  \"started\": null,\n  \"finished\": null,\n  \"reason\": null,\n  \"running\": null,\n  \"branch\": null,\n"
        "  \"alpha\": {\n    \"x\": true\n  },\n  \"zeta\": [\n    1,\n    2\n  ]\n}\n---\n%.*s",
        (long long)order, int(body.size()), body.data());
}

// The names of the files in a folder that some process opened, as the kernel reports them.
class Opened {
public:
    explicit Opened(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
    }
    ~Opened() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Takes in the reports waiting; whether `name` was opened since the last `forget`.
    bool has(const std::string& name) {
        alignas(inotify_event) char buffer[8192];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len) names_.insert(e->name);
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        return names_.contains(name);
    }
    void forget() {
        (void)has("");
        names_.clear();
    }

private:
    int fd_;
    std::set<std::string> names_;
};

// Where an element lies in the window: the project's files as they are now, built headless in
// the view at the window's size with the in-window menu bar the program draws. The key path
// is made from the twin's tasks folder (its paths name the cards).
using Key_Path = std::function<std::vector<std::string>(const std::string& tasks_folder)>;
ui::Rect laid_out(const std::vector<std::pair<std::string, std::string>>& now, View_Mode mode, int64_t width,
                  int64_t height, const Key_Path& keys) {
    shell_test::Shell twin(false);
    for (const auto& [name, text] : now) twin.tree.file("projects/game/docs/tasks/" + name, text);
    twin.discover();
    twin.app.views.view_mode = mode;
    twin.app.shell.menu_bar.drawn = true;
    const ui::Rect window{0, width, 0, height};
    for (int i = 0; i < 30; i++) app_build(&twin.runner->ui, twin.app, window, {});
    uint64_t id = 0;
    for (const std::string& key : keys(twin.tree.path("projects/game/docs/tasks/"))) id = ui::id_derive(id, key);
    const ui::Element* e = ui::context_element(&twin.runner->ui, id);
    return e ? e->bounds : ui::Rect{};
}

// A card on the board, in the column of the status.
ui::Rect card_at(const std::vector<std::pair<std::string, std::string>>& now, int64_t width, int64_t height,
                 std::string_view status, std::string_view name) {
    return laid_out(now, View_Mode::Board, width, height, [&](const std::string& folder) {
        const std::string project = folder.substr(0, folder.rfind("/docs/tasks/"));
        return std::vector<std::string>{"shell", "board", "columns", "column-" + std::string(status), "content",
                                        board_cards_key(project), "list", "task-" + folder + std::string(name)};
    });
}

TEST_F(XBoard, KeyboardAndDragMovesRewriteOnlyTheHeaderOfTheMovedTask) {
    const std::string tasks = "home/game/docs/tasks/";
    for (const auto& f : files) tree.file(tasks + f[0], task(f[1], body));
    tree.file("config/varnel/settings.json", settings_start);
    ASSERT_TRUE(open_window());
    focus();

    const std::string win = std::to_string(w);
    const auto file = [&](std::string_view name) { return tree.read(tasks + std::string(name)); };
    std::vector<std::string> names;
    for (const auto& f : files) names.emplace_back(f[0]);
    const auto files_now = [&] {
        std::vector<std::pair<std::string, std::string>> now;
        for (const std::string& name : names) now.emplace_back(name, file(name));
        return now;
    };
    const auto status_is = [&](std::string_view name, std::string_view status) {
        return shell_test::wait_until([&] { return read_back(file(name)).fields.status == status; });
    };
    const auto untouched = [&](std::string_view name, std::string_view fields) {
        EXPECT_EQ(file(name), task(fields, body)) << name << " is not touched";
    };
    const auto centre = [](ui::Rect r) { return ui::Point{(r.l + r.r) / 2, (r.t + r.b) / 2}; };
    const auto drag = [&](ui::Point from, ui::Point to) {
        ASSERT_EQ(xdotool({"mousemove", "--window", win, std::to_string(from.x), std::to_string(from.y), "mousedown", "1"}), 0);
        for (int64_t step = 1; step <= 8; step++) {
            const int64_t x = from.x + (to.x - from.x) * step / 8, y = from.y + (to.y - from.y) * step / 8;
            ASSERT_EQ(xdotool({"mousemove", "--window", win, std::to_string(x), std::to_string(y), "sleep", "0.03"}), 0);
        }
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    };

    // A click on "Kanban" shows the board with the focus on the selected card; Shift+Right
    // moves that card from "Ready" into "In progress", which dates its start.
    const ui::Rect kanban = laid_out(files_now(), View_Mode::List, attrs.width, attrs.height, [](const std::string&) {
        return std::vector<std::string>{"shell", "window-title", "title-center", "mode-switch", "mode-board"};
    });
    ASSERT_GT(ui::rect_width(kanban), 0);
    ASSERT_EQ(xdotool({"mousemove", "--window", win, std::to_string(centre(kanban).x), std::to_string(centre(kanban).y),
                       "click", "1"}),
              0);
    usleep(300000);
    ASSERT_EQ(xdotool({"key", "shift+Right"}), 0);
    ASSERT_TRUE(status_is("0002-second.md", "in-progress")) << file("0002-second.md");
    {
        const Read_Back second = read_back(file("0002-second.md"));
        EXPECT_FALSE(second.fields.started.empty()) << file("0002-second.md");
        EXPECT_EQ(second.fields.title, "Second");
        EXPECT_EQ(second.rest, body);
    }
    untouched("0001-first.md", files[0][1]);
    untouched("0003-third.md", files[2][1]);

    // The card "First" dragged below "Third": pressed, moved past the drag threshold and on in
    // steps (each a motion event of its own), released in "Ready" under the last card.
    const ui::Rect first = card_at(files_now(), attrs.width, attrs.height, "proposed", "0001-first.md");
    const ui::Rect third = card_at(files_now(), attrs.width, attrs.height, "ready", "0003-third.md");
    ASSERT_GT(ui::rect_width(first), 0);
    ASSERT_GT(ui::rect_width(third), 0);
    drag(centre(first), {centre(third).x, third.b + 30});
    ASSERT_TRUE(status_is("0001-first.md", "ready")) << file("0001-first.md");
    const int64_t written = now_ms();
    const Read_Back moved = read_back(file("0001-first.md"));
    EXPECT_GT(moved.fields.order, 2) << "after Third: " << file("0001-first.md");
    EXPECT_EQ(file("0001-first.md"), first_moved(moved.fields.order));
    untouched("0003-third.md", files[2][1]);

    // The program's own write is no outside change: the card it moved lands untinted. Its
    // flight starts at the drop and ends within a moment; a tint would start once the write
    // was read back and keep the card changing for two seconds. So the card's pictures, taken
    // from the write on, stop changing well before two seconds after it. (A loaded machine
    // may show the end of the flight late, never a tint early.)
    const ui::Rect landed = card_at(files_now(), attrs.width, attrs.height, "ready", "0001-first.md");
    ASSERT_GT(ui::rect_width(landed), 0);
    std::vector<std::pair<int64_t, std::vector<uint32_t>>> pictures;
    do {
        pictures.emplace_back(now_ms(), pixels_in(landed));
        usleep(50000);
    } while (now_ms() - written < 3500);
    int64_t last_change = written;
    for (const auto& [taken, picture] : pictures)
        if (picture != pictures.back().second) last_change = taken;
    EXPECT_LT(last_change - written, 1700) << "the card moved by the program is tinted as an outside change";

    // Another process puts a new task in place and rewrites "Third" into "In progress", after
    // "Second": the program reads both files again (the kernel sees it open them) and tints
    // the card of the rewritten one.
    Opened opened(tree.path(tasks));
    ASSERT_TRUE(opened.ok());
    const std::string fourth_fields = R"("id": 4, "title": "Fourth", "status": "proposed")";
    tree.file("incoming/0004-fourth.md", task(fourth_fields, body));
    tree.file("incoming/0003-third.md", task_text(3, "Third, rewritten", "in-progress", R"(, "order": 10)", body));
    opened.forget();
    ASSERT_EQ(shell_test::run_program("/bin/mv", {tree.path("incoming/0004-fourth.md"), tree.path("incoming/0003-third.md"),
                                                  tree.path(tasks)},
                                      tree.root(), {}),
              0);
    names.emplace_back("0004-fourth.md");
    ASSERT_TRUE(shell_test::wait_until([&] { return opened.has("0003-third.md") && opened.has("0004-fourth.md"); }))
        << "the files another process wrote are not read again";
    const ui::Rect rewritten = card_at(files_now(), attrs.width, attrs.height, "in-progress", "0003-third.md");
    ASSERT_GT(ui::rect_width(rewritten), 0);
    usleep(500000);
    const std::vector<uint32_t> rewritten_early = pixels_in(rewritten);
    usleep(1200000);
    EXPECT_FALSE(pixels_in(rewritten) == rewritten_early) << "the card another process moved is not tinted";

    // The new card dragged between "Second" and "Third" in "In progress": its status and
    // place are written, and "Third" (known to be there only from the other writer's file)
    // moves one order down behind it, keeping that writer's title and the body.
    const ui::Rect fourth = card_at(files_now(), attrs.width, attrs.height, "proposed", "0004-fourth.md");
    const ui::Rect second = card_at(files_now(), attrs.width, attrs.height, "in-progress", "0002-second.md");
    ASSERT_GT(ui::rect_width(fourth), 0);
    ASSERT_GT(ui::rect_width(second), 0);
    ASSERT_LT(second.b, rewritten.t) << "Second stands above the rewritten Third";
    drag(centre(fourth), {centre(second).x, (second.b + rewritten.t) / 2});
    ASSERT_TRUE(status_is("0004-fourth.md", "in-progress")) << file("0004-fourth.md");
    // The edits of one drop are written one file after another.
    EXPECT_TRUE(shell_test::wait_until([&] {
        return read_back(file("0003-third.md")).fields.order > read_back(file("0004-fourth.md")).fields.order;
    }));
    {
        const Read_Back new_card = read_back(file("0004-fourth.md"));
        const Read_Back after = read_back(file("0003-third.md"));
        const int64_t second_order = read_back(file("0002-second.md")).fields.order;
        EXPECT_FALSE(new_card.fields.started.empty()) << file("0004-fourth.md");
        EXPECT_EQ(new_card.rest, body);
        EXPECT_LT(second_order, new_card.fields.order);
        EXPECT_LT(new_card.fields.order, after.fields.order) << file("0003-third.md");
        EXPECT_EQ(after.fields.title, "Third, rewritten");
        EXPECT_EQ(after.fields.status, "in-progress");
        EXPECT_EQ(after.rest, body);
    }

    close_window();
}

// The focus stays on a card that moves: into "Done", where its finished date places it;
// after another process moved it; to the end of a long column. The archive line under the
// "done" cards opens the prompt with the focus on Archive, so Enter archives. Each step is
// seen in the files the next key writes.
TEST_F(XBoard, TheFocusFollowsAMovedCardAndEnterArchives) {
    const std::string tasks = "home/game/docs/tasks/";
    const auto mover = [](std::string_view status) {
        return task_text(1, "Mover", status, R"(, "order": 1)", body);
    };
    tree.file(tasks + "0001-mover.md", mover("in-progress"));
    constexpr int64_t ready = 30;  // far more than the column shows
    for (int64_t id = 2; id < 2 + ready; id++)
        tree.file(tasks + base::format("%04lld-ready.md", (long long)id),
                  task_text(id, base::format("Ready %lld", (long long)id), "ready",
                            base::format(R"(, "order": %lld)", (long long)id), body));
    tree.file(tasks + "0040-old.md", task(old_done, body));
    tree.file("config/varnel/settings.json", settings_on_mover);
    ASSERT_TRUE(open_window());
    focus();

    const auto file = [&] { return read_back(tree.read(tasks + "0001-mover.md")).fields; };
    const auto status_is = [&](std::string_view status) {
        return shell_test::wait_until([&] { return file().status == status; });
    };

    // The board opens with the focus on the selected card; into "Done" and back out again.
    ASSERT_TRUE(keys({"ctrl+3", "shift+Right"}));
    ASSERT_TRUE(status_is("done")) << tree.read(tasks + "0001-mover.md");
    ASSERT_TRUE(keys({"shift+Left"}));
    EXPECT_TRUE(status_is("in-progress")) << "the card moved into Done keeps the focus";

    // Another process moves the card back to "Proposed"; the focus follows it there, and on
    // into "Ready", to the end of the long column, and one place up.
    Opened opened(tree.path(tasks));
    ASSERT_TRUE(opened.ok());
    tree.file("incoming/0001-mover.md", mover("proposed"));
    opened.forget();
    ASSERT_EQ(shell_test::run_program("/bin/mv", {tree.path("incoming/0001-mover.md"), tree.path(tasks)}, tree.root(), {}), 0);
    ASSERT_TRUE(shell_test::wait_until([&] { return opened.has("0001-mover.md"); }));
    usleep(300000);
    ASSERT_TRUE(keys({"shift+Right"}));
    ASSERT_TRUE(status_is("ready")) << "the card another process moved keeps the focus";
    const int64_t last = file().order;
    EXPECT_GT(last, 1 + ready) << "after every ready card";
    ASSERT_TRUE(keys({"shift+Up"}));
    EXPECT_TRUE(shell_test::wait_until([&] { return file().order < last; })) << tree.read(tasks + "0001-mover.md");

    // Right skips the empty "In progress" to "Old" in "Done"; Down reaches the archive line,
    // Enter opens the prompt and Enter again archives.
    ASSERT_TRUE(keys({"Right", "Down", "Return"}));
    ASSERT_TRUE(keys({"Return"}));
    EXPECT_TRUE(shell_test::wait_until([&] { return base::is_regular_file(tree.path(tasks + "archive/0040-old.md")); }))
        << "Enter in the prompt archives";

    close_window();
}

// The prompts over the board give the keys back when they close: the card canceled through
// the reason prompt (by Shift+Right, or by its item menu) keeps the focus in its new column,
// and once the archive prompt archived the card under the focus, the focus stands on the
// column's last card. Each time the next Shift+Left moves the card that has it.
TEST_F(XBoard, ThePromptsOverTheBoardGiveTheKeysBack) {
    const std::string tasks = "home/game/docs/tasks/";
    tree.file(tasks + "0001-mover.md", task_text(1, "Mover", "in-progress", R"(, "order": 1)", body));
    tree.file(tasks + "0002-other.md", task_text(2, "Other", "in-progress", R"(, "order": 2)", body));
    tree.file(tasks + "0040-old.md", task(old_done, body));
    tree.file("config/varnel/settings.json", settings_on_mover);
    ASSERT_TRUE(open_window());
    focus();
    const auto status_is = [&](std::string_view name, std::string_view status) {
        return shell_test::wait_until(
            [&] { return read_back(tree.read(tasks + std::string(name))).fields.status == status; });
    };

    // Shift+Right into "Done" and on into "Canceled", a reason and Enter.
    ASSERT_TRUE(keys({"ctrl+3", "shift+Right"}));
    ASSERT_TRUE(status_is("0001-mover.md", "done"));
    ASSERT_TRUE(keys({"shift+Right"}));
    ASSERT_EQ(xdotool({"type", "obsolete"}), 0);
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(status_is("0001-mover.md", "canceled"));
    ASSERT_TRUE(keys({"shift+Left"}));
    EXPECT_TRUE(status_is("0001-mover.md", "done")) << "the card canceled by Shift+Right lost the keys";

    // "Other" through its item menu: its last row is "Mark hard", "Move to Canceled" stands
    // three above it.
    ASSERT_TRUE(keys({"Left", "shift+F10", "End", "Up", "Up", "Up", "Return"}));
    ASSERT_EQ(xdotool({"type", "duplicate"}), 0);
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(status_is("0002-other.md", "canceled")) << tree.read(tasks + "0002-other.md");
    ASSERT_TRUE(keys({"shift+Left"}));
    EXPECT_TRUE(status_is("0002-other.md", "done")) << "the card canceled from its item menu lost the keys";

    // The archive line under "Done"'s last card, Enter, Enter: "Old" is archived, the focus
    // stands on the last card left, which Shift+Left moves.
    ASSERT_TRUE(keys({"End", "Down", "Return", "Return"}));
    ASSERT_TRUE(shell_test::wait_until([&] { return base::is_regular_file(tree.path(tasks + "archive/0040-old.md")); }));
    ASSERT_TRUE(keys({"shift+Left"}));
    EXPECT_TRUE(shell_test::wait_until([&] {
        return read_back(tree.read(tasks + "0001-mover.md")).fields.status == "in-progress" ||
               read_back(tree.read(tasks + "0002-other.md")).fields.status == "in-progress";
    })) << "the keys were lost after the archive prompt";

    close_window();
}

}  // namespace
