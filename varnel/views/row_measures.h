// varnel/views/row_measures.h: the title widths that task_row_height_of remembers between frames,
// by task index, so that a list of thousands of rows measures each title once and not in every
// frame. An entry holds while the title, its face and the font size are the ones it was
// measured for.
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
    };
    std::vector<Entry> entries;
};

}  // namespace varnel
