// varnel/views/row_measures.h: the title widths that task_row_height_of remembers between frames,
// by task index, so that a list of thousands of rows measures each title once and not in every
// frame, and the number of lines the title broke into at the last room it was given (a card's
// title of three lines is measured a word at a time). An entry holds while the title, its face
// and the font size are the ones it was measured for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "renderer/renderer.h"

namespace varnel {

struct Row_Measures {
    struct Entry {
        std::string title;
        renderer::Face face = renderer::Face::Sans;
        float px = 0;
        int64_t width = -1;
        int64_t lines_room = -1, lines_max = 0;  // what `lines` was worked out for; -1: nothing
        int64_t lines = 0;
    };
    std::vector<Entry> entries;
};

}  // namespace varnel
