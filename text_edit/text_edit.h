// text_edit/text_edit.h: the editing state machine behind text fields - a caret and a
// selection over a caller-owned string, editing and movement commands, undo and redo of
// whole-text snapshots grouped into steps, and a clipboard reached through two procedures
// the caller supplies. It knows nothing of fonts, pixels or elements.
//
// Positions are byte offsets into the UTF-8 text. The text is never validated: an invalid
// byte decodes as U+FFFD of width 1. The caller keeps both selection ends within
// [0, length] before every command (a text field clamps them each frame) and the builder
// attached while commands run.
//
// Options the single-line text field leaves off are part of the contract all the same:
// Keep_Indent (a new line repeats the blanks that start the current one), Line_Clipboard
// (copy or cut without a selection takes the whole line; pasting that same text again
// inserts it as a line above the caret's line), undo breaks, a word classifier, and the
// line and page moves a multi-line caller feeds through line_start, up_index and the like.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/flags.h"

namespace text_edit {

enum class Edit_Kind : uint8_t { None, Insert, Remove, Paste, Cut };
enum class Option : uint8_t { Keep_Indent, Line_Clipboard };
enum class Undo_Break : uint8_t { Kind, Word, Caret_Move, Every_Edit };
enum class Word_Class : uint8_t { Space, Punctuation, Word };
using Option_Set = base::Set<Option>;
using Undo_Break_Set = base::Set<Undo_Break>;

// The targets of movement.
enum class Translation : uint8_t {
    Start, End, Left, Right, Up, Down, Page_Up, Page_Down, Word_Left, Word_Right, Word_Start, Word_End,
    Soft_Line_Start, Soft_Line_End, Hard_Line_Start, Hard_Line_End, Smart_Home, Smart_End,
};

enum class Edit_Command : uint8_t {
    Undo, Redo, New_Line, Cut, Copy, Paste, Select_All, Select_Word, Select_Line, Select_Hard_Line,
    Backspace, Delete, Delete_Word_Left, Delete_Word_Right, Left, Right, Up, Down, Page_Up, Page_Down,
    Word_Left, Word_Right, Start, End, Line_Start, Line_End, Hard_Line_Start, Hard_Line_End, Smart_Home,
    Smart_End, Select_Left, Select_Right, Select_Up, Select_Down, Select_Page_Up, Select_Page_Down,
    Select_Word_Left, Select_Word_Right, Select_Start, Select_End,
};
constexpr int edit_command_count = 40;

// One undo step: the selection and the whole text before it.
struct Undo_State {
    int64_t selection[2] = {0, 0};
    std::string text;
};

// Puts text on the clipboard; true when it did.
using Set_Clipboard = bool (*)(void* user_data, std::string_view text);
// Reads the clipboard into *out; false when there is nothing to read.
using Get_Clipboard = bool (*)(void* user_data, std::string* out);

struct State {
    // the caret (the end that moves) and the anchor; equal values mean no selection
    int64_t selection[2] = {0, 0};
    // the caret's visual (soft-wrapped) line, written by a multi-line caller
    int64_t line_start = 0, line_end = 0;
    std::string* builder = nullptr;  // the text being edited, owned by the caller
    // the offsets one line and one page above and below the caret, from a multi-line caller
    int64_t up_index = 0, down_index = 0, page_up_index = 0, page_down_index = 0;
    // Set by the vertical moves, cleared by every other move, selection and edit, so that a
    // multi-line caller can keep its preferred column.
    bool moved_vertically = false;
    bool translate_by_grapheme = false;  // Left and Right step over whole grapheme clusters
    Word_Class (*word_class)(char32_t rune) = nullptr;  // none: blanks against everything else
    Option_Set options;
    std::vector<Undo_State> undo, redo;  // newest last
    Undo_Break_Set undo_breaks;
    uint64_t id = 0;  // the caller's; never read here
    // Monotonic nanoseconds: the caller refreshes current_time (a text field once a frame),
    // and edits closer together than undo_timeout join one undo step.
    uint64_t current_time = 0;
    uint64_t last_edit_time = 0;
    uint64_t undo_timeout = 0;
    Set_Clipboard set_clipboard = nullptr;
    Get_Clipboard get_clipboard = nullptr;
    void* clipboard_user_data = nullptr;

    Edit_Kind last_edit_ = Edit_Kind::None;  // the kind of the last edit through the grouping rule
    int64_t last_caret_ = 0;                 // the caret after the last completed edit
    int64_t edit_depth_ = 0;  // above 0: inner edits of a compound edit start no undo step
    int64_t undo_groups_ = 0;  // above 0: edits join the current step unless a break was asked
    bool undo_break_ = false;  // the next edit starts a new step (set by undo and redo)
    uint64_t clipboard_line_hash_ = 0;  // FNV-1a of the last whole-line copy, 0 after any other
};

// Attaches the builder, selects the whole text (caret at the end) and empties both stacks.
void setup(State* state, std::string* builder);
// Empties both stacks and detaches the builder.
void destroy(State* state);

// Appends a snapshot of the selection and text (nothing without a builder).
void undo_state_push(State* state, std::vector<Undo_State>* stack);
// Restores the newest snapshot of `from`, pushing the present state onto `to`; nothing when
// `from` is empty. Undo is (undo, redo), Redo the other way round.
void undo(State* state, std::vector<Undo_State>* from, std::vector<Undo_State>* to);
void undo_clear(State* state, std::vector<Undo_State>* stack);
// The grouping rule, run at the start of every edit: whether the state before it becomes
// an undo step. `rune` is the first inserted code point, 0 for none.
void undo_check(State* state, Edit_Kind kind, int64_t at, char32_t rune);

// Inserts at `at` (0..length); returns the bytes inserted.
int64_t insert(State* state, int64_t at, std::string_view text);
// Removes [lo, hi), 0 <= lo <= hi <= length.
void remove(State* state, int64_t lo, int64_t hi);
// Replaces the selection with the text and puts the caret after it; an empty text does
// nothing.
void input_text(State* state, std::string_view text);
// Removes the selected text and collapses the selection at its lower end.
void selection_delete(State* state);
// Removes the selection, or from the caret to the translated position when there is none.
void delete_to(State* state, Translation translation);

// The target of a movement from the caret, within [0, length].
int64_t translate_position(State* state, Translation translation);

struct Word_Char {
    int64_t at = 0;  // where the character before starts / the character at ends
    Word_Class word_class = Word_Class::Space;
};
// The character that ends at `offset`, and the one that starts there. A character is a
// base rune with its grapheme continuations (a control character stands alone); before 0
// and at the end the class is Space.
Word_Char word_class_before(const State* state, int64_t offset);
Word_Char word_class_after(const State* state, int64_t offset);
// Extend, SpacingMark, the zero-width joiner and the emoji modifiers.
bool is_grapheme_continuation(char32_t rune);

struct Copy_Range {
    int64_t lo = 0, hi = 0;
    bool whole_line = false;
};
// What Copy and Cut take: the selection, or with Line_Clipboard and no selection the caret's
// hard line with its line break.
Copy_Range copy_range(const State* state);
// Puts the range on the clipboard. An empty range leaves the clipboard as it was and
// returns false, as does a missing clipboard procedure.
bool copy(State* state);

// Runs one command. Cut with nothing to take changes nothing, the undo history included.
void perform_command(State* state, Edit_Command command);

// The length of the attached text, 0 without one.
int64_t text_length(const State* state);

}  // namespace text_edit
