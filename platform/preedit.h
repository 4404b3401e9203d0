// platform/preedit.h: the input method's pre-edit text as code points with its caret, edited
// by the draw and caret callbacks and handed on as UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Preedit {
    std::vector<char32_t> text;
    int32_t caret = 0;
};

// Replaces `length` characters at `start` (both clamped into the text) by `insert`, then sets
// the caret, clamped to 0 ... the new length.
void native_preedit_draw(Preedit* p, int32_t caret, int32_t start, int32_t length,
                         const std::vector<char32_t>& insert);
// Moves the caret, clamped to 0 ... length.
void native_preedit_set_caret(Preedit* p, int32_t caret);
// The text as UTF-8 whatever the process locale; false for a value that is no code point.
bool native_preedit_utf8(const Preedit& p, std::string* out);
