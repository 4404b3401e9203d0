// varnel/shell/frame_render.cpp: the render step and the frame statistics.
#include "varnel/shell/frame_render.h"

#include <cmath>
#include <cstdint>

#include "ui/frame_log.h"
#include "ui/paint.h"
#include "varnel/shell/app_build.h"
#include "varnel/shell/native_runner.h"

namespace varnel {

namespace {

int64_t device_side(int32_t logical, float scale) {
    double v = std::trunc(double(logical) * double(scale));
    if (!(v >= 1)) return 1;
    return v > double(renderer::surface_max_side) * 2 ? renderer::surface_max_side * 2 : int64_t(v);
}

double ms_since(const Native_Runner& runner, uint64_t start) {
    uint64_t now = runner_now_ns(runner);
    return now > start ? double(now - start) / 1e6 : 0;
}

// Keeps the surface at the device size; an unchanged size keeps its pixels. Where the window
// has a buffer of its own that the server reads (shared memory), the surface is that buffer,
// so that a present copies nothing; otherwise it is the runner's memory, and a new one is
// drawn whole by its first frame, so its pages are made at once. The old surface goes first:
// the window's buffer of the old size goes when one of the new size is asked for.
void surface_keep(Native_Runner& runner, const Device_Size& size) {
    renderer::Surface* s = runner.surface;
    if (s && s->w == size.width && s->h == size.height) return;
    frame_surface_release(runner);
    if (runner.window && runner.platform.buffer && size.width <= INT32_MAX / 4 && size.height <= INT32_MAX) {
        int32_t stride = 0;
        void* shared = runner.platform.buffer(runner.window, int32_t(size.width), int32_t(size.height), &stride);
        if (shared && stride == size.width * 4) {
            runner.surface = renderer::surface_wrap(static_cast<uint32_t*>(shared), size.width, size.height);
            runner.surface_shared = runner.surface != nullptr;
            if (runner.surface) return;
        }
    }
    runner.surface = renderer::surface_create(size.width, size.height);
    renderer::surface_populate(runner.surface);
}

void statistics(Native_Runner& runner, double present_ms) {
    ui::Debug_Overlay& debug = runner.ui.debug;
    ui::Debug_Frame_Stats& last = debug.last;
    last.renderer = runner.renderer ? runner.renderer->last_stats : renderer::Stats{};
    last.commands = runner.frame ? int64_t(runner.frame->prepared.commands.size()) : 0;
    last.compose_ms = float(double(last.renderer.compose_ns) / 1e6);
    last.present_ms = float(present_ms);
    last.surface_width = runner.surface ? runner.surface->w : 0;
    last.surface_height = runner.surface ? runner.surface->h : 0;
    last.pixel_density = runner.scale;
    last.total_ms = last.ui_ms + last.paint_ms + last.compose_ms + last.present_ms;
    if (!debug.freeze_history) {
        int64_t head = debug.history_head;
        if (head < 0 || head >= ui::debug_history_size) head = 0;
        debug.history[head] = last.total_ms;
        debug.history_head = (head + 1) % ui::debug_history_size;
        debug.history_count = std::min<int64_t>(debug.history_count + 1, ui::debug_history_size);
    }
    ui::frame_log_append(&debug);
}

}  // namespace

Device_Size device_size(const Native_Window_Info& info) {
    Device_Size size;
    size.scale = float(info.scale >= 1.0 ? info.scale : 1.0);
    if (!std::isfinite(size.scale)) size.scale = 1;
    size.width = device_side(info.width, size.scale);
    size.height = device_side(info.height, size.scale);
    return size;
}

void frame_surface_prepare(Native_Runner& runner, const Native_Window_Info& info) {
    const Device_Size size = device_size(info);
    surface_keep(runner, size);
    renderer::prepare(runner.renderer.get(), size.width, size.height);
}

void frame_surface_release(Native_Runner& runner) {
    if (!runner.surface) return;
    if (runner.window) runner.platform.present(runner.window, nullptr, 0, 0, 0);
    renderer::surface_destroy(runner.surface);
    runner.surface = nullptr;
    runner.surface_shared = false;
}

void frame_render(Native_Runner& runner, const Native_Window_Info& info) {
    ui::Context* ctx = &runner.ui;
    // The surface at the device size.
    Device_Size size = device_size(info);
    const renderer::Surface* before = runner.surface;
    surface_keep(runner, size);
    // A window of a new size has the renderer's buffers made for it, as the first one has.
    if (runner.surface != before && runner.surface) renderer::prepare(runner.renderer.get(), size.width, size.height);
    runner.scale = size.scale;
    // A frame without pixels to draw into builds and applies, but draws nothing.
    bool drawing = runner.surface && runner.surface->pixels && runner.renderer && runner.frame;

    // Scale and size the renderer to the window's frame.
    if (drawing) {
        float zoom = ctx->zoom > 0 ? ctx->zoom : 1;
        renderer::set_scale(runner.renderer.get(), size.scale * zoom);
        renderer::begin(runner.renderer.get(), runner.frame.get(), runner.surface);
    }

    // The build takes this frame's batch; what arrives meanwhile stays queued.
    std::vector<ui::Input_Event> batch = std::move(runner.input);
    runner.input.clear();
    app_build(ctx, *runner.state, {0, info.width, 0, info.height}, batch, 0);
    batch.clear();

    // Text input for the focused element.
    ui::Text_Input_Target target = ui::context_text_input_target(ctx);
    bool reset = ui::context_take_text_input_reset(ctx);
    if (runner.window)
        runner.platform.set_text_input(runner.window, target.active, reset, int32_t(target.rect.l),
                                       int32_t(target.rect.t), int32_t(ui::rect_width(target.rect)),
                                       int32_t(ui::rect_height(target.rect)));

    double present_ms = 0;
    if (drawing) {
        // Paint and compose.
        ui::context_paint(ctx, runner.frame.get());
        if (ctx->debug.open && ctx->debug.force_full_compose) renderer::invalidate(runner.renderer.get());
        // The server may still be reading the last frame out of the window's buffer. (A raster
        // that fails there leaves it half drawn until the next frame, which draws it whole.)
        if (runner.surface_shared && runner.platform.buffer_wait) runner.platform.buffer_wait(runner.window);
        bool ended = renderer::end(runner.renderer.get(), runner.frame.get());
        // Only new pixels are presented.
        if (ended && runner.renderer->last_result == renderer::Renderer_Result::Success && runner.window) {
            uint64_t start = runner_now_ns(runner);
            const renderer::Surface* s = runner.surface;
            runner.platform.present(runner.window, s->pixels, int32_t(s->w), int32_t(s->h), int32_t(s->pitch));
            present_ms = ms_since(runner, start);
        }
    }
    // The debug tray's frame figures.
    statistics(runner, present_ms);
}

}  // namespace varnel
