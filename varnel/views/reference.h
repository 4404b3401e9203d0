// varnel/views/reference.h: the reference document: a Markdown file the user reached from a task
// (a linked document, an archived task, a task the list does not show), shown in the preview
// pane's second tab. Links inside it resolve against the folder it was opened from.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "varnel/views/reader.h"
#include "varnel/store/task.h"

namespace varnel {

struct App_State;

// Which tab the preview pane shows.
enum class Preview_Tab : int64_t { Task = 0, Reference = 1 };

// The largest document the pane opens: 1 MiB.
constexpr int64_t reference_max_bytes = int64_t(1) << 20;

struct Reference {
    std::string path;  // as opened; empty: no reference
    std::string name;  // the path relative to the root, else its base name
    std::string root;  // the project folder it was opened from
    std::string text;  // the whole file, at most 1 MiB
    uint64_t text_number = 0;  // names `text` (text_number_next), new at every replacement
    Task task;         // parsed from the text when it has a header
    bool is_task = false;  // the header parsed without error
    Reader reader;
    bool focus_pending = false;  // the next build moves the focus into the pane
};

// Reads a document of at most 1 MiB: a regular file, checked before it is read, read to at
// most one byte past the limit. False with the error (EFBIG when larger).
bool reference_read(std::string_view path, std::string* text, int* error);

// Opens the file as the reference; "Could not open %s" with its base name when it cannot be
// read or is larger than 1 MiB, and then the current reference stays.
void reference_open(App_State& app, std::string_view path, std::string_view root);

// Replaces the open reference's text and re-reads its task header.
void reference_set_text(App_State& app, std::string text);

// Forgets the reference and switches the preview back to its Task tab.
void reference_close(App_State& app);

// After a reload: reads the open reference again, or closes it when it is gone, unreadable
// or larger than 1 MiB.
void reference_reload(App_State& app);

// The path relative to the root, lexically: "." when equal, "../" steps when beside or
// above; false when the two cannot be related.
bool relative_path(std::string_view root, std::string_view path, std::string* out);

}  // namespace varnel
