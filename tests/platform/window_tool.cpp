// tests/platform/window_tool.cpp: opens a window titled "Varnel" that shows a presented test
// pattern sized to the window, and closes when the window manager asks (WM_DELETE_WINDOW).
#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "tests/platform/test_pattern.h"

namespace {

struct Tool {
    Native_Window* window = nullptr;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    bool closing = false;
};

void on_event(void* user, const Native_Event* event) {
    auto* tool = static_cast<Tool*>(user);
    if (event->kind == Native_Event_Kind::Close_Requested) tool->closing = true;
}

int32_t on_frame(void* user, Native_Window_Info* info) {
    auto* tool = static_cast<Tool*>(user);
    if (tool->closing) return -2;
    if (info->width != tool->width || info->height != tool->height) {
        // The window must let go of the old pixels before they are freed.
        native_window_present(tool->window, nullptr, 0, 0, 0);
        tool->width = info->width;
        tool->height = info->height;
        tool->pixels.assign(size_t(tool->width) * size_t(tool->height), 0);
        for (int y = 0; y < tool->height; y++) {
            for (int x = 0; x < tool->width; x++)
                tool->pixels[size_t(y) * size_t(tool->width) + size_t(x)] = test_pattern_pixel(x, y);
        }
        native_window_present(tool->window, tool->pixels.data(), tool->width, tool->height,
                              tool->width * 4);
    }
    return -1;
}

}  // namespace

int main() {
    Tool tool;
    Native_Window_Info info = {};
    info.width = 1280;
    info.height = 760;
    tool.window = native_window_create(&tool, "Varnel", on_event, on_frame, info);
    if (!tool.window) {
        fprintf(stderr, "Varnel could not open its window\n");
        return 1;
    }
    native_window_install_menu(tool.window, "Varnel", nullptr, 0);
    native_window_run(tool.window);
    native_window_destroy(tool.window);
    return 0;
}
