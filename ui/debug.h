// ui/debug.h: the debug tray's state and the statistics of the last frame, which the
// context and the frame driver fill in.
#pragma once
#include <cstdint>
#include <cstdio>

#include "renderer/stats.h"

namespace ui {

struct Debug_Frame_Stats {
    uint64_t frame = 0;
    int64_t input_events = 0;
    float ui_ms = 0;
    int64_t retained_states = 0;
    float paint_ms = 0;
    // filled by the frame driver
    renderer::Stats renderer;
    int64_t commands = 0;
    float compose_ms = 0, present_ms = 0, total_ms = 0;
    int64_t surface_width = 0, surface_height = 0;
    float pixel_density = 1;
};

constexpr int debug_history_size = 120;

struct Debug_Overlay {
    bool open = false;
    bool show_damage = false, show_bounds = false, show_input_areas = false,
         show_clip_bounds = false;
    bool force_full_compose = false, freeze_history = false;
    bool log_frames = false;
    std::FILE* log_file = nullptr;
    uint64_t frame_started = 0;  // monotonic nanoseconds
    uint64_t paint_started = 0;
    Debug_Frame_Stats last;
    float history[debug_history_size] = {};
    int64_t history_head = 0, history_count = 0;
};

}  // namespace ui
