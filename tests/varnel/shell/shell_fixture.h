// tests/varnel/shell/shell_fixture.h: the shell's headless fixture: an application state over a
// small project tree, and a window runner whose platform calls go to a recorder instead of
// an X server (presents, titles, cursors, text input, folder choosers, the watched descriptor)
// with a fake clock.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/app_state.h"
#include "varnel/shell/native_runner.h"

namespace shell_test {

// What the frames asked of the platform.
struct Recorder {
    struct Present {
        bool pixels = false;  // false: the window was told to show nothing
        int32_t width = 0, height = 0, stride = 0;
    };
    std::vector<Present> presents;
    std::vector<std::string> titles;
    std::vector<Native_Cursor> cursors;
    int64_t text_input_calls = 0;
    std::vector<std::string> chooser_titles, chooser_starts;
    std::string chooser_answer;  // empty: the chooser is cancelled
    int watch_fd = -1;           // the descriptor the run loop was told to wait on
    std::function<void()> during_frame;  // runs inside the frame, after the build
    uint64_t clock_ns = 1'000'000'000;

    int64_t pixel_presents() const;
};

class Shell {
public:
    // A project "api" with two tasks under a folder of projects, unless `empty`.
    explicit Shell(bool with_project = true);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    store_tree::Tree tree;
    varnel::App_State app;
    varnel::Native_Runner* runner = nullptr;
    Recorder recorder;

    // Discovers the roots as the start-up does (selection included).
    void discover();
    // One frame for a window of the size, visible unless told otherwise, without a known
    // position (so no placement is noted).
    int32_t frame(int32_t width = 1280, int32_t height = 760, bool viewable = true, double scale = 1.0);
    static Native_Window_Info info(int32_t width, int32_t height, bool viewable = true, double scale = 1.0);

    std::string task_path(int index) const;
};

using store_tree::task_text;

}  // namespace shell_test
