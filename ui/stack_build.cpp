// ui/stack_build.cpp: the window of a column in its scroll view and the runs of children left out.
#include "ui/stack_build.h"

#include "ui/box.h"
#include "ui/context.h"
#include "ui/panic.h"
#include "ui/scroll.h"

namespace ui {

Stack_Window stack_window(Scroll_View* view, const Element* column, int64_t margin) {
    Context* ctx = view->ctx;
    const Scroll_Session* s = context_scroll_session(ctx, view->id);
    const bool laid = !rect_empty(s->viewport);
    const Rect vp = laid ? s->viewport : ctx->viewport;
    const Rect committed = column->state ? column->state->committed_bounds : Rect{};
    if (!laid || rect_width(committed) <= 0) return {-margin, rect_height(vp) + margin, 0};
    // Where the column lay in the content at its last layout; the content moves by the whole
    // pixels of the view's position.
    const int64_t offset = committed.t - (vp.t - s->applied_y);
    const int64_t top = int64_t(s->scroll_y) - offset;
    return {top - margin, top + rect_height(vp) + margin, rect_width(committed)};
}

bool stack_shows(const Stack_Build& s, int64_t height) {
    return s.y + height > s.window.top && s.y < s.window.bottom;
}

bool stack_holds(const Context* ctx, uint64_t id) {
    if (id == 0) return false;
    if (id == ctx->focused_id || id == ctx->active_id) return true;
    for (const Frame_Event& event : ctx->events)
        if (event.id == id) return true;
    return false;
}

void stack_skip(Stack_Build* s, int64_t height) {
    s->skipped_height += height + (s->skipped > 0 ? s->gap : 0);
    s->skipped++;
    s->y += height + s->gap;
}

void stack_flush(Stack_Build* s) {
    if (s->skipped == 0) return;
    box_make(s->column, "", 0, s->skipped_height, {Element_Flag::H_Fill});
    s->skipped = 0;
    s->skipped_height = 0;
}

void stack_advance(Stack_Build* s, int64_t height) {
    // The skipped run's box must come before the child that follows it.
    if (s->skipped > 0) panic("stack_advance: the skipped children were not flushed before the next one was made");
    s->y += height + s->gap;
}

}  // namespace ui
