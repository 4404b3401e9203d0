// ui/text_composition.h: the input method's pre-edit text of a text field, and the text as
// the field shows it with the pre-edit spliced over the selection.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

struct Text_Field;
struct Text_Session;

struct Text_Composition {
    std::string text;          // empty when no composition is active
    int64_t caret = 0;         // byte offset of the pre-edit caret within text
    int64_t selected_end = 0;  // end of the highlighted range, which starts at caret
};

// Replaces the pre-edit. `start` and `length` count code points of the text (an undecodable
// byte counts as one): the pre-edit caret and the length of its highlighted range. An empty
// text ends the composition. The caret jumps rather than glides to its new place.
void text_composition_set(Text_Session* session, std::string_view text, int64_t start, int64_t length);
// Frees the pre-edit text and zeroes the composition.
void text_composition_clear(Text_Session* session);

struct Text_Visual {
    std::string_view text;  // the value, with the pre-edit in place of the selection
    int64_t start = 0, end = 0;  // the pre-edit's bytes inside text (both 0 without one)
    int64_t caret = 0;
};
// The field's text as shown this frame, cached in the field until its value or pre-edit
// changes. The selection stays in the value; the pre-edit only covers it on screen.
Text_Visual text_composition_visual(Text_Field* field);

}  // namespace ui
