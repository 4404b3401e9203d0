// tests/varnel/views/write_x_test.cpp: a move that renumbers a long column in the real program
// on the X server: Shift+Right into a board-ordered column of 3,000 cards rewrites nearly all
// of them, while an agent holds some of the files open for writing (each such file is waited
// for before it is given up, which keeps the batch going for seconds). Meanwhile the card is
// on its way at once and a key switches the view, both before the batch has written its
// files; at the end every file that was free holds its new order and the held ones their old
// text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/format.h"
#include "renderer/surface.h"
#include "tests/varnel/shell/shell_process.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/task.h"

// Last: Xlib's macros (None, Success, Status) would clash with the names above.
#include "tests/varnel/shell/window_test.h"

namespace {

using XWrite = shell_test::Window_Test;
using namespace varnel;

constexpr int cards = 3000;
constexpr int held_every = 75;  // every 75th card is held open by an agent: 40 files

std::string card_name(int id) { return base::format("%04d-card.md", id); }

std::string card_text(int id) {
    return base::format("---\n{\"id\": %d, \"title\": \"Card %d\", \"status\": \"ready\", \"order\": 0}\n---\nBody.\n",
                        id, id);
}

// Writes the window's pixels as an image for a person to look at.
void picture(Display* d, Window w, const XWindowAttributes& attrs, const char* name) {
    std::vector<uint32_t> pixels = shell_test::x_window_pixels(d, w);
    if (pixels.size() != size_t(attrs.width) * size_t(attrs.height)) return;
    renderer::Surface* s = renderer::surface_create(attrs.width, attrs.height);
    if (!s || !s->pixels) return renderer::surface_destroy(s);
    for (size_t i = 0; i < pixels.size(); i++) s->pixels[i] = 0xFF000000u | pixels[i];
    renderer::surface_save_bmp(s, std::string(VARNEL_TEST_OUTPUT "/") + name);
    renderer::surface_destroy(s);
}

TEST_F(XWrite, ALongRenumberingLeavesTheWindowDrawingAndTakingKeys) {
    const std::string tasks = "home/big/docs/tasks/";
    for (int id = 1; id <= cards; id++) tree.file(tasks + card_name(id), card_text(id));
    tree.file(tasks + "3001-moved.md", "---\n{\"id\": 3001, \"title\": \"Moved\", \"status\": \"proposed\"}\n---\nBody.\n");
    tree.file("config/varnel/settings.json",
              "{\"selected_project\": \"big\", \"view_mode\": \"list\", \"selected_task\": \"3001 \u2014 Moved\", "
              "\"update_check_disabled\": true}");
    // The agent's open files: a replace would lose what it writes through them, so each is
    // waited for and then left alone.
    std::vector<int> held;
    for (int id = held_every; id <= cards; id += held_every)
        held.push_back(::open(tree.path(tasks + card_name(id)).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    const auto release = [&] {
        for (int& fd : held)
            if (fd >= 0) ::close(fd), fd = -1;
    };

    ASSERT_TRUE(open_window());
    focus();
    // The files the batch has written so far: those whose order is no longer 0.
    const auto written = [&] {
        int n = 0;
        for (int id = 2; id <= cards; id++) n += read_task(tree.path(tasks + card_name(id))).fields.order != 0;
        return n;
    };
    const int free_files = cards - 1 - int(held.size());  // the first card keeps its order 0

    // The board, with the focus on the selected card.
    ASSERT_EQ(xdotool({"key", "ctrl+3"}), 0);
    std::vector<uint32_t> board;
    ASSERT_TRUE(shell_test::x_window_settle(d, w, &board));
    picture(d, w, attrs, "write-x-board.bmp");

    // The move: the picture changes at once, while the files are still being written.
    ASSERT_EQ(xdotool({"key", "shift+Right"}), 0);
    ASSERT_TRUE(shell_test::wait_until([&] { return shell_test::x_window_pixels(d, w) != board; }, 20000))
        << "the window never showed the move";
    picture(d, w, attrs, "write-x-moving.bmp");
    const int written_when_moving = written();
    EXPECT_LT(written_when_moving, free_files) << "the move was shown only once its files were written";

    // A key is answered while the batch goes on: the List view replaces the board.
    std::vector<uint32_t> moved;
    ASSERT_TRUE(shell_test::x_window_settle(d, w, &moved));
    ASSERT_EQ(xdotool({"key", "ctrl+2"}), 0);
    ASSERT_TRUE(shell_test::wait_until([&] { return shell_test::x_window_pixels(d, w) != moved; }, 20000))
        << "the key was never answered";
    const int written_when_answered = written();
    picture(d, w, attrs, "write-x-list.bmp");
    EXPECT_LT(written_when_answered, free_files) << "the key was answered only once the files were written";

    // The batch ends: every free file has its new order, the held ones are as they were.
    ASSERT_TRUE(shell_test::wait_until([&] { return written() == free_files; }, 120000)) << written() << " written";
    release();
    for (int id = held_every; id <= cards; id += held_every)
        EXPECT_EQ(tree.read(tasks + card_name(id)), card_text(id)) << card_name(id);
    EXPECT_EQ(read_task(tree.path(tasks + card_name(2))).fields.order, 1);
    EXPECT_EQ(read_task(tree.path(tasks + "3001-moved.md")).fields.status, "ready");
    close_window();
}

}  // namespace
