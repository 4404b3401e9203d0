// varnel/views/reader.h: the parsed Markdown of a task or document shown in a pane (the preview,
// the reference pane, the board's task dialog). The view cache and the plan the reader
// builds join this record with the views.
#pragma once
#include "markdown/markdown.h"

namespace varnel {

struct Reader {
    markdown::Document document;
    bool parsed = false;  // `document` belongs to the text last shown
};

// Frees the parsed document and leaves the reader empty.
void markdown_reset(Reader* reader);
void reader_destroy(Reader* reader);

}  // namespace varnel
