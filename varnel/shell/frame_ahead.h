// varnel/shell/frame_ahead.h: work done for a frame before it is asked for, while the window is
// still: the glows of Home's first frame and the glyph masks of its texts. Home draws
// window-sized radial glows (the backdrop's, its running panel's, its cards') that no other
// view draws; the frame that first draws one computes every pixel of it and takes the faults
// of the pages it is kept in, several times a frame's budget. So while another view stands
// still, Home's first frame is built and painted in a toolkit context of its own, never
// drawn, and the renderer makes the glows it records on its raster threads
// (renderer::gradients_ahead), once for each window size, scale, zoom, look and snapshot. The
// switch to Home then finds them kept. Its first frame also made the mask of every glyph it
// was the first to draw (some forty of them after the List), each some 40 us under the
// renderer's caches lock while its other drawing threads waited: the build's are made with
// its glows (renderer::glyphs_ahead). The pictures do not change: a glow or a mask made ahead
// holds the pixels the frame would compute.
#pragma once
#include <cstdint>
#include <memory>

#include "renderer/renderer.h"
#include "ui/context.h"

namespace varnel {

struct App_State;

// How long every frame must have been steady before Home is built ahead: the build and the
// glows take a few frames' time on the main thread and the raster's, which the window, busy
// a moment before, may need again at once.
constexpr uint64_t frame_ahead_still_ns = 1'000'000'000;

struct Frame_Ahead {
    std::unique_ptr<ui::Context> ui;  // made on first use, over the window's renderer
    renderer::Frame frame;            // recorded, never ended
    uint64_t key = 0;                 // what the last build ahead was made for; 0: none yet
    int64_t builds = 0;               // builds ahead so far
    // The backdrop painted alone (frame_ahead_backdrop), recorded and never ended, and what
    // it was last painted for.
    renderer::Frame backdrop;
    uint64_t backdrop_key = 0;
    int64_t backdrops = 0;  // backdrops painted ahead so far
    bool off = false;                 // nothing is built ahead (tests compare with it)
    Frame_Ahead() = default;
    Frame_Ahead(const Frame_Ahead&) = delete;
    Frame_Ahead& operator=(const Frame_Ahead&) = delete;
    ~Frame_Ahead();
};

// The window's backdrop (its glow, window-wide, under every view) painted alone at the window's
// size, for the renderer to make its glow on the raster's threads before a frame draws it:
// at the start beside discovery, so that the first frame with the tasks finds it made, and on
// a still window after a resize or a zoom change, so that the next full raster (a view's
// first frame) does. `window` is the window's toolkit context (its zoom and theme; the theme
// is applied from `app` as a build applies it), `window_rect` the rectangle a build is given;
// the renderer's scale must be the frames'. Once for each viewport, scale and look. True when
// it painted.
bool frame_ahead_backdrop(Frame_Ahead& ahead, ui::Context& window, const App_State& app, ui::Rect window_rect);

// What a build ahead of Home is made for: the window rectangle, the renderer's scale, the
// zoom, the look, the snapshot's generation and whether the menu bar's row shows.
uint64_t frame_ahead_key(const ui::Context& window, const App_State& app, ui::Rect window_rect);

// Between frames, on a still window (`window` its toolkit context, built over `window_rect`
// as the frame's build is): while a view other than Home shows, and nothing was built ahead
// for what frame_ahead_key gives now, builds Home's first frame in the context of its own, with
// the menu bar at rest above it when the window draws one, and has the renderer make its
// glows. The application's state, the menu bar's with it, is left as it was but for what its
// views keep for the snapshot (Home's model). True when it built.
bool frame_ahead_home(Frame_Ahead& ahead, const ui::Context& window, App_State& app, ui::Rect window_rect);

}  // namespace varnel
