// varnel/views/reader.h: the parsed Markdown of a task or document shown in a pane (the preview,
// the reference pane, the board's task dialog) with the view's cache of its layouts and
// heights. The reader owns a copy of the text it parsed, so its document never refers to a
// body that a reload or a reset has freed.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "markdown/markdown.h"
#include "markdown_view/markdown_view.h"

namespace varnel {

struct Reader {
    std::string path;  // of the text last shown
    std::string_view body;  // the text the document was parsed from: `text`, or the lent bytes
    std::string text;  // the body when the reader owns it; empty while it is lent
    bool lent = false;  // `body` is the caller's (markdown_document's `lend`)
    uint64_t hash = 0;  // FNV-1a of `body`; 0 for a lent body, which is never hashed
    uint64_t text_number = 0;  // names `text` as the caller's (Task::text_number); 0: unnamed
    markdown::Document document;
    markdown_view::Cache cache;
    // An inline code text that names a Markdown file inside the root, to that file's
    // absolute path; resolved once at the parse.
    std::unordered_map<std::string, std::string> code_links;
    bool parsed = false;  // `document` belongs to `body`
    int64_t parses = 0;   // how often the reader parsed, for its tests
};

// Makes the reader show `body` of the file at `path`: parses again (and empties the view's
// cache) only when the path or the body's hash changed since the last call, and then
// collects the code links: inline code outside links, code blocks and front matter whose
// text names a Markdown document inside `root` (none when `root` is empty). True when it
// parsed. A `text_number` other than 0 names the text the body was read from (a task's
// Task::text_number): while it, the path and the length stay those of the last call the body
// is taken as unchanged without hashing it, so that showing a long body costs nothing per
// frame; a new number is hashed once and parses only when the bytes changed.
//
// With `lend` (and a body of at least lend_least bytes) the reader copies nothing: the
// document reads the caller's bytes, which stay where they are, unchanged, until a later
// call on this reader; before letting them go otherwise the caller hands the reader their
// owner (markdown_keep_lent). A lent body is never hashed: a new number, another place or
// a call without `lend` parses again.
constexpr size_t lend_least = 64 * 1024;
bool markdown_document(Reader* reader, std::string_view path, std::string_view body, std::string_view root = {},
                       uint64_t text_number = 0, bool lend = false);

// When the reader's lent body lies in `*owner`, which is about to be freed or replaced: the
// reader takes the owner's bytes where they lie, so that its document and what this frame
// built from it stay valid, and `*owner` gets a copy of them. True when it took them.
bool markdown_keep_lent(Reader* reader, std::string* owner);

// One build's decisions over the document: the blocks not shown (a leading front matter
// block, and a first level-1 heading repeating the task's title) and the front matter's
// "key: value" lines, which become property rows. Handed to the view's hooks as `user`.
struct Front_Matter_Row {
    std::string_view key, value;  // into the reader's body
};
struct Reader_Plan {
    std::vector<int64_t> hidden;  // top-level block indices, ascending
    std::vector<Front_Matter_Row> rows;
    const std::unordered_map<std::string, std::string>* code_links = nullptr;
    std::vector<std::string> words;  // search words marked in the body; empty: no marks
};
Reader_Plan reader_plan(const Reader& reader, std::string_view title);

// The view's hooks over a Reader_Plan. The stamp names block_visible's answers
// (markdown_view::View::filter_stamp): it changes with the hidden blocks.
uint64_t plan_filter_stamp(const Reader_Plan& plan);
bool block_visible(const markdown::Document* doc, int64_t block, void* plan);
bool code_link_lookup(std::string_view text, void* plan, std::string_view* destination);
// The matches of the plan's search words in a block's text, in the frame element arena.
std::span<const ui::Rich_Range> search_marks(const void* doc, int64_t block, std::string_view text, void* plan,
                                             ui::Context* ctx);

// The letters and numbers of the text, lower-cased: "Fix the #3 login!" gives "fixthe3login".
std::string normalized_title(std::string_view text);

// Leaves the reader empty: the next markdown_document parses whatever it is given. What this
// frame's elements read of the old document (its text, its code links) stays valid until then
// (a lent body as long as its owner keeps it, or hands it over with markdown_keep_lent).
void markdown_reset(Reader* reader);
// Frees everything; at exit.
void reader_destroy(Reader* reader);

}  // namespace varnel
