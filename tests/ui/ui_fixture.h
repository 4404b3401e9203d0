// tests/ui/ui_fixture.h: the headless fixture of every UI and view test - a UI context over
// a real renderer with the embedded fonts and an in-memory surface, a fake monotonic clock
// and clipboard, a queue of scripted input events, and a frame stepper that runs begin,
// build, layout and dispatch, animation and paint, and hands back the draw commands and
// (when asked) the rasterised pixels.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/renderer.h"
#include "ui/context.h"
#include "ui/input.h"
#include "ui/paint.h"

namespace ui_test {

using Build = std::function<void(ui::Context* ctx)>;

// Stands in for the platform clipboard through the context's hooks.
struct Fake_Clipboard {
    std::string text;
    int64_t gets = 0, sets = 0;
};

struct Step_Options {
    float dt = -1;            // < 0: the fixture's dt
    bool raster = false;      // run renderer::end so that pixels() shows the frame
    int max_rebuilds = 0;     // like the application: rebuild while frame events wait (up to 8)
};

class Fixture {
public:
    // A window of width x height logical pixels shown at `scale` device pixels each.
    explicit Fixture(int64_t width = 800, int64_t height = 600, float scale = 1.0f);
    ~Fixture();
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    ui::Context* ui = nullptr;
    renderer::Context* renderer = nullptr;
    renderer::Frame frame;
    renderer::Surface* surface = nullptr;
    Fake_Clipboard clipboard;
    int64_t width = 0, height = 0;
    float scale = 1;
    float dt = 1.0f / 60.0f;  // time step of every frame, also added to the clock
    uint64_t clock_ns = 1'000'000'000;  // the fake monotonic clock the context reads

    // Scripted input, in window pixels, queued for the next step.
    void queue(const ui::Input_Event& event);
    void move(int64_t x, int64_t y, ui::Modifiers mods = {});
    void press(int64_t x, int64_t y, ui::Mouse_Button button = ui::Mouse_Button::Left, ui::Modifiers mods = {});
    void release(int64_t x, int64_t y, ui::Mouse_Button button = ui::Mouse_Button::Left, ui::Modifiers mods = {});
    void click(int64_t x, int64_t y);  // move, press, release
    void wheel(int64_t x, int64_t y, float dx, float dy);
    void key(ui::Key key, ui::Modifiers mods = {}, bool repeat = false);
    void key_up(ui::Key key, ui::Modifiers mods = {});
    void text(std::string_view text);
    void composition(std::string_view text, int64_t start, int64_t length);
    void leave();
    void focus_lost();

    // Moves the clock on without running a frame.
    void advance(double seconds);

    // One frame: the clock moves by dt, then begin, build, end_build, renderer begin and
    // paint (and renderer end with raster). The queued events go to this frame.
    void step(const Build& build, const Step_Options& options = {});
    // `n` frames with the same build; the queued events go to the first.
    void steps(int n, const Build& build, const Step_Options& options = {});

    // The last frame's commands, and those of one kind.
    const std::vector<renderer::Command>& commands() const { return frame.prepared.commands; }
    std::vector<renderer::Command> commands_of(renderer::Command_Kind kind) const;
    // The texts of the last frame's glyph runs, in paint order.
    std::vector<std::string> texts() const;

    // Device pixels of the last rastered frame (0xAARRGGBB premultiplied).
    uint32_t pixel(int64_t x, int64_t y) const;
    // Writes the surface as a BMP under the test output folder; true on success.
    bool save_bmp(std::string_view file_name) const;
    static std::string output_path(std::string_view file_name);

    // The element of this build with the id, or none.
    ui::Element* element(uint64_t id) const { return ui::context_element(ui, id); }

private:
    std::vector<ui::Input_Event> pending_;
};

// The light counterpart of the default theme (light surfaces, dark text, the default
// accent), for pictures in both themes.
ui::Theme light_theme();

// The id of a key path from the root: id_path({"dialog", "ok"}).
uint64_t id_path(std::initializer_list<std::string_view> keys);

}  // namespace ui_test
