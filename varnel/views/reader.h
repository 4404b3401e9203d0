// varnel/views/reader.h: the parsed Markdown of a task or document shown in a pane (the preview,
// the reference pane, the board's task dialog) with the view's cache of its layouts and
// heights. The reader owns a copy of the text it parsed, so its document never refers to a
// body that a reload or a reset has freed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "markdown/markdown.h"
#include "markdown_view/markdown_view.h"

namespace varnel {

struct Reader {
    std::string path;  // of the text last shown
    std::string text;  // the body the document was parsed from, owned
    uint64_t hash = 0;  // FNV-1a of `text`
    markdown::Document document;
    markdown_view::Cache cache;
    bool parsed = false;  // `document` belongs to `text`
    int64_t parses = 0;   // how often the reader parsed, for its tests
};

// Makes the reader show `body` of the file at `path`: parses again (and empties the view's
// cache) only when the path or the body's hash changed since the last call. True when it
// parsed.
bool markdown_document(Reader* reader, std::string_view path, std::string_view body);

// Frees the parsed document and leaves the reader empty.
void markdown_reset(Reader* reader);
void reader_destroy(Reader* reader);

// The layout values of a reader pane's Markdown body.
markdown_view::Theme reader_theme(const ui::Context* ctx);

}  // namespace varnel
