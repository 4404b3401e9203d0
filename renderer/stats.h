// renderer/stats.h: the outcome of one frame end - its result, why a frame was rasterised
// whole and the counters that the debug tray and the frame log print.
#pragma once
#include <cstdint>
#include <string_view>

#include "renderer/command.h"

namespace renderer {

enum class Renderer_Result : uint8_t {
    Success = 0,       // pixels were produced
    No_Changes = 1,    // the surface already shows this frame
    Invalid_Replay = 2,  // rasterising failed; the surface content is undefined
};

enum class Full_Raster_Reason : uint8_t {
    None = 0,
    First_Frame = 1,
    Invalid_Cache = 2,
    No_Opaque_Base = 3,
    Too_Many_Tiles = 4,
    Too_Many_Regions = 5,
};

// Reset to zero at the start of every renderer::end.
struct Stats {
    Renderer_Result result = Renderer_Result::Success;
    uint64_t program_commands = 0;  // draw_command calls (a command drawn in 3 regions counts 3)
    uint64_t full_raster_frames = 0;
    uint64_t partial_raster_frames = 0;
    uint64_t skipped_frames = 0;
    uint64_t compose_ns = 0;  // the whole renderer::end
    uint64_t damage_ns = 0;   // damage planning
    Full_Raster_Reason full_raster_reason = Full_Raster_Reason::None;
    uint64_t dirty_tiles = 0;
    uint64_t tile_count = 0;
    uint64_t regions = 0;
    uint64_t changed_commands = 0;
    Damage_Region changed_bounds;
    Command_Kind changed_kind = Command_Kind::Solid_Rect;
    uint64_t composed_pixels = 0;  // device pixels rasterised
    uint64_t glyph_runs_direct = 0;  // one font's runs of glyphs laid by the drawing threads, not by Cairo
};

// "None", "First_Frame", ... and "Success", "No_Changes", "Invalid_Replay".
std::string_view full_raster_reason_name(Full_Raster_Reason reason);
std::string_view renderer_result_name(Renderer_Result result);

}  // namespace renderer
