// ui/debug.h: the renderer diagnostics - the debug tray's switches, the statistics of the
// last completed frame and the frame-time history (the context and the frame driver fill
// them in), the tray itself in the bottom-right corner, and the outline walks that
// context_paint draws while the tray is open.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "renderer/stats.h"
#include "ui/element.h"
#include "ui/geometry.h"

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
    bool open = false;  // the tray is shown; the outlines are drawn only while it is
    bool show_damage = false, show_bounds = false, show_input_areas = false,
         show_clip_bounds = false;
    bool force_full_compose = false, freeze_history = false;
    bool log_frames = false;
    std::string log_path;  // chosen beforehand; empty: a new name in TMPDIR at each switch-on
    std::FILE* log_file = nullptr;
    Rect tray_bounds;  // where the tray is this frame; zero while closed
    uint64_t frame_started = 0;  // monotonic nanoseconds
    uint64_t paint_started = 0;
    Debug_Frame_Stats last;
    float history[debug_history_size] = {};
    int64_t history_head = 0, history_count = 0;
};

struct Debug_Tray : Element {
    Rect popup_bounds;
};

// Builds the tray "__debug-tray" under the root when the tray is open (its checkboxes,
// the text lines of the last frame, the damage map and the frame graph); call it once per
// build, after the window's own elements. Switching the log on opens a new log file (see
// ui/frame_log.h) and prints "ostrel: frame log at PATH"; a file that cannot be made turns
// the switch off again.
void debug_tray_make(Context* ctx);

// The outline walks of context_paint: every element's bounds, or with `input_only` those of
// elements with pointer or key receivers; and the clips of clipping elements.
void debug_outlines_paint(Element* e, Painter* painter, bool input_only);
void debug_clip_outlines_paint(Element* e, Painter* painter);

// Paint receivers of the tray's two displays.
void debug_damage_map_paint(Element* map, Painter* painter);
void debug_frame_graph_paint(Element* graph, Painter* painter);

}  // namespace ui
