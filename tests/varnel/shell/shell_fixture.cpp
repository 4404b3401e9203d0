// tests/varnel/shell/shell_fixture.cpp: the shell's headless fixture.
#include "tests/varnel/shell/shell_fixture.h"

#include <cstdlib>
#include <cstring>

#include "base/fnv.h"
#include "base/fonts.h"
#include "varnel/shell/app_frame.h"
#include "varnel/shell/frame_render.h"
#include "varnel/shell/program.h"
#include "varnel/shell/render_config.h"

namespace shell_test {

namespace {

// The window handle is really the address of the fixture's Recorder, cast back here. It serves as
// a token for these fakes and must not reach a real platform call.
Recorder* of(Native_Window* window) { return reinterpret_cast<Recorder*>(window); }

// Records the call and reports success. A present without pixels is recorded as well, with its
// buffer, wait and hash fields left at their defaults.
bool fake_present(Native_Window* w, const void* pixels, int32_t width, int32_t height, int32_t stride) {
    Recorder* r = of(w);
    Recorder::Present p{pixels != nullptr, width, height, stride};
    if (pixels) {
        // True when the frame was drawn straight into the buffer handed out by fake_buffer, found
        // by comparing addresses.
        p.from_buffer = !r->buffer.empty() && pixels == r->buffer.data();
        p.waited = r->buffer_waited;
        // Used up by this present, so the next one reports a wait of its own and not this one.
        r->buffer_waited = false;
        if (r->hash_pixels) {
            uint64_t hash = base::fnv_basis;
            // Hashes row by row and leaves out the bytes between the end of a row and the stride,
            // so the same picture gives the same hash whatever its stride.
            for (int32_t y = 0; y < height; y++)
                hash = base::fnv1a(static_cast<const char*>(pixels) + size_t(y) * size_t(stride), size_t(width) * 4, hash);
            p.hash = hash;
        }
    }
    r->presents.push_back(p);
    return true;
}
void* fake_buffer(Native_Window* w, int32_t width, int32_t height, int32_t* stride) {
    Recorder* r = of(w);
    // Counted before the refusal below, so a request that gets no buffer shows up too.
    r->buffer_calls++;
    *stride = 0;
    if (!r->shares) return nullptr;
    // A new zeroed buffer on each call; the pointer from the call before is dead from here on.
    r->buffer = std::vector<uint32_t>(size_t(width) * size_t(height), 0);
    *stride = width * 4;
    return r->buffer.data();
}
void fake_buffer_wait(Native_Window* w) { of(w)->buffer_waited = true; }
void fake_set_cursor(Native_Window* w, Native_Cursor cursor) { of(w)->cursors.push_back(cursor); }
void fake_set_title(Native_Window* w, const char* title) { of(w)->titles.push_back(title); }
void fake_watch_fd(Native_Window* w, int fd) { of(w)->watch_fd = fd; }
void fake_set_text_input(Native_Window* w, bool, bool, int32_t, int32_t, int32_t, int32_t) {
    Recorder* r = of(w);
    r->text_input_calls++;
    // Lets a test step in while a frame is still running, at the moment it sets the text input.
    if (r->during_frame) r->during_frame();
}
char* fake_choose_folder(Native_Window* w, const char* title, const char* start) {
    Recorder* r = of(w);
    r->chooser_titles.push_back(title ? title : "");
    r->chooser_starts.push_back(start ? start : "");
    // An empty answer stands for a chooser closed without a choice.
    if (r->chooser_answer.empty()) return nullptr;
    // Allocated with malloc, so the caller has to hand it back through fake_string_free, which
    // calls free.
    return strdup(r->chooser_answer.c_str());
}
void fake_string_free(char* text) { free(text); }
// Time stands still unless a test or Shell::frame moves it, which keeps timing the same from run
// to run.
uint64_t fake_clock(void* user) { return static_cast<Recorder*>(user)->clock_ns; }

}  // namespace

int64_t Recorder::pixel_presents() const {
    int64_t n = 0;
    for (const auto& p : presents) n += p.pixels;
    return n;
}

Shell::Shell(bool with_project) {
    tree.folder("projects");
    if (with_project) {
        tree.file("projects/api/docs/tasks/0001-first.md", task_text(1, "First", "ready"));
        tree.file("projects/api/docs/tasks/0002-second.md", task_text(2, "Second", "proposed"));
    }
    // Only names the root; nothing is read from disk until discover() is called.
    app.store.discovery_roots.push_back({tree.path("projects"), false});

    runner = new varnel::Native_Runner;
    // The runner borrows the app state, which has to outlive it; the destructor keeps that order.
    runner->state = &app;
    runner->window = reinterpret_cast<Native_Window*>(&recorder);
    runner->renderer.reset(new renderer::Context);
    // Comes before the toolkit's setup, which is given this renderer.
    renderer::context_init(runner->renderer.get(), varnel::render_config({}, 0));
    ui::context_init(&runner->ui, runner->renderer.get());
    runner->ui_open = true;
    runner->ui.clock = fake_clock;
    runner->ui.clock_user = &recorder;
    // Tests change the state between frames by hand, which no frame can see: every frame
    // builds unless a test asks otherwise.
    runner->keep.mode = varnel::Frame_Keep_Mode::Off;
    runner->frame.reset(new renderer::Frame);
    varnel::Native_Platform& p = runner->platform;
    p.present = fake_present;
    p.buffer = fake_buffer;
    p.buffer_wait = fake_buffer_wait;
    p.set_cursor = fake_set_cursor;
    p.set_title = fake_set_title;
    p.set_text_input = fake_set_text_input;
    p.choose_folder = fake_choose_folder;
    p.watch_fd = fake_watch_fd;
    p.string_free = fake_string_free;
    p.clock = fake_clock;
    p.clock_user = &recorder;
}

Shell::~Shell() {
    // The surface goes while the runner still has its window and platform functions; the window is
    // cleared next, then the runner is deleted, and the app state it points to goes last.
    varnel::frame_surface_release(*runner);
    runner->window = nullptr;  // the recorder, not a window of the platform's
    delete runner;
    varnel::app_state_destroy(app);
}

void Shell::discover() { varnel::start_discovery(app); }

Native_Window_Info Shell::info(int32_t width, int32_t height, bool viewable, double scale) {
    // Zeroes the fields that are not set below.
    Native_Window_Info i = {};
    i.width = width;
    i.height = height;
    i.scale = scale;
    i.viewable = viewable;
    return i;
}

int32_t Shell::frame(int32_t width, int32_t height, bool viewable, double scale) {
    Native_Window_Info i = info(width, height, viewable, scale);
    // Moves the clock on by 16 ms before the frame runs, so two frames in a row never see the same
    // time.
    recorder.clock_ns += 16'000'000;
    return varnel::app_frame(runner, &i);
}

std::string Shell::task_path(int index) const {
    // Any index other than 0 means the second task. The path is built even when the fixture was
    // made without a project.
    return tree.path(index == 0 ? "projects/api/docs/tasks/0001-first.md" : "projects/api/docs/tasks/0002-second.md");
}

}  // namespace shell_test
