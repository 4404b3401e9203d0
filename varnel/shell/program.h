// varnel/shell/program.h: the program from start to end: where it runs from, the fallback font,
// the settings and the first discovery, then one of the command-line modes or the window,
// and the tear-down in its fixed order.
#pragma once
#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "renderer/renderer.h"

namespace varnel {

struct App_State;
struct Native_Runner;

// The executable's path through "/proc/self/exe"; the error when it cannot be read.
int executable_path(std::string* out);
// The folder of an executable path: up to its last "/", trailing "/" removed.
std::string executable_folder(std::string_view exe);

// The root of the source checkout the program runs from, or none: the folder above the
// executable's when it holds a regular file "project.json", or the one above target/ for a
// build folder inside it (an application bundle is found by its own layout).
std::optional<std::string> checkout_root_for(std::string_view exe_folder);

// The first discovery with its links and the Home index, the restored selection and the
// watch signature. With `beside`, the signature and the discovery run on a thread of their own
// and `beside` on the calling thread meanwhile; it may touch anything of `app` but the store,
// the views and the Home index. The thread is joined before the call returns, or with `ending`
// handed to the caller to join: the call returns once its discovery is done, while the thread's
// own ending may still go on.
void start_discovery(App_State& app, const std::function<void()>& beside = {}, std::thread* ending = nullptr);
// The saved project by name, else the first project with an open task, else the first.
void start_selection(App_State& app);

// The whole program; the exit status: 0, or 1 after a message that ended the run.
int program_main(std::span<const std::string_view> args);

// The window's run, from the first discovery (the window opened while the task files are
// read, its renderer made meanwhile on a thread of its own with the built-in faces, and the
// fallback fonts' worker started beside them) and the first settings save to the tear-down of
// the window and its contexts; false after "Varnel could not open its window".
bool run_native(App_State& app);

// The window's record with its renderer and UI contexts, the window itself (shown by the run
// loop), the native menu, the worker jobs' wake-up and the update check; none after
// "Varnel could not open its window". `on_frame` is the frame callback (app_frame).
std::unique_ptr<Native_Runner> runner_open(App_State& app, std::span<const renderer::Fallback_Font> fallbacks,
                                           Native_Frame_Proc on_frame);
// After the run loop: the jobs let go, the placement saved, the window and the contexts freed.
void runner_close(App_State& app, std::unique_ptr<Native_Runner> runner);

}  // namespace varnel
