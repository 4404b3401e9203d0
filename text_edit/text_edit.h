// text_edit/text_edit.h: the text editing state a text field keeps between frames. So far
// only the caret and anchor live here; the editing commands, undo and clipboard come with
// the text field.
#pragma once
#include <cstdint>

namespace text_edit {

struct State {
    // the caret (the end that moves) and the anchor; equal values mean no selection
    int64_t selection[2] = {0, 0};
};

// Frees what the state owns and leaves it empty.
inline void destroy(State* state) {
    if (state) *state = State{};
}

}  // namespace text_edit
