// ui/virtual_list.cpp: the fixed-height row layout of virtual lists and the keep-alive of
// the rows that hold the active and the focused element.
#include "ui/virtual_list.h"

#include "ui/context.h"

namespace ui {

// Places the built children of a virtual list by their absolute row index, and keeps a record of
// where the active and the focused element sat. The record is found by climbing parent links;
// builders ask it later through the parent's id and the key.
void virtual_list_layout(Element* e) {
    auto* list = static_cast<Virtual_List*>(e);
    const Rect b = list->bounds;
    int64_t row = list->first_row;
    for (Element* c = list->children.head; c; c = c->node.next, row++) {
        const int64_t top = b.t + row * list->row_height;
        element_layout(c, {b.l, b.r, top, top + list->row_height});
    }
}

void virtual_keepalive_update(Context* ctx, int slot, uint64_t id) {
    Virtual_Keepalive& keep = ctx->virtual_keepalive[slot];
    // Cleared first, so an id that no longer resolves leaves zeros, not the last element's record.
    keep = {};
    const Element* e = context_element(ctx, id);
    if (!e) return;
    if (e->parent) {
        keep.parent_id = e->parent->id;
        keep.key = e->key;
    }
    // The nearest list wins, recognised by its layout receiver.
    for (const Element* child = e; child->parent; child = child->parent) {
        const Element* p = child->parent;
        if (p->control.layout == virtual_list_layout) {
            keep.list_id = p->id;
            keep.row_id = child->id;
            return;
        }
    }
}

bool virtual_kept(const Context* ctx, uint64_t parent_id, std::string_view key) {
    // Id 0 marks an empty slot and must not match.
    for (const Virtual_Keepalive& keep : ctx->virtual_keepalive)
        if (parent_id != 0 && keep.parent_id == parent_id && keep.key == key) return true;
    return false;
}

}  // namespace ui
