// ui/stack_build.h: the partial build of a column whose children's heights are known before
// they are made (long lists of rows): only the children that the enclosing scroll view shows
// are made, and each run of the others stands in as one empty box of the height they take, so
// that the column is as long and its children lie where they would in a full build.
#pragma once
#include <cstdint>

#include "ui/element.h"

namespace ui {

struct Scroll_View;

// The part of a column that a scroll view shows in this build's layout, in the column's own
// coordinates (0 at its top), widened by a margin on both sides. Within one build the view's
// position is the one its layout will use: the wheel, the keys and the frame step move it after
// the layout.
struct Stack_Window {
    int64_t top = 0, bottom = 0;
    int64_t width = 0;  // the column's width at its last layout; 0 before the first
};

// The window of `column` (made in this build: the content of `view` or inside it). Before the
// column's first layout the window starts at the column's top and is as high as the viewport
// (the context's viewport before the view's own first layout).
Stack_Window stack_window(Scroll_View* view, const Element* column, int64_t margin);

// The build of a column's children whose heights the caller knows before making them, from
// `y` (the column's top padding) down: a child that the window shows is made after
// stack_flush and passed by stack_advance; one it does not show is passed by stack_skip.
// `gap` is the column's gap between children.
struct Stack_Build {
    Element* column = nullptr;
    Stack_Window window;
    int64_t gap = 0;
    int64_t y = 0;  // the top of the next child
    int64_t skipped = 0, skipped_height = 0;
};

// Whether a child of `height` at the current place meets the window.
bool stack_shows(const Stack_Build& s, int64_t height);
// Whether the element with `id` (the id a child would get) holds the keyboard focus or the
// press, or has an event not read yet: a builder makes it wherever it lies, or it would lose
// them.
bool stack_holds(const Context* ctx, uint64_t id);
// Passes a child that is not made; it joins the run of skipped children.
void stack_skip(Stack_Build* s, int64_t height);
// Makes the empty box of the skipped run (their heights and the gaps between them), if any;
// called before a child is made and at the end of the column.
void stack_flush(Stack_Build* s);
// Passes a child that was made, `height` high.
void stack_advance(Stack_Build* s, int64_t height);

}  // namespace ui
