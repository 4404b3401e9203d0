// tests/markdown/md_render.cpp: the short text forms of md_render.h.
#include "tests/markdown/md_render.h"

#include <string_view>

#include "tests/markdown/md_cells.h"

namespace md_test {

namespace {

using markdown::Block;
using markdown::Block_Kind;

// Indexed by the numeric value of Block_Kind, so the order must follow that enum, and a kind added
// there needs its entry here.
constexpr std::string_view short_names[] = {
    "Document", "H", "P", "List", "Item", "Quote", "Code", "Table", "Row", "Cell", "Rule", "Front",
};
// Indexed by Table_Align in the same way; put_block skips None before it looks a word up, so the
// empty first entry only holds the place.
constexpr std::string_view align_words[] = {"", "left", "center", "right"};

// Keeps a block's text on one line and its closing quote recognisable. Only newlines and double
// quotes are rewritten; every other byte is copied as it is.
void put_escaped(std::string* out, std::string_view s) {
    for (char c : s) {
        if (c == '\n') out->append("\\n");
        else if (c == '"') out->append("\\\"");
        else out->push_back(c);
    }
}

// Letter f stands for flag bit f, so bits 1 and 4 together on a span of link 0 give "S,L0". The
// letters' order must match the flag bits.
std::string flag_letters(const markdown::Document& doc, size_t span) {
    const markdown::Span& s = doc.spans[span];
    constexpr char letters[] = {'E', 'S', 'C', 'X', 'L', 'I'};
    std::string out;
    for (int f = 0; f < 6; f++) {
        if (!(s.flags & (1 << f))) continue;
        if (!out.empty()) out.push_back(',');
        out.push_back(letters[f]);
        if (f == 4) out.append(std::to_string(markdown::span_link(doc, span)));
    }
    return out;
}

// Writes the short name, the details of the kind, the text in quotes, then the children in braces
// by calling itself, so the call depth follows the nesting of the blocks.
void put_block(std::string* out, const markdown::Document& doc, int64_t i) {
    const Block& b = doc.blocks[size_t(i)];
    out->append(short_names[size_t(b.kind)]);
    switch (b.kind) {
        case Block_Kind::Heading: out->append(std::to_string(b.level)); break;
        case Block_Kind::List:
            out->push_back('(');
            if (b.ordered) out->append(std::to_string(markdown::block_number(doc, i)));
            out->push_back(char(b.bullet));
            if (!b.tight) out->append(" loose");
            out->push_back(')');
            break;
        case Block_Kind::Item:
            if (b.ordered) out->append("(" + std::to_string(markdown::block_number(doc, i)) + ")");
            if (b.task == markdown::Task_State::Open) out->append("[ ]");
            if (b.task == markdown::Task_State::Done) out->append("[x]");
            break;
        case Block_Kind::Code:
            if (std::string_view info = markdown::code_info(doc, i); !info.empty()) out->append("(").append(info).append(")");
            break;
        case Block_Kind::Table_Row:
            if (b.header) out->append("(h)");
            break;
        case Block_Kind::Table_Cell:
            if (b.align != markdown::Table_Align::None)
                out->append("(" + std::string(align_words[size_t(b.align)]) + ")");
            break;
        default: break;
    }
    // These kinds get quotes even when empty, so a heading without text reads H1"". Other kinds
    // show text only when they have some, which keeps containers free of empty quotes.
    bool inline_text = b.kind == Block_Kind::Heading || b.kind == Block_Kind::Paragraph ||
                       b.kind == Block_Kind::Table_Cell;
    if (inline_text || b.text_end > b.text_start) {
        out->push_back('"');
        if (inline_text) {
            // Escaping comes after the markup, so newlines and quotes inside a span are rewritten
            // too.
            put_escaped(out, markup(doc, i));
        } else {
            put_escaped(out, markdown::block_text(doc, b));
        }
        out->push_back('"');
    }
    if (const int64_t first = markdown::first_child(doc, i); first != -1) {
        out->push_back('{');
        for (int64_t c = first; c != -1; c = doc.blocks[size_t(c)].next) {
            if (c != first) out->push_back(' ');
            put_block(out, doc, c);
        }
        out->push_back('}');
    }
}

}  // namespace

// Copies the text from left to right, wrapping each span as it comes to it: "a b c" with a strong
// span from 2 to 3 gives a {S:b} c. The spans must be in order and not overlap, or the length of
// the gap before one would be negative.
std::string markup(const markdown::Document& doc, int64_t i) {
    const Block& b = doc.blocks[size_t(i)];
    std::string_view text = markdown::block_text(doc, b);
    std::string out;
    // End of the last span written, counted from the start of the block's own text, as the span
    // offsets are.
    int64_t at = 0;
    for (int64_t k = b.span_start; k < markdown::span_end(doc, i); k++) {
        const markdown::Span& s = doc.spans[size_t(k)];
        out.append(text.substr(size_t(at), size_t(s.start - at)));
        out.append("{" + flag_letters(doc, size_t(k)) + ":");
        out.append(text.substr(size_t(s.start), size_t(s.end - s.start)));
        out.push_back('}');
        at = s.end;
    }
    // The rest after the last span, or the whole text when the block has no spans.
    out.append(text.substr(size_t(at)));
    return out;
}

// Starts at the children of block 0, so the root itself is not written and a document without
// blocks gives an empty string.
std::string tree(const markdown::Document& compact) {
    const markdown::Document doc = cell_blocks(compact);
    std::string out;
    const int64_t first = markdown::first_child(doc, 0);
    for (int64_t c = first; c != -1; c = doc.blocks[size_t(c)].next) {
        if (c != first) out.push_back(' ');
        put_block(&out, doc, c);
    }
    return out;
}

std::string lines(const markdown::Document& compact) {
    const markdown::Document doc = cell_blocks(compact);
    std::string out;
    for (const Block& b : doc.blocks) {
        if (!out.empty()) out.push_back(' ');
        out.append(short_names[size_t(b.kind)]);
        out.append(":" + std::to_string(b.line_first) + "-" + std::to_string(b.line_last));
    }
    return out;
}

// The bar is written even without a title, so a link to x alone reads "x|".
std::string links(const markdown::Document& doc) {
    std::string out;
    for (size_t i = 0; i < doc.links.size(); i++) {
        if (!out.empty()) out.append("; ");
        out.append(markdown::link_destination(doc, i)).append("|").append(markdown::link_title(doc, i));
    }
    return out;
}

}  // namespace md_test
