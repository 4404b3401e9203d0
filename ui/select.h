// ui/select.h: drop-down selects - a closed box showing the chosen option with a chevron,
// and, while open, a popover below it with one row per option. The chosen index belongs
// to the application; the highlighted row lives in the context's select sessions, and
// whether the list is open is the select's `checked` element state.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/element.h"

namespace ui {

struct Select_Session {
    uint64_t last_seen = 0;
    int64_t highlighted = 0;
};

struct Select : Element {
    std::span<const std::string_view> options;  // the caller's, for the frame
    int64_t* selected = nullptr;  // the application's; outlives the frame
};

struct Select_Option : Element {
    Select* select = nullptr;
    int64_t index = 0;
    std::string_view label;
};

// Makes the select (an empty key is hashed like any key, so it keeps its state) and, while
// its list is open or closing, the popover "select-overlay-%x" with its rows. The index is
// clamped into the options and written back. A pick emits Value_Changed for the select's
// id with the index in `number`: a click on a row (also on the chosen one), Space or Enter
// on a highlighted row that is not the chosen one, Up or Down while closed. Opening
// shows the list from the select's second frame on, when its place is known.
Select* select_make(Element* parent, std::string_view key, std::span<const std::string_view> options,
                    int64_t* selected);

}  // namespace ui
