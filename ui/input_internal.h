// ui/input_internal.h: what the pointer and the keyboard dispatch share inside the toolkit.
#pragma once
#include "ui/context.h"
#include "ui/element.h"
#include "ui/input.h"

namespace ui {

// Calls `call` on e, then on its parents up to the root, until one answers true; returns
// that element or none.
template <typename F>
Element* bubble(Element* from, F&& call) {
    for (Element* e = from; e; e = e->parent)
        if (call(e)) return e;
    return nullptr;
}

void dispatch_key_down(Context* ctx, const Input_Event& ev);
void dispatch_text_input(Context* ctx, const Input_Event& ev);
void dispatch_composition(Context* ctx, const Input_Event& ev);

// Brings a newly focused element into view in every scroll view that encloses it.
void focus_bring_into_view(Element* e);

}  // namespace ui
