// ui/text_composition.h: the input method's pre-edit text of a text field.
#pragma once
#include <cstdint>
#include <string>

namespace ui {

struct Text_Composition {
    std::string text;          // empty when no composition is active
    int64_t caret = 0;         // byte offset of the pre-edit caret within text
    int64_t selected_end = 0;  // end of the highlighted range, which starts at caret
};

}  // namespace ui
