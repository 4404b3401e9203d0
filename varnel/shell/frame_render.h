// varnel/shell/frame_render.h: the render step of every frame: the pixel surface kept at the
// window's device size, the build with the queued input, text input, paint, damage and
// raster, the present, and the frame's statistics, history and log row.
#pragma once
#include <cstdint>

#include "platform/platform.h"

namespace varnel {

struct Native_Runner;

// The surface's size for a window: the window size times its scale (at least 1.0),
// truncated, at least 1 pixel a side.
struct Device_Size {
    float scale = 1;
    int64_t width = 1, height = 1;
};
Device_Size device_size(const Native_Window_Info& info);

// Renders and presents one frame of the runner's window. The frame takes the queued input
// out of the runner first, so that input arriving while it runs waits for the next frame.
void frame_render(Native_Runner& runner, const Native_Window_Info& info);

// Makes the surface and the renderer's scratch buffers for a window of this size ahead of its
// first frame (which keeps them when the size holds), so that their pages are made while the
// task files are still being read.
void frame_surface_prepare(Native_Runner& runner, const Native_Window_Info& info);

// Frees the surface; the platform is first told to show nothing, so that it never holds
// freed pixels.
void frame_surface_release(Native_Runner& runner);

}  // namespace varnel
