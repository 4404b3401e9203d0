// ui/text_field.h: the single-line text input, which edits a caller-owned string in place
// (the quick-open query, the cancel reason, the tasks-folder setting), and its persistent
// part, kept in the context's text_sessions map under the field's id for as long as the
// field is built: the editing state, the input method's pre-edit, the gliding caret and the
// horizontal scroll.
//
// Events (read by the next build with context_event_take): Text_Changed with the new value
// as text after an edit that changed it, Text_Submitted with the value on Enter. A field
// that first appears focused shows its whole value selected, so the first key replaces it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "text_edit/text_edit.h"
#include "ui/caret.h"
#include "ui/element.h"
#include "ui/text_composition.h"

namespace ui {

struct Text_Session {
    text_edit::State edit;
    Text_Composition composition;
    Caret_Motion caret;
    int64_t scroll_x = 0;  // pixels the text is scrolled left
};

struct Text_Field : Element {
    std::string* value = nullptr;  // owned by the caller
    std::string_view placeholder;  // shown dimmed while the value is empty; the accessible name
    bool embedded = false;         // no background, border or focus ring of its own
    Text_Session* session = nullptr;
    // the text as shown this frame (see text_composition_visual)
    std::string_view visual_text;
    int64_t visual_start = 0, visual_end = 0, visual_caret = 0;
    bool visual_ready = false;
};

constexpr int64_t text_field_width = 180;
constexpr int64_t text_field_min_height = 28;
constexpr uint64_t text_field_undo_timeout_ns = 300'000'000;

// Makes the field (flag Tab_Stop; an empty key is hashed like any other, so every field has
// a session) and binds its session to `value`; callers may then set `embedded`, add flags
// such as H_Fill or replace a receiver.
Text_Field* text_field_make(Element* parent, std::string_view key, std::string* value,
                            std::string_view placeholder);

// The key receiver every field starts with: editing keys, Enter (Text_Submitted) and Escape
// (collapses the selection, else gives up the focus). A field whose owner takes some keys
// first passes the others on to it.
bool text_field_key_down(Element* e, Key key);

// The session of `id`, created when missing with the field's settings: 300 ms undo
// grouping, moves by grapheme cluster, the context's clipboard hooks.
Text_Session* context_text_session(Context* ctx, uint64_t id);

// The caret stop nearest to a window x (the earliest on ties).
int64_t text_field_offset_at(Text_Field* field, int64_t x);
// The width of the shown text before the shown caret.
int64_t text_field_caret_x(Text_Field* field);

// After the frame's input: calms every session that lost the keyboard (its pre-edit ends and
// the input method is asked to reset, its selection collapses, its caret will jump when it
// comes back), then scrolls the focused field so that its caret stays in view and moves the
// caret toward its place.
void text_fields_end_input(Context* ctx);

}  // namespace ui
