// varnel/views/title_row.h: the reader's opening line - the task's title set large, preceded by
// its number in a dark pill, the pill and the first title line centred on each other.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/element.h"
#include "ui/frame_array.h"
#include "ui/text_lines.h"

namespace varnel {

struct Title_Row : ui::Element {
    std::string_view number;  // may be empty
    std::string_view title;
    ui::Frame_Array<ui::Text_Line> lines;  // the title's lines of the last measure
};

constexpr int64_t title_pill_height = 30;

// The row "title"-like element under `parent` (H_Fill); the texts must live for the frame.
Title_Row* title_row_make(ui::Element* parent, std::string_view key, std::string_view number, std::string_view title);

// The height for a width (0: the title unwrapped).
int64_t title_row_measure(Title_Row* row, int64_t width);

}  // namespace varnel
