// ui/rich_label.h: a label over styled text - wrapped or not, aligned left, centred or
// right, with fills, chips, syntax and link colours, underline and strike-through - with a
// mouse selection that can be copied and one focusable link child per link. One selection
// exists in the whole context, so selecting in one label ends it in any other.
//
// A label made with a key takes the mouse and keys: a click places the selection, Shift+
// click extends it, a drag moves its end, a double click takes a word, Ctrl+A the whole text,
// Escape collapses it and Ctrl+C copies it through the context's clipboard hook. A label
// without a key only shows its text; its links work either way. A link reports Activated
// (click, Space or Enter) under its own id, read by the next build.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/element.h"
#include "ui/rich_text.h"

namespace ui {

// The context's one text selection.
struct Rich_Selection {
    uint64_t id = 0;  // the label owning the selection, 0 for none
    int64_t anchor = 0, focus = 0;  // byte offsets into that label's text
    uint64_t last_seen = 0;  // the owner's last build; a selection whose owner was not built goes
};

enum class Rich_Align : uint8_t { Left, Center, Right };

struct Rich_Link;

struct Rich_Label : Element {
    Rich_Text rich;  // a copy; text, spans and links stay the caller's
    Rich_Layout_Cache* cache = nullptr;  // none: laid out for the frame only
    Rich_Layout* layout = nullptr;       // the last layout obtained this frame
    bool low = false;         // text_low instead of text_hi
    bool selectable = false;  // has an id: takes mouse and key input
    bool nowrap = false;      // one line per hard line
    Rich_Align align = Rich_Align::Left;
    std::span<Rich_Link*> links;  // in link order
};

struct Rich_Link : Element {
    Rich_Label* label = nullptr;
    int64_t index = 0;              // 1-based, as Rich_Style::link
    std::string_view name;          // the text of the spans that carry the link
    std::string_view destination;   // the rich text's links entry
};

// Makes the label with one "link-%d" child per link; callers set nowrap and align after.
Rich_Label* rich_label_make(Element* parent, std::string_view key, const Rich_Text& rich, Rich_Layout_Cache* cache,
                            bool low = false);
// The layout at `width` (at 0 when nowrap), through the label's cache; the text is hashed
// once per frame at most.
Rich_Layout* rich_label_layout(Rich_Label* label, int64_t width);
// The caret stop nearest to a window point: its line by y, then the nearest boundary by x.
int64_t rich_offset_at(Rich_Label* label, int64_t x, int64_t y);

}  // namespace ui
