// varnel/views/status_header.h: the headers of task groups - the List view's status groups and
// its foldable "Recently closed" group, and the Kanban column header's look: a status dot or
// fold chevron, a bold label, the count on the right, a soft hover glow and a focus ring.
#pragma once
#include <cstdint>
#include <string_view>

#include "ui/color.h"
#include "ui/element.h"
#include "varnel/prefs/palette.h"

namespace ui {
struct Painter;
}

namespace varnel {

enum class Header_Fold : int64_t { None = 0, Open = 1, Folded = 2 };

struct Status_Header : ui::Element {
    std::string_view label;
    std::string_view count;  // decimal text
    Status_Tone tone = Status_Tone::Other;
    ui::Color ink = 0;   // the label
    ui::Color ink2 = 0;  // the count and the chevron
    int64_t top = 0;     // empty space above the header's line
    Header_Fold fold = Header_Fold::None;
};

constexpr int64_t status_header_line = 26;

// A header `top` + 26 high filling the width, not foldable; its tone from the status word.
Status_Header* status_header_make(ui::Element* parent, std::string_view key, std::string_view label, int64_t count,
                                  std::string_view status, int64_t top, ui::Color ink, ui::Color ink2);
// Makes the header foldable: the fold shown, a tab stop with the button receivers and the hand.
void status_header_foldable(Status_Header* header, bool open);

// The Kanban column header inside `box`'s bounds: the hover pill in aurora.hover, the keyboard
// focus ring, the status dot, the bold title and the count.
void board_header_paint(ui::Element* box, ui::Painter* painter, std::string_view title, std::string_view count,
                        Status_Tone tone);

}  // namespace varnel
