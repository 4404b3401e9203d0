// text_edit/text_edit.cpp: the editing commands, movement, word classes, undo grouping and
// the clipboard of the text editing state.
#include "text_edit/text_edit.h"

#include <algorithm>

#include "base/fnv.h"
#include "base/utf8.h"

namespace text_edit {

namespace {

// The view points into the builder's own buffer, so an insert or removal makes it stale; take it
// again after each edit.
std::string_view text_of(const State* s) { return s->builder ? std::string_view(*s->builder) : std::string_view(); }

// Selection and line offsets are plain numbers in the state and can lie past the end once the text
// has shrunk, so they pass through here before they index the text.
int64_t clamp_offset(const State* s, int64_t at) { return std::clamp<int64_t>(at, 0, text_length(s)); }

// selection[0] is the end that moves, the caret; selection[1] is the anchor that stays put while a
// selection is extended.
int64_t caret(const State* s) { return clamp_offset(s, s->selection[0]); }

struct Range {
    int64_t lo = 0, hi = 0;
};
Range sorted_selection(const State* s) {
    const int64_t a = clamp_offset(s, s->selection[0]), b = clamp_offset(s, s->selection[1]);
    return {std::min(a, b), std::max(a, b)};
}
bool has_selection(const State* s) { return s->selection[0] != s->selection[1]; }

void place(State* s, int64_t at) { s->selection[0] = s->selection[1] = at; }

// 0 stands for "no rune": undo_check then leaves out its test for the start of a word.
char32_t first_rune(std::string_view text) { return text.empty() ? 0 : base::utf8_decode(text, 0).code; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_control(char32_t r) { return r <= 0x1F || (r >= 0x7F && r <= 0x9F); }

// Without a word_class callback the result is just Space or Word, so punctuation counts as part of
// a word unless the host supplies a classifier.
Word_Class class_of(const State* s, char32_t r) {
    if (s->word_class) return s->word_class(r);
    return r == '\t' || r == '\n' || r == ' ' ? Word_Class::Space : Word_Class::Word;
}

// The edit in progress: compound edits raise the depth so that their inner inserts and
// removals start no undo step of their own.
struct Depth {
    // A counter, not a flag, because edits nest: paste calls input_text, which calls
    // selection_delete, which calls remove. An editing command calls undo_check before it creates
    // a Depth, since at a depth above 0 no snapshot is taken.
    State* s;
    explicit Depth(State* state) : s(state) { s->edit_depth_++; }
    ~Depth() { s->edit_depth_--; }
};

// Expects c within the text. In "ab\ncd" an offset of 4 gives 3, the byte after the line feed.
int64_t hard_line_start(std::string_view text, int64_t c) {
    while (c > 0 && text[size_t(c - 1)] != '\n') c--;
    return c;
}

// The result lies before the whole line break: in "ab\r\ncd" offset 0 gives 2, not 3.
int64_t hard_line_end(std::string_view text, int64_t c) {
    const int64_t n = int64_t(text.size());
    if (c >= n) return n;
    const size_t lf = text.find('\n', size_t(c));
    if (lf == std::string_view::npos) return n;
    const int64_t at = int64_t(lf);
    // With c between '\r' and '\n' the test at > c fails and c itself is returned, so the end
    // never falls before the offset asked about.
    return at > c && text[size_t(at - 1)] == '\r' ? at - 1 : at;
}

// The bytes of the line break at `at`: 1 for "\n", 2 for "\r\n", else 0.
int64_t line_break_length(std::string_view text, int64_t at) {
    if (at < int64_t(text.size()) && text[size_t(at)] == '\n') return 1;
    if (at + 1 < int64_t(text.size()) && text[size_t(at)] == '\r' && text[size_t(at + 1)] == '\n') return 2;
    return 0;
}

// Moves back one base rune with its continuations at a time while the class stays cls. A character
// of another class is not consumed, so p comes back unchanged when the first one differs.
int64_t step_back_over(const State* s, int64_t p, Word_Class cls) {
    while (p > 0) {
        const Word_Char w = word_class_before(s, p);
        if (w.word_class != cls) break;
        p = w.at;
    }
    return p;
}

int64_t step_forward_over(const State* s, int64_t p, Word_Class cls) {
    const int64_t n = text_length(s);
    while (p < n) {
        const Word_Char w = word_class_after(s, p);
        if (w.word_class != cls) break;
        p = w.at;
    }
    return p;
}

struct Line_Span {
    int64_t m = 0, e = 0;
};
// Reads the line bounds kept in the state; nothing here computes them. The end is raised to the
// start if it lies before it: 10 and 4 become the empty span 10 to 10.
Line_Span soft_line(const State* s) {
    const int64_t m = clamp_offset(s, s->line_start);
    return {m, clamp_offset(s, std::max(s->line_end, m))};
}

// Looks at both sides of the caret and prefers Word, then Punctuation, then Space. With the caret
// between "foo" and a comma classed as punctuation, "foo" is selected.
void select_word(State* s) {
    const std::string_view text = text_of(s);
    const int64_t c = caret(s);
    const Word_Class before = word_class_before(s, c).word_class, after = word_class_after(s, c).word_class;
    Word_Class target = Word_Class::Space;
    if (before == Word_Class::Word || after == Word_Class::Word) target = Word_Class::Word;
    else if (before == Word_Class::Punctuation || after == Word_Class::Punctuation) target = Word_Class::Punctuation;
    // Line breaks are Space in the default classes, so a run of blanks could reach into
    // neighbouring lines; the hard line's bounds stop it on both sides.
    const int64_t start = std::max(step_back_over(s, c, target), hard_line_start(text, c));
    const int64_t end = std::min(step_forward_over(s, c, target), hard_line_end(text, c));
    s->selection[0] = end;
    s->selection[1] = start;
}

// Copies first and gives up if that fails, so text leaves the document only after the clipboard
// callback has reported success.
void cut(State* s) {
    if (!copy(s)) return;
    undo_check(s, Edit_Kind::Cut, sorted_selection(s).lo, 0);
    Depth depth(s);
    const Copy_Range r = copy_range(s);
    remove(s, r.lo, r.hi);
    place(s, r.lo);
    // Records where the edit left the caret. undo_check compares the selection with it, so an edit
    // that follows directly is not taken for one after a caret move.
    s->last_caret_ = r.lo;
}

// The clipboard is read before anything changes; a failed or empty read leaves the text, the
// selection and both histories as they were.
void paste(State* s) {
    if (!s->get_clipboard) return;
    std::string pasted;
    if (!s->get_clipboard(s->clipboard_user_data, &pasted) || pasted.empty()) return;
    undo_check(s, Edit_Kind::Paste, sorted_selection(s).lo, first_rune(pasted));
    Depth depth(s);
    // The same text that a whole-line copy took goes back in as a line above the caret's.
    if (!has_selection(s) && s->clipboard_line_hash_ != 0 && s->clipboard_line_hash_ == base::fnv1a(pasted)) {
        // A line copied from the end of the text has no line break, so one is added. Pasting "cd"
        // into "ab\ncd" with the caret at 4 gives "ab\ncd\ncd"; n is 3 and the caret lands on 7,
        // in the same column of the same line.
        const int64_t c = caret(s);
        const int64_t at = hard_line_start(text_of(s), c);
        int64_t n = insert(s, at, pasted);
        if (n == int64_t(pasted.size()) && pasted.back() != '\n') n += insert(s, at + n, "\n");
        place(s, c + n);
    } else {
        input_text(s, pasted);
    }
    s->last_caret_ = caret(s);
}

// The line break, the indentation and the removal of a selection form one undo step, because the
// single undo_check runs before Depth is raised.
void new_line(State* s) {
    if (!s->options.has(Option::Keep_Indent) || !s->builder) {
        input_text(s, "\n");
        return;
    }
    undo_check(s, Edit_Kind::Insert, sorted_selection(s).lo, '\n');
    Depth depth(s);
    if (has_selection(s)) selection_delete(s);
    const int64_t p = caret(s);
    const int64_t line = hard_line_start(text_of(s), p);
    // The scan stops at the caret, so a break inside the indentation repeats just the blanks
    // before it: "    foo" split at 2 carries over two spaces.
    int64_t indent_end = line;
    while (indent_end < p && is_blank((*s->builder)[size_t(indent_end)])) indent_end++;
    int64_t at = p + insert(s, p, "\n");
    // The indentation is copied out of the text in small pieces, since the text moves as
    // it grows; the line break went in before it, so its bytes have not moved.
    for (int64_t from = line; from < indent_end;) {
        char piece[64];
        // An indentation of 100 blanks goes in as pieces of 64 and 36 bytes.
        const int64_t n = std::min<int64_t>(indent_end - from, int64_t(sizeof piece));
        std::copy_n(s->builder->data() + from, size_t(n), piece);
        const int64_t put = insert(s, at, std::string_view(piece, size_t(n)));
        at += put;
        from += n;
        if (put < n) break;
    }
    place(s, at);
    s->last_caret_ = at;
}

// Computes the target from the caret and drops any selection there, whereas move_caret leaves the
// anchor in place and so extends the selection.
void move_both(State* s, Translation t) {
    place(s, translate_position(s, t));
    s->moved_vertically = false;
}

void move_caret(State* s, Translation t) {
    s->selection[0] = translate_position(s, t);
    s->moved_vertically = false;
}

// Takes an index already held in the state. It sets moved_vertically, which the horizontal moves
// and the edits clear, so the flag lasts through a run of vertical moves.
void move_vertically(State* s, int64_t index, bool both) {
    s->selection[0] = clamp_offset(s, index);
    if (both) s->selection[1] = s->selection[0];
    s->moved_vertically = true;
}

}  // namespace

int64_t text_length(const State* state) { return state->builder ? int64_t(state->builder->size()) : 0; }

// Starts with the whole text selected and the caret at its end. The builder is only pointed to, so
// it must outlive its use here; the histories are emptied because their snapshots belong to the
// earlier text.
void setup(State* state, std::string* builder) {
    state->builder = builder;
    state->selection[0] = text_length(state);
    state->selection[1] = 0;
    state->moved_vertically = false;
    undo_clear(state, &state->undo);
    undo_clear(state, &state->redo);
}

// Lets go of the string without deleting it. With a null builder the functions here treat the text
// as empty.
void destroy(State* state) {
    state->undo = {};
    state->redo = {};
    state->builder = nullptr;
}

// Stores a full copy of the text with the selection, so it has to run before the edit it is meant
// to take back.
void undo_state_push(State* state, std::vector<Undo_State>* stack) {
    if (!state->builder) return;
    stack->push_back({{state->selection[0], state->selection[1]}, *state->builder});
}

// Serves undo and redo alike, with the stacks swapped. The current state goes onto `to` before the
// old one is restored: going back from "ab" to "a" leaves "ab" ready for redo. The two stacks must
// be different ones.
void undo(State* state, std::vector<Undo_State>* from, std::vector<Undo_State>* to) {
    if (from->empty() || !state->builder) return;
    undo_state_push(state, to);
    Undo_State back = std::move(from->back());
    from->pop_back();
    state->selection[0] = back.selection[0];
    state->selection[1] = back.selection[1];
    state->moved_vertically = false;
    // Makes the next edit open a step of its own instead of joining the one that was just undone.
    state->undo_break_ = true;
    *state->builder = std::move(back.text);
}

void undo_clear(State*, std::vector<Undo_State>* stack) { stack->clear(); }

// Decides whether the coming edit starts a new undo step, and must be called while text and
// selection are still unchanged. `at` is where the edit begins and `rune` its first character, or
// 0.
void undo_check(State* s, Edit_Kind kind, int64_t at, char32_t rune) {
    // Any edit ends what could have been redone.
    undo_clear(s, &s->redo);
    if (s->edit_depth_ <= 0) {
        // Within a group a snapshot is taken only when a break is pending, so the group's later
        // edits join it whatever their kind, timing or caret position.
        if (s->undo_groups_ > 0) {
            if (s->undo_break_) {
                undo_state_push(s, &s->undo);
                s->undo_break_ = false;
                s->last_edit_ = kind;
            }
        } else {
            const Undo_Break_Set b = s->undo_breaks;
            // One reason is enough. The timeout is strict: a pause exactly as long as undo_timeout
            // still joins. Under Kind, Paste and Cut start a step even after another of the same
            // kind; under Caret_Move, an open selection counts as a move too.
            bool step = s->undo_break_ || s->current_time - s->last_edit_time > s->undo_timeout ||
                        b.has(Undo_Break::Every_Edit) ||
                        (b.has(Undo_Break::Kind) &&
                         (kind != s->last_edit_ || kind == Edit_Kind::Paste || kind == Edit_Kind::Cut)) ||
                        (b.has(Undo_Break::Caret_Move) &&
                         (s->selection[0] != s->last_caret_ || s->selection[1] != s->last_caret_));
            // A new word begins: a non-blank typed after a blank (or at the start).
            if (!step && b.has(Undo_Break::Word) && kind == Edit_Kind::Insert && rune != 0 &&
                class_of(s, rune) != Word_Class::Space)
                step = word_class_before(s, at).word_class == Word_Class::Space;
            // With just the Word break at work, typing "ab cd" takes a snapshot before "c", so one
            // undo leads back to "ab ".
            if (step) undo_state_push(s, &s->undo);
            s->undo_break_ = false;
            s->last_edit_ = kind;
        }
    }
    // Updated for nested and grouped edits too. The timeout therefore runs from the latest edit,
    // not from the start of the step, and steady typing does not run into it.
    s->last_edit_time = s->current_time;
}

// Returns the bytes added, 0 without a builder. The selection is not shifted, so the caller places
// the caret from the returned count.
int64_t insert(State* state, int64_t at, std::string_view text) {
    undo_check(state, Edit_Kind::Insert, at, first_rune(text));
    state->moved_vertically = false;
    if (!state->builder) return 0;
    state->builder->insert(size_t(clamp_offset(state, at)), text);
    return int64_t(text.size());
}

// Expects lo before hi; a reversed or empty range erases nothing. Like insert, it leaves the
// selection for the caller to move.
void remove(State* state, int64_t lo, int64_t hi) {
    undo_check(state, Edit_Kind::Remove, lo, 0);
    state->moved_vertically = false;
    if (!state->builder) return;
    lo = clamp_offset(state, lo);
    hi = clamp_offset(state, hi);
    if (lo < hi) state->builder->erase(size_t(lo), size_t(hi - lo));
}

void input_text(State* s, std::string_view text) {
    if (text.empty()) return;
    undo_check(s, Edit_Kind::Insert, sorted_selection(s).lo, first_rune(text));
    Depth depth(s);
    if (has_selection(s)) selection_delete(s);
    // Read only now, because deleting the selection has moved the caret to its lower end.
    const int64_t c = caret(s);
    place(s, c + insert(s, c, text));
    s->last_caret_ = s->selection[0];
}

// Inside another edit, its own undo_check adds no snapshot, so typing over a selection is undone
// in one go.
void selection_delete(State* s) {
    const Range r = sorted_selection(s);
    if (r.lo == r.hi) return;
    undo_check(s, Edit_Kind::Remove, r.lo, 0);
    Depth depth(s);
    remove(s, r.lo, r.hi);
    place(s, r.lo);
    s->last_caret_ = r.lo;
}

// A selection takes precedence and the translation is then ignored. Otherwise the text between the
// caret and the target goes: in "foo bar" with the caret at 7, Word_Left gives 4 and "bar" is
// removed.
void delete_to(State* s, Translation translation) {
    int64_t lo = 0, hi = 0;
    if (has_selection(s)) {
        const Range r = sorted_selection(s);
        lo = r.lo;
        hi = r.hi;
    } else {
        const int64_t c = caret(s), target = translate_position(s, translation);
        lo = std::min(c, target);
        hi = std::max(c, target);
    }
    // Nothing to remove (Backspace at the start): no edit, so no empty undo step either.
    if (lo == hi) return;
    undo_check(s, Edit_Kind::Remove, lo, 0);
    Depth depth(s);
    if (has_selection(s)) {
        selection_delete(s);
    } else {
        remove(s, lo, hi);
        place(s, lo);
    }
    s->last_caret_ = caret(s);
}

bool is_grapheme_continuation(char32_t rune) { return base::is_grapheme_continuation(rune); }

// Returns where the character before the offset starts, with the class of its base rune. For "e"
// followed by the two-byte U+0301, offset 3 gives 0 and the class of "e". The start of the text
// reads as Space, which lets a first word count as new.
Word_Char word_class_before(const State* s, int64_t offset) {
    const std::string_view text = text_of(s);
    offset = std::min<int64_t>(offset, int64_t(text.size()));
    if (offset <= 0) return {0, Word_Class::Space};
    // Walk back over continuation runes to their base.
    int64_t p = offset;
    char32_t first_continuation = 0;
    while (p > 0) {
        const base::Decoded d = base::utf8_decode_last(text, size_t(p));
        if (!is_grapheme_continuation(d.code)) {
            if (first_continuation != 0 && is_control(d.code))
                return {p, class_of(s, first_continuation)};  // continuations after a control stand alone
            return {p - d.width, class_of(s, d.code)};
        }
        // The walk goes backwards, so this ends up holding the leftmost continuation of the run,
        // the one that gives the class when there is no base.
        first_continuation = d.code;
        p -= d.width;
    }
    return {0, class_of(s, first_continuation)};  // continuations at the very start
}

Word_Char word_class_after(const State* s, int64_t offset) {
    const std::string_view text = text_of(s);
    const int64_t n = int64_t(text.size());
    offset = std::max<int64_t>(offset, 0);
    if (offset >= n) return {n, Word_Class::Space};
    const base::Decoded first = base::utf8_decode(text, size_t(offset));
    int64_t p = offset + first.width;
    // A control takes no continuations, matching word_class_before, so both directions stop at the
    // same boundaries around it.
    if (!is_control(first.code)) {
        while (p < n) {
            const base::Decoded d = base::utf8_decode(text, size_t(p));
            if (!is_grapheme_continuation(d.code)) break;
            p += d.width;
        }
    }
    return {p, class_of(s, first.code)};
}

// Only computes an offset from the caret; the anchor plays no part and the selection is left
// alone.
int64_t translate_position(State* s, Translation t) {
    const std::string_view text = text_of(s);
    const int64_t n = int64_t(text.size());
    const int64_t c = caret(s);
    int64_t target = c;
    switch (t) {
        case Translation::Start: target = 0; break;
        case Translation::End: target = n; break;
        // By grapheme the step is at least one byte, so the caret always makes progress; otherwise
        // it is the width of one decoded rune. The test for 0 keeps the decoder from being asked
        // for a rune before the start.
        case Translation::Left:
            if (c == 0) target = 0;
            else if (s->translate_by_grapheme)
                target = c - std::max<int64_t>(c - int64_t(base::grapheme_prev(text, size_t(c))), 1);
            else
                target = c - base::utf8_decode_last(text, size_t(c)).width;
            break;
        case Translation::Right:
            if (c >= n) target = n;
            else if (s->translate_by_grapheme)
                target = c + std::max<int64_t>(int64_t(base::grapheme_next(text, size_t(c))) - c, 1);
            else
                target = c + base::utf8_decode(text, size_t(c)).width;
            break;
        // The vertical targets are read from the state as they stand, so they must match the
        // present text and caret before the command runs.
        case Translation::Up: target = s->up_index; break;
        case Translation::Down: target = s->down_index; break;
        case Translation::Page_Up: target = s->page_up_index; break;
        case Translation::Page_Down: target = s->page_down_index; break;
        // Skips blanks, then one run of a single class: in "foo bar  " the caret goes from 9 over
        // the blanks to 7, then to 4.
        case Translation::Word_Left: {
            const int64_t p = step_back_over(s, c, Word_Class::Space);
            target = step_back_over(s, p, word_class_before(s, p).word_class);
            break;
        }
        // Ends behind the next word, not at its start: in "foo bar" the caret goes from 3 to 7.
        case Translation::Word_Right: {
            const int64_t p = step_forward_over(s, c, Word_Class::Space);
            target = step_forward_over(s, p, word_class_after(s, p).word_class);
            break;
        }
        // Unlike Word_Left this does not skip blanks: with a blank just before the caret, it stays
        // where it is.
        case Translation::Word_Start: {
            const Word_Class cls = word_class_before(s, c).word_class;
            target = cls == Word_Class::Space ? c : step_back_over(s, c, cls);
            break;
        }
        case Translation::Word_End: {
            const Word_Class cls = word_class_after(s, c).word_class;
            target = cls == Word_Class::Space ? c : step_forward_over(s, c, cls);
            break;
        }
        case Translation::Soft_Line_Start: target = s->line_start; break;
        case Translation::Soft_Line_End: target = s->line_end; break;
        case Translation::Hard_Line_Start: target = hard_line_start(text, c); break;
        case Translation::Hard_Line_End: target = hard_line_end(text, c); break;
        case Translation::Smart_Home: {
            // The first press goes to the first non-blank, the next to the line start.
            const Line_Span l = soft_line(s);
            int64_t i = l.m;
            while (i < l.e && is_blank(text[size_t(i)])) i++;
            // In "    foo" the caret goes from 7 to 4, and from 4 to 0. A line of blanks alone has
            // no such stop, so its start is taken at once.
            target = i == l.e || c == i ? l.m : i;
            break;
        }
        case Translation::Smart_End: {
            // The first press goes before the trailing blanks, the next to the line end.
            const Line_Span l = soft_line(s);
            int64_t f = l.e;
            while (f > l.m && is_blank(text[size_t(f - 1)])) f--;
            // In "foo  " the caret goes from 0 to 3, and from 3 to 5; a line of blanks alone goes
            // straight to its end.
            target = f == l.m || c == f ? l.e : f;
            break;
        }
    }
    // Also bounds the vertical and soft line offsets, which come from the state unchecked.
    return std::clamp<int64_t>(target, 0, n);
}

// A whole line includes its break: in "ab\r\ncd" with the caret at 1 the range is 0 to 4. On an
// empty last line the range is empty, and copy then declines it.
Copy_Range copy_range(const State* s) {
    if (!has_selection(s) && s->options.has(Option::Line_Clipboard)) {
        const std::string_view text = text_of(s);
        const int64_t c = caret(s);
        const int64_t end = hard_line_end(text, c);
        return {hard_line_start(text, c), end + line_break_length(text, end), true};
    }
    const Range r = sorted_selection(s);
    return {r.lo, r.hi, false};
}

bool copy(State* s) {
    if (!s->set_clipboard) return false;
    const Copy_Range r = copy_range(s);
    // Copying nothing would wipe what the user copied elsewhere.
    if (r.lo >= r.hi) return false;
    const std::string_view bytes = text_of(s).substr(size_t(r.lo), size_t(r.hi - r.lo));
    // The hash lets paste recognise its own whole-line copy. Copying a selection resets it to 0,
    // so that text is pasted at the caret.
    s->clipboard_line_hash_ = r.whole_line ? base::fnv1a(bytes) : 0;
    // The callback gets a view into the live text and must copy the bytes if it keeps them, since
    // cut erases them right afterwards.
    return s->set_clipboard(s->clipboard_user_data, bytes);
}

void perform_command(State* s, Edit_Command command) {
    using C = Edit_Command;
    using T = Translation;
    // Taken before the command runs, so it may be used only in cases that do not edit, such as the
    // two line selections.
    const std::string_view text = text_of(s);
    switch (command) {
        case C::Undo: undo(s, &s->undo, &s->redo); break;
        case C::Redo: undo(s, &s->redo, &s->undo); break;
        case C::New_Line: new_line(s); break;
        case C::Cut: cut(s); break;
        case C::Copy: copy(s); break;
        case C::Paste: paste(s); break;
        case C::Select_All:
            s->selection[0] = text_length(s);
            s->selection[1] = 0;
            s->moved_vertically = false;
            break;
        case C::Select_Word:
            select_word(s);
            s->moved_vertically = false;
            break;
        // Works on the line bounds in the state. Where a line merely wraps, no break lies at its
        // end and nothing is added; otherwise the break is selected too and the caret lands on the
        // next line's start.
        case C::Select_Line: {
            const int64_t end = clamp_offset(s, s->line_end);
            s->selection[0] = clamp_offset(s, end + line_break_length(text, end));
            s->selection[1] = clamp_offset(s, s->line_start);
            s->moved_vertically = false;
            break;
        }
        case C::Select_Hard_Line: {
            const int64_t c = caret(s), end = hard_line_end(text, c);
            s->selection[0] = end + line_break_length(text, end);
            s->selection[1] = hard_line_start(text, c);
            s->moved_vertically = false;
            break;
        }
        case C::Backspace: delete_to(s, T::Left); break;
        case C::Delete: delete_to(s, T::Right); break;
        case C::Delete_Word_Left: delete_to(s, T::Word_Left); break;
        case C::Delete_Word_Right: delete_to(s, T::Word_Right); break;
        // With a selection, Left and Right only collapse it to the near edge: a selection from 2
        // to 5 leaves the caret at 2 or at 5.
        case C::Left:
            if (has_selection(s)) place(s, sorted_selection(s).lo);
            else place(s, translate_position(s, T::Left));
            s->moved_vertically = false;
            break;
        case C::Right:
            if (has_selection(s)) place(s, sorted_selection(s).hi);
            else place(s, translate_position(s, T::Right));
            s->moved_vertically = false;
            break;
        case C::Up: move_vertically(s, s->up_index, true); break;
        case C::Down: move_vertically(s, s->down_index, true); break;
        case C::Page_Up: move_vertically(s, s->page_up_index, true); break;
        case C::Page_Down: move_vertically(s, s->page_down_index, true); break;
        // These moves start from the caret even when text is selected, rather than from the
        // selection's edge as Left and Right do.
        case C::Word_Left: move_both(s, T::Word_Left); break;
        case C::Word_Right: move_both(s, T::Word_Right); break;
        case C::Start: move_both(s, T::Start); break;
        case C::End: move_both(s, T::End); break;
        case C::Line_Start: move_both(s, T::Soft_Line_Start); break;
        case C::Line_End: move_both(s, T::Soft_Line_End); break;
        case C::Hard_Line_Start: move_both(s, T::Hard_Line_Start); break;
        case C::Hard_Line_End: move_both(s, T::Hard_Line_End); break;
        case C::Smart_Home: move_both(s, T::Smart_Home); break;
        case C::Smart_End: move_both(s, T::Smart_End); break;
        case C::Select_Left: move_caret(s, T::Left); break;
        case C::Select_Right: move_caret(s, T::Right); break;
        case C::Select_Up: move_vertically(s, s->up_index, false); break;
        case C::Select_Down: move_vertically(s, s->down_index, false); break;
        case C::Select_Page_Up: move_vertically(s, s->page_up_index, false); break;
        case C::Select_Page_Down: move_vertically(s, s->page_down_index, false); break;
        case C::Select_Word_Left: move_caret(s, T::Word_Left); break;
        case C::Select_Word_Right: move_caret(s, T::Word_Right); break;
        case C::Select_Start: move_caret(s, T::Start); break;
        case C::Select_End: move_caret(s, T::End); break;
    }
}

}  // namespace text_edit
