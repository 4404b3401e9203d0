// ui/text_composition.cpp: setting the pre-edit and splicing it into the shown text.
#include "ui/text_composition.h"

#include <algorithm>

#include "base/utf8.h"
#include "ui/context.h"
#include "ui/text_field.h"

namespace ui {

// The byte offset of the n-th code point, stopping at the end of the text.
static int64_t rune_offset(std::string_view text, int64_t n) {
    size_t at = 0;
    // Code points differ in width, so the text is walked from its start: in "aé" code point 2
    // begins at byte 3. A count of zero or less gives 0.
    for (int64_t i = 0; i < n && at < text.size(); i++) at += size_t(base::utf8_decode(text, at).width);
    return int64_t(at);
}

void text_composition_clear(Text_Session* session) { session->composition = Text_Composition{}; }

void text_composition_set(Text_Session* session, std::string_view text, int64_t start, int64_t length) {
    text_composition_clear(session);
    if (text.empty()) return;
    Text_Composition& c = session->composition;
    c.text = std::string(text);
    c.caret = rune_offset(c.text, std::max<int64_t>(start, 0));
    // Both numbers are raised to zero separately, so a negative length gives an empty range at the
    // caret.
    c.selected_end = rune_offset(c.text, std::max<int64_t>(start, 0) + std::max<int64_t>(length, 0));
    session->caret.ready = false;
}

Text_Visual text_composition_visual(Text_Field* f) {
    if (f->visual_ready) return {f->visual_text, f->visual_start, f->visual_end, f->visual_caret};
    const std::string_view value = f->value ? std::string_view(*f->value) : std::string_view();
    const int64_t n = int64_t(value.size());
    const Text_Session* s = f->session;
    Text_Visual v;
    if (!s || s->composition.text.empty()) {
        // Without a pre-edit the view points straight into the application's string and is only
        // good until that string changes.
        v.text = value;
        v.caret = s ? std::clamp<int64_t>(s->edit.selection[0], 0, n) : 0;
    } else {
        const int64_t a = std::clamp<int64_t>(s->edit.selection[0], 0, n);
        const int64_t b = std::clamp<int64_t>(s->edit.selection[1], 0, n);
        // The caret end may lie before or after the other end. With "hello", a selection from 1 to
        // 3 and the pre-edit "XY", the shown text is "hXYlo" with start 1 and end 3.
        const int64_t lo = std::min(a, b), hi = std::max(a, b);
        const std::string& pre = s->composition.text;
        std::string spliced;
        spliced.reserve(size_t(n - (hi - lo)) + pre.size());
        spliced.append(value.substr(0, size_t(lo))).append(pre).append(value.substr(size_t(hi)));
        // The spliced string is local, so the view needs a copy in frame memory to outlast this
        // call.
        v.text = frame_copy(f->ctx, spliced);
        v.start = lo;
        v.end = lo + int64_t(pre.size());
        v.caret = lo + s->composition.caret;
    }
    f->visual_text = v.text;
    f->visual_start = v.start;
    f->visual_end = v.end;
    f->visual_caret = v.caret;
    f->visual_ready = true;
    return v;
}

}  // namespace ui
