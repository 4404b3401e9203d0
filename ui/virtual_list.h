// ui/virtual_list.h: fixed-height virtual lists - the row layout and the keep-alive that
// holds the rows of the active and the focused element while they scroll out of view.
#pragma once
#include <cstdint>

#include "ui/element.h"

namespace ui {

struct Context;

struct Virtual_Keepalive {
    uint64_t list_id = 0;
    uint64_t row_id = 0;
};

// A list whose built children are the rows first_row, first_row + 1, ... of row_height
// pixels each.
struct Virtual_List : Element {
    int64_t row_height = 0;
    int64_t first_row = 0;
};

// The list's layout receiver: each child a full-width row at bounds.t + row x row_height.
void virtual_list_layout(Element* list);
// Records in slot 0 (active) or 1 (focused) the list and row that hold the element `id`
// in the previous build, or zeros.
void virtual_keepalive_update(Context* ctx, int slot, uint64_t id);

}  // namespace ui
