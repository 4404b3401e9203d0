// varnel/shell/render_config.h: the renderer configuration every run mode uses: the built-in faces
// in their slots and the system fallback fonts the mode starts with.
#pragma once
#include <cstdint>
#include <span>

#include "renderer/renderer.h"

namespace varnel {

// Raster threads: the window and the benchmarks rasterise on 4, snapshots on the caller.
constexpr uint32_t window_raster_threads = 4;

renderer::Renderer_Config render_config(std::span<const renderer::Fallback_Font> fallbacks, uint32_t threads);

}  // namespace varnel
