// tests/ui/ui_fixture.cpp: the headless UI fixture.
#include "ui_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "base/fonts.h"
#include "ui/id.h"

namespace ui_test {

static renderer::Renderer_Config builtin_config() {
    using base::Font_Slot;
    renderer::Renderer_Config config;
    config.sans = base::builtin_font(Font_Slot::Sans_Regular).data;
    config.sans_bold = base::builtin_font(Font_Slot::Sans_Bold).data;
    config.mono = base::builtin_font(Font_Slot::Mono_Regular).data;
    config.sans_italic = base::builtin_font(Font_Slot::Sans_Italic).data;
    config.sans_bold_italic = base::builtin_font(Font_Slot::Sans_Bold_Italic).data;
    config.mono_bold = base::builtin_font(Font_Slot::Mono_Bold).data;
    return config;
}

// `user` points at the fixture's clock_ns, so the context sees a change to that field at its next
// read.
static uint64_t fake_clock(void* user) { return *static_cast<uint64_t*>(user); }

static std::string clipboard_get(void* user) {
    auto* c = static_cast<Fake_Clipboard*>(user);
    c->gets++;
    return c->text;
}

// Copies the text, because the view need not outlive the call. The counter lets a test tell a
// repeated copy of the same text from no copy at all.
static void clipboard_set(void* user, std::string_view text) {
    auto* c = static_cast<Fake_Clipboard*>(user);
    c->sets++;
    c->text = std::string(text);
}

// The renderer is set up first because the UI context is initialised with it.
Fixture::Fixture(int64_t w, int64_t h, float s) : width(w), height(h), scale(s) {
    renderer = new renderer::Context;
    if (!renderer::context_init(renderer, builtin_config())) {
        std::fprintf(stderr, "ui fixture: renderer context_init failed\n");
        // A constructor has no result to report failure with, so the program stops here and no
        // test runs on a half-built fixture.
        std::abort();
    }
    // Logical size times scale, with any fraction cut off: 801 at scale 1.25 gives 1001 device
    // pixels.
    surface = renderer::surface_create(int64_t(float(w) * s), int64_t(float(h) * s));
    ui = new ui::Context;
    ui::context_init(ui, renderer);
    ui->clock = fake_clock;
    // The context now holds addresses of this object's members, so the fixture must stay where it
    // is; that is why it cannot be copied.
    ui->clock_user = &clock_ns;
    ui->clipboard_user_data = &clipboard;
    ui->clipboard_get = clipboard_get;
    ui->clipboard_set = clipboard_set;
}

// Tears down in the reverse order of use: the UI context before the renderer it was initialised
// with, and the frame and surface while the renderer still exists.
Fixture::~Fixture() {
    ui::context_destroy(ui);
    delete ui;
    renderer::frame_destroy(&frame);
    renderer::surface_destroy(surface);
    renderer::context_destroy(renderer);
    delete renderer;
}

// Events wait here in call order until the next step, so several calls before one step all reach
// the same frame.
void Fixture::queue(const ui::Input_Event& event) { pending_.push_back(event); }

static ui::Input_Event pointer(ui::Input_Event_Kind kind, int64_t x, int64_t y, ui::Mouse_Button b, ui::Modifiers m) {
    ui::Input_Event e;
    e.kind = kind;
    e.position = {x, y};
    e.button = b;
    e.modifiers = m;
    return e;
}

void Fixture::move(int64_t x, int64_t y, ui::Modifiers mods) {
    queue(pointer(ui::Input_Event_Kind::Pointer_Move, x, y, ui::Mouse_Button::Left, mods));
}
void Fixture::press(int64_t x, int64_t y, ui::Mouse_Button b, ui::Modifiers mods) {
    queue(pointer(ui::Input_Event_Kind::Pointer_Down, x, y, b, mods));
}
void Fixture::release(int64_t x, int64_t y, ui::Mouse_Button b, ui::Modifiers mods) {
    queue(pointer(ui::Input_Event_Kind::Pointer_Up, x, y, b, mods));
}
// The move comes first so that the pointer is already at the target when the press arrives. All
// three events go to one frame.
void Fixture::click(int64_t x, int64_t y) {
    move(x, y);
    press(x, y);
    release(x, y);
}
void Fixture::wheel(int64_t x, int64_t y, float dx, float dy) {
    ui::Input_Event e = pointer(ui::Input_Event_Kind::Wheel, x, y, ui::Mouse_Button::Left, {});
    e.delta_x = dx;
    e.delta_y = dy;
    queue(e);
}
void Fixture::key(ui::Key k, ui::Modifiers mods, bool repeat) {
    ui::Input_Event e;
    e.kind = ui::Input_Event_Kind::Key_Down;
    e.key = k;
    e.modifiers = mods;
    e.repeat = repeat;
    queue(e);
}
void Fixture::key_up(ui::Key k, ui::Modifiers mods) {
    ui::Input_Event e;
    e.kind = ui::Input_Event_Kind::Key_Up;
    e.key = k;
    e.modifiers = mods;
    queue(e);
}
void Fixture::text(std::string_view t) {
    ui::Input_Event e;
    e.kind = ui::Input_Event_Kind::Text_Input;
    // The event owns a copy, since it waits in the queue after the caller's view may be gone.
    e.text = std::string(t);
    queue(e);
}
// `start` and `length` mark the highlighted part of the pre-edit: ("ni hao", 3, 3) highlights
// "hao".
void Fixture::composition(std::string_view t, int64_t start, int64_t length) {
    ui::Input_Event e;
    e.kind = ui::Input_Event_Kind::Composition;
    e.text = std::string(t);
    e.start = start;
    e.length = length;
    queue(e);
}
void Fixture::leave() {
    ui::Input_Event e;
    e.kind = ui::Input_Event_Kind::Pointer_Leave;
    queue(e);
}
void Fixture::focus_lost() {
    ui::Input_Event e;
    e.kind = ui::Input_Event_Kind::Focus_Lost;
    queue(e);
}

// Fractions of a nanosecond are dropped. `seconds` must not be negative, because the result is
// converted to an unsigned count.
void Fixture::advance(double seconds) { clock_ns += uint64_t(seconds * 1e9); }

void Fixture::step(const Build& build, const Step_Options& options) {
    // A dt of 0 is a real choice, a frame in which no time passes; only a negative value selects
    // the fixture's own.
    const float step_dt = options.dt >= 0 ? options.dt : dt;
    // The clock moves before the frame begins, so the time the context reads agrees with the dt it
    // is given.
    advance(step_dt);
    const ui::Rect window{0, width, 0, height};
    ui::context_begin_frame(ui, window, std::move(pending_), step_dt);
    // A moved-from vector has no guaranteed content, so clearing it makes sure no event is
    // delivered twice.
    pending_.clear();
    if (build) build(ui);
    ui::context_end_build(ui);
    // Rebuilds get no input and a dt of 0, so neither input nor time counts twice. The limit ends
    // the loop even if every build raises a new event.
    for (int i = 0; i < options.max_rebuilds && !ui->events.empty(); i++) {
        ui::context_begin_frame(ui, window, {}, 0);
        if (build) build(ui);
        ui::context_end_build(ui);
    }
    // The zoom is read after the builds, so a change made during this frame already applies to its
    // paint.
    renderer::set_scale(renderer, scale * ui::context_zoom(ui));
    renderer::begin(renderer, &frame, surface);
    ui::context_paint(ui, &frame);
    if (options.raster) renderer::end(renderer, &frame);
}

// The options apply to each frame, so `raster` rasterises all of them. With n at 0 nothing runs
// and the queue keeps waiting.
void Fixture::steps(int n, const Build& build, const Step_Options& options) {
    for (int i = 0; i < n; i++) step(build, options);
}

std::vector<renderer::Command> Fixture::commands_of(renderer::Command_Kind kind) const {
    std::vector<renderer::Command> out;
    for (const renderer::Command& c : commands())
        if (c.kind == kind) out.push_back(c);
    return out;
}

std::vector<std::string> Fixture::texts() const {
    std::vector<std::string> out;
    for (const renderer::Command& c : commands())
        if (c.kind == renderer::Command_Kind::Glyph_Run) out.emplace_back(c.text);
    return out;
}

// Takes device pixels: at scale 2 the logical point (10, 10) starts at (20, 20). Outside the
// surface it returns 0, the same value as a fully transparent pixel.
uint32_t Fixture::pixel(int64_t x, int64_t y) const {
    if (!surface || !surface->pixels || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
    return surface->pixels[y * surface->w + x];
}

std::string Fixture::output_path(std::string_view file_name) {
    return std::string(VARNEL_TEST_OUTPUT) + "/" + std::string(file_name);
}

bool Fixture::save_bmp(std::string_view file_name) const {
    return renderer::surface_save_bmp(surface, output_path(file_name)) == 0;
}

ui::Theme light_theme() {
    // Fields not set below, such as the accent and the spacing, keep the default theme's values,
    // and so will any field added to Theme later.
    ui::Theme t = ui::theme_default();
    t.bg_app = 0xFFF6F7FA;
    t.bg_subtle = 0xFFEEF0F4;
    t.bg_ui = 0xFFFFFFFF;
    t.bg_hover = 0xFFE5E8EF;
    t.bg_active = 0xFFD9DDE6;
    t.border_subtle = 0xFFDFE2EA;
    t.border_ui = 0xFFC9CED9;
    t.border_hover = 0xFFABB2C2;
    t.text_low = 0xFF5A6373;
    t.text_hi = 0xFF161A23;
    t.selection_bg = 0xFFE2DCFF;
    t.selection_text = 0xFF35279A;
    t.focus_ring = 0xFF6849F0;
    return t;
}

// Each key is hashed onto the id of the path before it, starting from 0, so {"column", "caret"} is
// id_derive(id_derive(0, "column"), "caret"). Both the keys and their order must match the build.
uint64_t id_path(std::initializer_list<std::string_view> keys) {
    uint64_t id = 0;
    for (std::string_view k : keys) id = ui::id_derive(id, k);
    return id;
}

}  // namespace ui_test
