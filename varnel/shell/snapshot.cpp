// varnel/shell/snapshot.cpp: the headless snapshot mode.
#include "varnel/shell/snapshot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/number.h"
#include "renderer/renderer.h"
#include "ui/context.h"
#include "ui/paint.h"
#include "varnel/app_state.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/reload.h"
#include "varnel/shell/render_config.h"
#include "varnel/shell/window_build.h"
#include "varnel/store/reload.h"

namespace varnel {

namespace {

// Renders the main window into a memory surface and saves it as a bitmap, for one of a fixed set
// of command-line options. An option is found by its exact name and the scale is parsed
// separately; write_snapshot then puts the option's view and appearance into the App_State, builds
// and paints the window three times, and saves the surface. It changes the App_State it is given
// and doesn't restore it.
constexpr Snapshot_Option options[] = {
    {"--snapshot", View_Mode::List, false, false, 1280},
    {"--snapshot-dark", View_Mode::List, true, false, 1280},
    {"--snapshot-narrow", View_Mode::List, false, false, 640},
    {"--snapshot-board", View_Mode::Board, false, false, 1280},
    {"--snapshot-board-dark", View_Mode::Board, true, false, 1280},
    {"--snapshot-home", View_Mode::Home, false, false, 1280},
    {"--snapshot-home-dark", View_Mode::Home, true, false, 1280},
    {"--snapshot-plan", View_Mode::Plan, false, false, 1280},
    {"--snapshot-plan-dark", View_Mode::Plan, true, false, 1280},
    {"--snapshot-timeline", View_Mode::Timeline, false, false, 1280},
    {"--snapshot-timeline-dark", View_Mode::Timeline, true, false, 1280},
    {"--snapshot-empty", View_Mode::List, false, true, 1280},
    {"--snapshot-empty-dark", View_Mode::List, true, true, 1280},
};

// Answers false so that a failing path can print the message and leave in one return statement.
bool fail() {
    std::fprintf(stderr, "Varnel could not write its snapshot\n");
    return false;
}

// Nothing but the root: no projects, no tasks folder, no error.
void snapshot_empty(App_State& app) {
    // The root is copied out before the replacement, because snapshot_replace puts this nearly
    // empty value in the place of the one it was read from. The selection is reset afterwards, as
    // an index into the former projects would mean nothing.
    Snapshot empty;
    empty.root = app.store.snapshot.root;
    snapshot_replace(app, std::move(empty));
    app.store.selected_project = -1;
    app.store.selected_task = 0;
}

}  // namespace

std::span<const Snapshot_Option> snapshot_options() { return options; }

// The whole argument must equal the name, so "--snapshot" doesn't match "--snapshot-dark". The
// pointer leads into the constant table and stays valid for the whole run.
const Snapshot_Option* snapshot_option_find(std::string_view argument) {
    for (const auto& option : options)
        if (option.name == argument) return &option;
    return nullptr;
}

float snapshot_scale_parse(std::optional<std::string_view> argument) {
    float scale = 0;
    if (!argument || !base::parse_float(*argument, &scale)) return 1;
    // A number out of range isn't clamped but replaced by 1: "2" gives 2, "9" gives 1 and not 8. A
    // NaN fails both comparisons and gives 1 as well.
    return scale >= 0.5f && scale <= 8.0f ? scale : 1;
}

bool write_snapshot(App_State& app, const Snapshot_Option& option, float scale,
                    std::span<const renderer::Fallback_Font> fallbacks, std::string_view path) {
    // The option's view, appearance and projects.
    app.views.view_mode = option.view;
    // With follow_system off, the picture depends on the option and not on the machine's own
    // appearance.
    app.settings.appearance.follow_system = false;
    app.settings.appearance.manual_appearance = option.dark ? ui::System_Appearance::Dark : ui::System_Appearance::Light;
    if (option.empty) snapshot_empty(app);

    // A renderer without raster threads, a surface of the picture's size, a UI context.
    const int64_t width = option.width, height = snapshot_height;
    renderer::Context renderer;
    if (!renderer::context_init(&renderer, render_config(fallbacks, 0))) return fail();
    renderer::set_scale(&renderer, scale);
    // Rounds up so that a fractional scale leaves no part of the window outside the surface: 1280
    // by 760 at 0.51 is 652.8 by 387.6 and becomes 653 by 388 pixels.
    renderer::Surface* surface = renderer::surface_create(int64_t(std::ceil(double(width) * double(scale))),
                                                          int64_t(std::ceil(double(height) * double(scale))));
    // A surface without pixels counts as a failure too. The renderer already exists here, so it is
    // released before leaving.
    if (!surface || !surface->pixels) {
        renderer::surface_destroy(surface);
        renderer::context_destroy(&renderer);
        return fail();
    }
    ui::Context ctx;
    ui::context_init(&ctx, &renderer);
    renderer::Frame frame;

    // Three passes; only the last picture counts.
    for (int pass = 0; pass < 3; pass++) {
        renderer::begin(&renderer, &frame, surface);
        // The bounds are logical pixels in the order left, right, top, bottom; the scale set on
        // the renderer accounts for the device pixels.
        app_build(&ctx, app, {0, width, 0, height}, {}, title_height_default);
        ui::context_paint(&ctx, &frame);
        renderer::end(&renderer, &frame);
    }

    // Write the picture.
    base::Error e = renderer::surface_save_bmp(surface, path);
    // The save result is kept in `e` until everything is released. The renderer goes last, since
    // the UI context was set up with a pointer to it.
    renderer::frame_destroy(&frame);
    ui::context_destroy(&ctx);
    renderer::surface_destroy(surface);
    renderer::context_destroy(&renderer);
    return e == 0 ? true : fail();
}

}  // namespace varnel
