// ui/text_field.h: the persistent part of a text field, kept in the context's
// text_sessions map under the field's id for as long as the field is built.
#pragma once
#include <cstdint>

#include "text_edit/text_edit.h"
#include "ui/caret.h"
#include "ui/text_composition.h"

namespace ui {

struct Text_Session {
    text_edit::State edit;
    Text_Composition composition;
    Caret_Motion caret;
    int64_t scroll_x = 0;  // pixels the text is scrolled left
};

// Frees the pre-edit text and zeroes the composition.
inline void text_composition_clear(Text_Session* session) { session->composition = Text_Composition{}; }

}  // namespace ui
