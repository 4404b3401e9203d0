// tests/varnel/overview/home_find.cpp: the key walk of home_find.h.
#include "tests/varnel/overview/home_find.h"

#include "ui/context.h"
#include "ui/element.h"

namespace home_test {

// A null `e` has no children and gives null, so home_at can chain lookups without a check at each
// step. When siblings share a key, the first one built wins.
ui::Element* child(ui::Element* e, std::string_view key) {
    for (ui::Element* c = e ? e->children.head : nullptr; c; c = c->node.next)
        if (c->key == key) return c;
    return nullptr;
}

ui::Element* descendant(ui::Element* e, std::string_view key) {
    for (ui::Element* c = e ? e->children.head : nullptr; c; c = c->node.next) {
        if (c->key == key) return c;
        // Searches all of c's subtree before c's next sibling, which makes the order depth first.
        if (ui::Element* found = descendant(c, key)) return found;
    }
    return nullptr;
}

ui::Element* home_at(ui::Context* ctx, std::initializer_list<std::string_view> keys) {
    ui::Element* e = child(descendant(ctx->root, "home"), "page");
    for (std::string_view k : keys) e = child(e, k);
    return e;
}

}  // namespace home_test
