// ui/rich_label.h: the one text selection that rich labels share, held by the context.
#pragma once
#include <cstdint>

namespace ui {

struct Rich_Selection {
    uint64_t id = 0;  // the label owning the selection, 0 for none
    int64_t anchor = 0, focus = 0;
    uint64_t last_seen = 0;
};

}  // namespace ui
