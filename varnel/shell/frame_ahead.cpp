// varnel/shell/frame_ahead.cpp: Home's first frame built and painted ahead, in a toolkit
// context of its own, and the window's backdrop painted alone, for the renderer to make their
// glows, and Home's for the glyph masks of its texts.
#include "varnel/shell/frame_ahead.h"

#include <cmath>
#include <utility>

#include "base/fnv.h"
#include "ui/input.h"
#include "ui/paint.h"
#include "varnel/app_state.h"
#include "varnel/prefs/app_paint.h"
#include "varnel/prefs/appearance.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/app_menu_bar.h"
#include "varnel/shell/window_build.h"

namespace varnel {

Frame_Ahead::~Frame_Ahead() {
    if (ui) ui::context_destroy(ui.get());
    renderer::frame_destroy(&frame);
    renderer::frame_destroy(&backdrop);
}

namespace {

// The device size of a frame over `viewport` at the renderer's scale.
void device_extent(const renderer::Context& renderer, ui::Rect viewport, int64_t* width, int64_t* height) {
    *width = int64_t(std::ceil(double(ui::rect_width(viewport)) * renderer.scale));
    *height = int64_t(std::ceil(double(ui::rect_height(viewport)) * renderer.scale));
}

// The bar as a switch's frame shows it: drawn or not, hidden or not, with nothing open,
// highlighted or revealed for the keyboard (a switch from the bar closes it), and no keys
// followed.
menu_bar::State menu_bar_at_rest(const menu_bar::State& window) {
    menu_bar::State bar;
    bar.drawn = window.drawn;
    bar.hidden = window.hidden;
    bar.paused = true;
    return bar;
}

}  // namespace

bool frame_ahead_backdrop(Frame_Ahead& ahead, ui::Context& window, const App_State& app, ui::Rect window_rect) {
    renderer::Context* renderer = window.renderer;
    if (ahead.off || !renderer) return false;
    // The colours the next build paints with.
    appearance_apply(&window, app);
    const ui::Rect viewport = ui::context_viewport(&window, window_rect);
    if (ui::rect_empty(viewport)) return false;
    uint64_t key = base::fnv1a_value(viewport);
    key = base::fnv1a_value(renderer->scale, key);
    key = base::fnv1a(&aurora, sizeof aurora, key);
    key = key == 0 ? 1 : key;
    if (key == ahead.backdrop_key) return false;
    ahead.backdrop_key = key;
    int64_t width = 0, height = 0;
    device_extent(*renderer, viewport, &width, &height);
    renderer::record_begin(renderer, &ahead.backdrop, width, height);
    ui::Painter painter{renderer, &ahead.backdrop, &window.theme, viewport, &window};
    paint_backdrop(&painter, viewport, viewport);
    renderer::gradients_ahead(renderer, ahead.backdrop);
    ahead.backdrops++;
    return true;
}

uint64_t frame_ahead_key(const ui::Context& window, const App_State& app, ui::Rect window_rect) {
    uint64_t key = base::fnv1a_value(window_rect);
    key = base::fnv1a_value(window.renderer ? window.renderer->scale : 0.0f, key);
    key = base::fnv1a_value(window.zoom, key);
    key = base::fnv1a(&aurora, sizeof aurora, key);
    key = base::fnv1a_value(app.store.snapshot_generation, key);
    key = base::fnv1a_value(app.shell.menu_bar.drawn && !app.shell.menu_bar.hidden, key);
    return key == 0 ? 1 : key;
}

bool frame_ahead_home(Frame_Ahead& ahead, const ui::Context& window, App_State& app, ui::Rect window_rect) {
    renderer::Context* renderer = window.renderer;
    // Home shown keeps its own glows; the welcome screen has no views.
    if (ahead.off || !renderer || app.views.view_mode == View_Mode::Home || !any_content(app)) return false;
    const uint64_t key = frame_ahead_key(window, app, window_rect);
    if (key == ahead.key) return false;
    ahead.key = key;
    if (!ahead.ui) {
        ahead.ui = std::make_unique<ui::Context>();
        ui::context_init(ahead.ui.get(), renderer);
    }
    ui::Context* ctx = ahead.ui.get();
    ctx->zoom = window.zoom;
    ctx->motion_mode = window.motion_mode;
    ctx->motion_hidden = window.motion_hidden;

    // What the build of a view takes over from the one before, given back as it was: the
    // window's next build is the one that acts on them.
    const View_Mode mode = app.views.view_mode;
    const Focus_Pane focus = app.views.focus_pane;
    const bool reveal = app.views.reveal_selection, preview_focus = app.views.preview_focus_pending;
    const bool rolled = app.views.pick_rolled, rebuild = app.shell.rebuild;
    // The menu bar the window draws, at rest (no menu open, no title highlighted), its row above
    // the title bar as in the window's build, so that Home's rectangles are the window's. Built
    // from a copy: the window's bar keeps its state and its focus.
    menu_bar::State bar = menu_bar_at_rest(app.shell.menu_bar);
    std::swap(bar, app.shell.menu_bar);
    const size_t pending = app.shell.menu_pending.size();
    app.views.view_mode = View_Mode::Home;
    ui::context_begin_frame(ctx, window_rect, {}, app_build_time_step);
    build_menu_bar(ctx, app);
    std::swap(bar, app.shell.menu_bar);
    app.shell.menu_pending.resize(pending);
    build_home_ahead(ctx, app, 0);
    ui::context_end_build(ctx);
    int64_t width = 0, height = 0;
    device_extent(*renderer, ctx->viewport, &width, &height);
    renderer::record_begin(renderer, &ahead.frame, width, height);
    ui::context_paint(ctx, &ahead.frame);
    app.views.view_mode = mode;
    app.views.focus_pane = focus;
    app.views.reveal_selection = reveal;
    app.views.preview_focus_pending = preview_focus;
    app.views.pick_rolled = rolled;
    app.shell.rebuild = rebuild;

    renderer::gradients_ahead(renderer, ahead.frame);
    renderer::glyphs_ahead(renderer, ahead.frame);
    ahead.builds++;
    return true;
}

}  // namespace varnel
