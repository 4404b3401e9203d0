// ui/tooltip.h: tooltips - a small popover above an element, shown after a hover delay or
// at once on keyboard focus, never capturing input.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/element.h"

namespace ui {

constexpr double tooltip_delay_seconds = 0.35;

struct Tooltip : Element {
    std::string_view text;
};

// Persistent per tooltip overlay id.
struct Tooltip_Session {
    uint64_t last_seen = 0;
    double active_since = 0;  // on Context::time_seconds
    bool active = false;
    bool pending = false;  // waiting for the delay (asks for frames)
    bool suppressed = false;
    uint64_t press_count = 0;
};

// Shows `text` as the tooltip of `e` when the timing rules say so. The text must live
// until painting is done.
void tooltip_overlay(Element* e, std::string_view text);

Element* tooltip_find_by_point(Element* e, int64_t x, int64_t y);
void tooltip_paint(Element* e, Painter* painter);

}  // namespace ui
