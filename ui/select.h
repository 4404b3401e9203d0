// ui/select.h: the persistent part of a drop-down select: its highlighted row. Whether the
// list is open is the select's `checked` element state.
#pragma once
#include <cstdint>

namespace ui {

struct Select_Session {
    uint64_t last_seen = 0;
    int64_t highlighted = 0;
};

}  // namespace ui
