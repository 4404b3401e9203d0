// varnel/shell/native_runner.h: the record behind the window's user data, which the platform layer
// hands to both window callbacks, and the application's side of the platform services that
// take it as their user data: the clipboard, revealing a folder, waking the loop and the key
// table. Everything here runs on the main thread except native_wake.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "renderer/renderer.h"
#include "ui/context.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "varnel/shell/fallback_fonts.h"
#include "varnel/shell/frame_ahead.h"
#include "varnel/shell/frame_keep.h"

namespace varnel {

struct App_State;

// The platform calls a frame makes, so that tests can run frames against a fake platform.
// The default is the platform layer itself.
struct Native_Platform {
    bool (*present)(Native_Window* window, const void* pixels, int32_t width, int32_t height,
                    int32_t stride) = native_window_present;
    // The window's own pixel buffer that frames are drawn into (null: the surface's memory is
    // the runner's) and the wait before drawing into it again.
    void* (*buffer)(Native_Window* window, int32_t width, int32_t height, int32_t* stride) = native_window_buffer;
    void (*buffer_wait)(Native_Window* window) = native_window_buffer_wait;
    void (*set_cursor)(Native_Window* window, Native_Cursor cursor) = native_window_set_cursor;
    void (*set_title)(Native_Window* window, const char* title) = native_window_set_title;
    void (*set_text_input)(Native_Window* window, bool enabled, bool reset, int32_t x, int32_t y,
                           int32_t width, int32_t height) = native_window_set_text_input;
    char* (*choose_folder)(Native_Window* window, const char* title,
                           const char* start_folder) = native_window_choose_folder;
    void (*watch_fd)(Native_Window* window, int fd) = native_window_watch_fd;
    void (*string_free)(char* text) = native_string_free;
    // The monotonic clock in nanoseconds (frame timing, the placement's delayed save).
    uint64_t (*clock)(void* user) = nullptr;
    void* clock_user = nullptr;
};

// The renderer's context and frame, each released through its own procedures.
struct Renderer_Release {
    void operator()(renderer::Context* context) const;
};
struct Frame_Release {
    void operator()(renderer::Frame* frame) const;
};

// The runner owns what it makes. Its members go in the reverse of their order here: the window
// first, then the frame, the toolkit context, the renderer the toolkit measures with and last
// the fallback fonts it draws with (their bytes are mapped by the finder). The surface goes
// before all of them, through frame_surface_release, once the window shows nothing of it.
struct Native_Runner {
    std::unique_ptr<Fallback_Worker> fonts;  // null: the built-in faces alone
    std::unique_ptr<renderer::Context, Renderer_Release> renderer;
    ui::Context ui;
    bool ui_open = false;  // ui::context_init ran on `ui`
    std::unique_ptr<renderer::Frame, Frame_Release> frame;
    Frame_Ahead ahead;  // Home's first frame built ahead, over the renderer and before it goes
    Native_Window* window = nullptr;  // the platform's window, destroyed with the runner
    renderer::Surface* surface = nullptr;  // made by the first frame, remade on size changes
    bool surface_shared = false;  // its pixels are the window's buffer, read by the server
    App_State* state = nullptr;
    std::vector<ui::Input_Event> input;  // queued by app_input for the next frame
    std::vector<std::string> drops;      // dropped paths for the next frame
    Native_Window_Info info = {};        // of the last frame that rendered
    float scale = 1;
    bool running = true;  // false once the window was asked to close
    ui::Cursor cursor = ui::Cursor::Arrow;
    std::string title;
    int watch_fd = -1;  // the descriptor the run loop was last told to wait on
    Native_Platform platform;
    std::atomic<bool> woken = false;  // a worker asked for a frame (native_wake) since the last one
    Frame_Keep keep;                  // what the last built picture was made from

    Native_Runner() = default;
    Native_Runner(const Native_Runner&) = delete;
    Native_Runner& operator=(const Native_Runner&) = delete;
    ~Native_Runner();
};

// The runner's monotonic clock.
uint64_t runner_now_ns(const Native_Runner& runner);

// The toolkit key of a platform key code; Unknown for 0 and any code outside the table.
ui::Key native_key_to_ui_key(Native_Key key);

// The UI context's clipboard procedures; the user data is the runner. Get answers the empty
// text when the clipboard is empty or its owner does not answer.
std::string native_clipboard_get(void* user);
void native_clipboard_set(void* user, std::string_view text);

// App_State::reveal_path: opens the folder of `path` (the path itself when it is a folder)
// in the desktop's file manager. False when the path cannot be read or no opener started; an
// opener that fails later puts `path` in the state's open failures.
bool native_reveal_path(void* user, std::string_view path);

// The worker jobs' wake procedure: makes the run loop produce a frame soon. Any thread.
void native_wake(void* user);

}  // namespace varnel
