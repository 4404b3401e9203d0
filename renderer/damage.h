// renderer/damage.h: the tile state kept between frames - per-tile and per-command hashes,
// the dirty tile list, the regions of a partial raster and the scroll-move bookkeeping.
// The planning procedures are declared in renderer/renderer_internal.h.
#pragma once
#include <cstdint>
#include <vector>

#include "renderer/command.h"

namespace renderer {

constexpr int64_t tile_size = 64;      // device pixels
constexpr int64_t max_tiles = 65536;

struct Damage_Open {
    int64_t first = 0, last = 0;  // tile columns, last exclusive
    int64_t top = 0;              // the tile row where this run began
    int64_t last_row = 0;         // the last tile row in which this run was dirty
};

// Open-addressing set of 64-bit hashes (stored with the top bit set, 0 = empty slot).
struct Hash_Set {
    std::vector<uint64_t> slots;
};

struct Damage {
    std::vector<uint64_t> current, previous;  // per tile: this frame's and the last planned
    std::vector<int64_t> dirty;               // first dirty_count entries: tiles to rasterise
    int64_t dirty_count = 0;
    int64_t columns = 0, rows = 0;
    int64_t width = 0, height = 0;  // device size the grid was made for
    float scale = 0;                // scale the grid was made for
    bool valid = false;             // previous holds the tiles of the pixels in the surface

    std::vector<Damage_Region> regions;  // the rectangles of a partial raster
    std::vector<Damage_Open> open, next_open;

    std::vector<Damage_Region> command_bounds;  // per command, device pixels (zero: none)
    std::vector<uint64_t> command_hashes, previous_command_hashes;
    std::vector<uint64_t> command_content_hashes, previous_command_content_hashes;
    std::vector<Damage_Region> previous_command_bounds;  // of the last successful raster

    std::vector<uint8_t> scroll_keep;          // per tile: the pixels must be redrawn
    std::vector<uint64_t> scroll_translated;   // per command inside the scroll region
    Hash_Set scroll_previous_set, scroll_current_set;

    int64_t changed_commands = 0;
    Damage_Region changed_bounds;
    Command_Kind changed_kind = Command_Kind::Solid_Rect;
};

}  // namespace renderer
