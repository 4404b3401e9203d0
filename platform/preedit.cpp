// platform/preedit.cpp: clamped edits of the pre-edit text and its UTF-8 form.
#include "platform/preedit.h"

#include <algorithm>

#include "base/utf8.h"

namespace {

// Bounds the caret and edit ranges used below, so numbers from the input method never index
// outside the text. A negative `high` is raised to 0 first because std::clamp needs low <= high.
int32_t clamp_to(int32_t value, int32_t high) { return std::clamp(value, 0, std::max(high, 0)); }

}  // namespace

void native_preedit_draw(Preedit* p, int32_t caret, int32_t start, int32_t length,
                         const std::vector<char32_t>& insert) {
    int32_t size = int32_t(p->text.size());
    start = clamp_to(start, size);
    // Depends on `start` being clamped already: with 5 characters, start 3 and length 9, only 2
    // are erased.
    length = clamp_to(length, size - start);
    p->text.erase(p->text.begin() + start, p->text.begin() + start + length);
    p->text.insert(p->text.begin() + start, insert.begin(), insert.end());
    p->caret = clamp_to(caret, int32_t(p->text.size()));
}

void native_preedit_set_caret(Preedit* p, int32_t caret) {
    p->caret = clamp_to(caret, int32_t(p->text.size()));
}

bool native_preedit_utf8(const Preedit& p, std::string* out) {
    out->clear();
    for (char32_t c : p.text) {
        // Surrogates and values above 0x10FFFF have no UTF-8 form; characters before the bad one
        // stay in `out`.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        base::utf8_append(out, c);
    }
    return true;
}
