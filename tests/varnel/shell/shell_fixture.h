// tests/varnel/shell/shell_fixture.h: the shell's headless fixture: an application state over a
// small project tree, and a window runner whose platform calls go to a recorder instead of
// an X server (presents, the window's buffer, titles, cursors, text input, folder choosers, the
// watched descriptor) with a fake clock.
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
        bool from_buffer = false;  // the pixels were the window's buffer
        bool waited = false;       // the buffer was waited for since the last present
        uint64_t hash = 0;         // FNV-1a of the pixels' rows, with `hash_pixels`
    };
    std::vector<Present> presents;
    // The window's own buffer, as a window on a local X server has (shared memory): when
    // `shares`, each call for a size makes a new zeroed one. Without, the window has none.
    bool shares = false;
    std::vector<uint32_t> buffer;
    int64_t buffer_calls = 0;
    bool buffer_waited = false;
    bool hash_pixels = false;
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
