// ui/virtual_list.h: fixed-height virtual lists - the row layout and the keep-alive that
// holds the rows of the active and the focused element while they scroll out of view.
// Builders that make only some of their children (the rows in view) keep the child that
// holds the press or the focus through the same record: an element not made for one build
// loses its state, and with it the focus.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/element.h"

namespace ui {

struct Context;

struct Virtual_Keepalive {
    uint64_t list_id = 0;  // the virtual list holding the element, and its row there
    uint64_t row_id = 0;
    uint64_t parent_id = 0;  // the element's parent, and the element's key under it
    std::string key;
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
// in the previous build, and its parent and key, or zeros.
void virtual_keepalive_update(Context* ctx, int slot, uint64_t id);
// Whether the element made under `parent_id` with `key` held the press or the focus in the
// previous build: a builder that skips children out of view makes it all the same.
bool virtual_kept(const Context* ctx, uint64_t parent_id, std::string_view key);

}  // namespace ui
