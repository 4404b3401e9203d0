// tests/text_edit/text_edit_test.cpp: the editing state machine as tables of (text,
// selection, command) -> (text, selection), undo grouping on an injected clock, the line
// clipboard, and the clipboard rulings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "text_edit/text_edit.h"

namespace {

using namespace text_edit;
using C = Edit_Command;

constexpr uint64_t ms = 1'000'000;

// A text with its selection marked: "|" is the caret, "[" the anchor (absent: at the caret).
struct Marked {
    std::string text;
    int64_t caret = 0, anchor = 0;
};
Marked parse(std::string_view marked) {
    Marked m;
    int64_t anchor = -1;
    for (char c : marked) {
        if (c == '|') m.caret = int64_t(m.text.size());
        else if (c == '[') anchor = int64_t(m.text.size());
        else m.text.push_back(c);
    }
    m.anchor = anchor < 0 ? m.caret : anchor;
    return m;
}
std::string show(const std::string& text, int64_t caret, int64_t anchor) {
    std::string out;
    for (int64_t i = 0; i <= int64_t(text.size()); i++) {
        if (i == anchor && anchor != caret) out.push_back('[');
        if (i == caret) out.push_back('|');
        if (i < int64_t(text.size())) out.push_back(text[size_t(i)]);
    }
    return out;
}

struct Clipboard {
    std::string text;
    int sets = 0;
};
bool clip_set(void* user, std::string_view text) {
    auto* c = static_cast<Clipboard*>(user);
    c->text = std::string(text);
    c->sets++;
    return true;
}
bool clip_get(void* user, std::string* out) {
    *out = static_cast<Clipboard*>(user)->text;
    return true;
}

// An editor over its own text, with the text field's settings unless a test changes them.
struct Editor {
    std::string text;
    State s;
    Clipboard clip;
    explicit Editor(std::string_view marked = "", Option_Set options = {}) {
        setup(&s, &text);
        s.undo_timeout = 300 * ms;
        s.current_time = 1000 * ms;
        s.translate_by_grapheme = true;
        s.options = options;
        s.set_clipboard = clip_set;
        s.get_clipboard = clip_get;
        s.clipboard_user_data = &clip;
        set(marked);
    }
    void set(std::string_view marked) {
        const Marked m = parse(marked);
        text = m.text;
        s.selection[0] = m.caret;
        s.selection[1] = m.anchor;
    }
    std::string shown() const { return show(text, s.selection[0], s.selection[1]); }
    void type(std::string_view t) { input_text(&s, t); }
    void later(uint64_t ns) { s.current_time += ns; }
};

struct Command_Case {
    const char* name;
    std::string before;
    std::vector<Edit_Command> commands;
    std::string after;
};

TEST(TextEdit, CommandTable) {
    const std::string e_acute = "e\u0301";
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::string flag = "\U0001F1E9\U0001F1EA";
    const std::string thumbs = "\U0001F44D\U0001F3FD";
    const Command_Case cases[] = {
        {"Backspace with a selection deletes only the selection", "a[bc|d", {C::Backspace}, "a|d"},
        {"Backspace deletes the character before", "ab|c", {C::Backspace}, "a|c"},
        {"Backspace at the start changes nothing", "|abc", {C::Backspace}, "|abc"},
        {"Delete deletes the character after", "a|bc", {C::Delete}, "a|c"},
        {"Left with a selection collapses to its start", "a[bc|d", {C::Left}, "a|bcd"},
        {"Right with a selection collapses to its end", "a|bc[d", {C::Right}, "abc|d"},
        {"Left twice over plain letters", "abc|", {C::Left, C::Left}, "a|bc"},
        {"Select_Left moves only the caret", "ab|c", {C::Select_Left, C::Select_Left}, "|ab[c"},
        {"Select_End and Select_Start", "a|bc", {C::Select_End}, "a[bc|"},
        {"Start and End", "a|bc", {C::End}, "abc|"},
        {"Select_All puts the caret at the end", "a|bc", {C::Select_All}, "[abc|"},
        {"Word_Left skips blanks then the word", "foo bar  |", {C::Word_Left}, "foo |bar  "},
        {"Word_Left counts punctuation as a word without a classifier", "foo.bar|", {C::Word_Left}, "|foo.bar"},
        {"Word_Right skips blanks then the word", "|  foo bar", {C::Word_Right}, "  foo| bar"},
        {"Delete_Word_Left removes the word before", "foo bar|", {C::Delete_Word_Left}, "foo |"},
        {"Delete_Word_Right removes the blanks and word after", "foo| bar baz", {C::Delete_Word_Right}, "foo| baz"},
        {"Select_Word_Left extends over a word", "foo bar|", {C::Select_Word_Left}, "foo |bar["},
        {"Select_Word takes the word around the caret", "one tw|o three", {C::Select_Word}, "one [two| three"},
        {"Select_Word stays on its hard line", "ab\ncd|\nef", {C::Select_Word}, "ab\n[cd|\nef"},
        {"Hard_Line_End stops before CR LF", "|ab\r\ncd", {C::Hard_Line_End}, "ab|\r\ncd"},
        {"Hard_Line_Start goes after the line feed", "ab\ncd|", {C::Hard_Line_Start}, "ab\n|cd"},
        {"Select_Hard_Line takes the line and its break", "ab\nc|d\r\nef", {C::Select_Hard_Line}, "ab\n[cd\r\n|ef"},
        {"New_Line without Keep_Indent types a line feed", "  ab|", {C::New_Line}, "  ab\n|"},
        {"Left over e and a combining acute moves three bytes", "a" + e_acute + "|", {C::Left}, "a|" + e_acute},
        {"Right over a family emoji moves over the whole sequence", "|" + family + "x", {C::Right}, family + "|x"},
        {"Backspace removes a whole flag", flag + "|", {C::Backspace}, "|"},
        {"Delete removes an emoji with its skin tone", "|" + thumbs + "!", {C::Delete}, "|!"},
        {"Word_Right keeps a combining mark with its letter", "|ab" + e_acute + " x", {C::Word_Right}, "ab" + e_acute + "| x"},
        {"Cut with nothing selected changes nothing", "ab|c", {C::Cut}, "ab|c"},
        {"Cut takes the selection", "a[bc|d", {C::Cut}, "a|d"},
    };
    for (const Command_Case& c : cases) {
        Editor ed(c.before);
        for (Edit_Command cmd : c.commands) perform_command(&ed.s, cmd);
        EXPECT_EQ(ed.shown(), c.after) << c.name;
    }
}

TEST(TextEdit, CodePointModeStepsOverOneCodePoint) {
    Editor ed("e\u0301|");
    ed.s.translate_by_grapheme = false;
    perform_command(&ed.s, C::Left);
    EXPECT_EQ(ed.s.selection[0], 1);  // U+0301 is two bytes
    // An invalid byte counts as one.
    ed.set("a\xFF|");
    perform_command(&ed.s, C::Left);
    EXPECT_EQ(ed.s.selection[0], 1);
}

TEST(TextEdit, SmartHomeAndEndAlternate) {
    Editor ed("  abc  |");
    ed.s.line_start = 0;
    ed.s.line_end = 7;
    std::vector<int64_t> homes, ends;
    for (int i = 0; i < 3; i++) {
        perform_command(&ed.s, C::Smart_Home);
        homes.push_back(ed.s.selection[0]);
    }
    for (int i = 0; i < 3; i++) {
        perform_command(&ed.s, C::Smart_End);
        ends.push_back(ed.s.selection[0]);
    }
    EXPECT_EQ(homes, (std::vector<int64_t>{2, 0, 2}));
    EXPECT_EQ(ends, (std::vector<int64_t>{5, 7, 5}));
    // A line of blanks only: both go to the line's ends.
    ed.set("   |");
    ed.s.line_end = 3;
    perform_command(&ed.s, C::Smart_Home);
    EXPECT_EQ(ed.s.selection[0], 0);
}

TEST(TextEdit, VerticalMovesUseTheSuppliedIndicesAndMarkTheColumn) {
    Editor ed("abc\ndef|");
    ed.s.up_index = 3;
    ed.s.down_index = 99;  // clamped
    perform_command(&ed.s, C::Select_Up);
    EXPECT_EQ(ed.shown(), "abc|\ndef[");
    EXPECT_TRUE(ed.s.moved_vertically);
    perform_command(&ed.s, C::Down);
    EXPECT_EQ(ed.shown(), "abc\ndef|");
    perform_command(&ed.s, C::Left);
    EXPECT_FALSE(ed.s.moved_vertically);
}

TEST(TextEdit, SetupSelectsAllAndTypingReplacesIt) {
    std::string text = "abc";
    State s;
    setup(&s, &text);
    EXPECT_EQ(s.selection[0], 3);
    EXPECT_EQ(s.selection[1], 0);
    input_text(&s, "x");
    EXPECT_EQ(text, "x");
    EXPECT_EQ(s.selection[0], 1);
    EXPECT_EQ(s.selection[1], 1);
    destroy(&s);
    EXPECT_EQ(s.builder, nullptr);
}

TEST(TextEdit, KeepIndentRepeatsTheBlanksBeforeTheCaret) {
    Editor ed("  ab|", {Option::Keep_Indent});
    perform_command(&ed.s, C::New_Line);
    EXPECT_EQ(ed.shown(), "  ab\n  |");
    ed.set(" | ab");
    perform_command(&ed.s, C::New_Line);
    EXPECT_EQ(ed.shown(), " \n | ab");
    // A long indentation is copied in pieces.
    ed.later(400 * ms);
    ed.set(std::string(200, '\t') + "x|");
    perform_command(&ed.s, C::New_Line);
    EXPECT_EQ(ed.text, std::string(200, '\t') + "x\n" + std::string(200, '\t'));
    // One undo step takes the whole new line back.
    perform_command(&ed.s, C::Undo);
    EXPECT_EQ(ed.text, std::string(200, '\t') + "x");
}

TEST(TextEdit, UndoGroupsEditsCloserThanTheTimeout) {
    Editor ed("|");
    ed.type("a");
    ed.later(100 * ms);
    ed.type("b");
    perform_command(&ed.s, C::Undo);
    EXPECT_EQ(ed.shown(), "|") << "100 ms apart: one step";

    Editor slow("|");
    slow.type("a");
    slow.later(400 * ms);
    slow.type("b");
    perform_command(&slow.s, C::Undo);
    EXPECT_EQ(slow.shown(), "a|") << "400 ms apart: one step each";
    perform_command(&slow.s, C::Redo);
    EXPECT_EQ(slow.shown(), "ab|");

    // The first keystroke after an undo starts a step of its own, however soon it comes.
    Editor after("|");
    after.type("a");
    after.later(400 * ms);
    after.type("b");
    perform_command(&after.s, C::Undo);
    after.type("c");
    after.type("d");
    perform_command(&after.s, C::Undo);
    EXPECT_EQ(after.shown(), "a|");
    EXPECT_TRUE(after.s.redo.size() == 1) << "the edit emptied the old redo";
    perform_command(&after.s, C::Undo);
    EXPECT_EQ(after.shown(), "|");
    perform_command(&after.s, C::Undo);  // an empty stack does nothing
    EXPECT_EQ(after.shown(), "|");
}

TEST(TextEdit, UndoBreaks) {
    // Word: a new word starts a new step even within the timeout.
    Editor word("|");
    word.s.undo_breaks = {Undo_Break::Word};
    for (const char* t : {"a", "b", " ", "c", "d"}) word.type(t);
    perform_command(&word.s, C::Undo);
    EXPECT_EQ(word.shown(), "ab |");
    // Kind: typing after deleting is a new step.
    Editor kind("abc|");
    kind.s.undo_breaks = {Undo_Break::Kind};
    kind.type("d");
    perform_command(&kind.s, C::Backspace);
    perform_command(&kind.s, C::Backspace);
    kind.type("x");
    perform_command(&kind.s, C::Undo);
    EXPECT_EQ(kind.shown(), "ab|");
    perform_command(&kind.s, C::Undo);
    EXPECT_EQ(kind.shown(), "abcd|");
    // Every_Edit: each edit alone.
    Editor every("|");
    every.s.undo_breaks = {Undo_Break::Every_Edit};
    every.type("a");
    every.type("b");
    perform_command(&every.s, C::Undo);
    EXPECT_EQ(every.shown(), "a|");
}

TEST(TextEdit, CopyAndCutWithNothingSelectedKeepTheClipboardAndHistory) {
    Editor ed("ab|c");
    ed.clip.text = "from elsewhere";
    EXPECT_FALSE(copy(&ed.s));
    perform_command(&ed.s, C::Copy);
    perform_command(&ed.s, C::Cut);
    EXPECT_EQ(ed.clip.text, "from elsewhere");
    EXPECT_EQ(ed.clip.sets, 0);
    EXPECT_TRUE(ed.s.undo.empty());
    EXPECT_EQ(ed.shown(), "ab|c");
    // With a selection both copy; Cut is one undo step; Paste replaces a selection.
    ed.set("a[bc|");
    perform_command(&ed.s, C::Cut);
    EXPECT_EQ(ed.clip.text, "bc");
    perform_command(&ed.s, C::Undo);
    EXPECT_EQ(ed.shown(), "a[bc|");
    ed.later(400 * ms);
    ed.clip.text = "XY";
    perform_command(&ed.s, C::Paste);
    EXPECT_EQ(ed.shown(), "aXY|");
    // Without clipboard procedures nothing happens.
    ed.s.set_clipboard = nullptr;
    ed.s.get_clipboard = nullptr;
    ed.set("[ab|");
    perform_command(&ed.s, C::Cut);
    perform_command(&ed.s, C::Paste);
    EXPECT_EQ(ed.shown(), "[ab|");
}

TEST(TextEdit, LineClipboardCopiesAndPastesWholeLines) {
    Editor ed("one\nt|wo\nthree", {Option::Line_Clipboard});
    perform_command(&ed.s, C::Copy);
    EXPECT_EQ(ed.clip.text, "two\n");
    // Pasting the same text on the last line puts it above that line; the caret stays on
    // the same character.
    ed.set("one\ntwo\nthr|ee");
    perform_command(&ed.s, C::Paste);
    EXPECT_EQ(ed.shown(), "one\ntwo\ntwo\nthr|ee");
    // A different clipboard text goes in at the caret.
    ed.clip.text = "X";
    perform_command(&ed.s, C::Paste);
    EXPECT_EQ(ed.shown(), "one\ntwo\ntwo\nthrX|ee");
    // A last line without a break is copied as it is and pasted with one added.
    ed.set("ab\nc|d");
    perform_command(&ed.s, C::Copy);
    EXPECT_EQ(ed.clip.text, "cd");
    ed.set("a|b\ncd");
    perform_command(&ed.s, C::Paste);
    EXPECT_EQ(ed.shown(), "cd\na|b\ncd");
    // Cut without a selection takes the whole line with its CR LF.
    ed.set("ab\r\nc|d\r\nef");
    perform_command(&ed.s, C::Cut);
    EXPECT_EQ(ed.shown(), "ab\r\n|ef");
    EXPECT_EQ(ed.clip.text, "cd\r\n");
    // An ordinary copy forgets the line mark: pasting that text later goes in at the caret.
    ed.set("[ab|\r\nef");
    perform_command(&ed.s, C::Copy);
    ed.set("ab\r\ne|f");
    perform_command(&ed.s, C::Paste);
    EXPECT_EQ(ed.shown(), "ab\r\neab|f");
}

Word_Class punctuation_classes(char32_t r) {
    if (r == ' ' || r == '\t' || r == '\n') return Word_Class::Space;
    return base::is_letter_or_digit(r) || r == '_' ? Word_Class::Word : Word_Class::Punctuation;
}

TEST(TextEdit, AWordClassifierSeparatesPunctuation) {
    Editor ed("foo.bar|");
    ed.s.word_class = punctuation_classes;
    perform_command(&ed.s, C::Word_Left);
    EXPECT_EQ(ed.shown(), "foo.|bar");
    perform_command(&ed.s, C::Word_Left);
    EXPECT_EQ(ed.shown(), "foo|.bar");
    ed.set("a ..|. b");
    perform_command(&ed.s, C::Select_Word);
    EXPECT_EQ(ed.shown(), "a [...| b");
}

TEST(TextEdit, CharactersGroupContinuationsAndLeaveControlsAlone) {
    std::string text = "\u0301\u0301a\u0301\x01\u0301b";
    State s;
    setup(&s, &text);
    // Continuations at the very start form one character.
    EXPECT_EQ(word_class_after(&s, 0).at, 4);
    EXPECT_EQ(word_class_before(&s, 4).at, 0);
    // A letter takes its mark; a control character stands alone and so does the mark after it.
    EXPECT_EQ(word_class_after(&s, 4).at, 7);
    EXPECT_EQ(word_class_after(&s, 7).at, 8);
    EXPECT_EQ(word_class_before(&s, 10).at, 8);
    EXPECT_EQ(word_class_before(&s, 0).word_class, Word_Class::Space);
    EXPECT_EQ(word_class_after(&s, int64_t(text.size())).word_class, Word_Class::Space);
}

}  // namespace
