// varnel/views/reader_pane.h: what a person reads of a selected task - its property rows and
// its Markdown body - and what a link in the body does when it is activated.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ui/element.h"
#include "ui/scroll.h"
#include "varnel/store/task.h"
#include "varnel/views/reader.h"
#include "varnel/views/reader_properties.h"

namespace varnel {

struct App_State;

// What an activated body link does.
enum class Link_Action { None, Copy, Select_Task, Open_Reference };
struct Link_Decision {
    Link_Action action = Link_Action::None;
    std::string target;  // Copy: the text; Open_Reference: the absolute path
    int64_t task = -1;   // Select_Task: the index in the project
    std::string root;    // Open_Reference of an archived task: its project's folder
};

// Scheme, "mailto:" and fragment links are copied; a relative link naming an open task of the
// project selects it; one naming another Markdown document inside the project (a closed
// task, a note) opens it as the reference, and so does one naming where an archived task
// was; nothing else is done. Links inside a reference
// resolve against the folder of the document, inside `root`.
Link_Decision link_decide(const App_State& app, int64_t project, std::string_view root, std::string_view document,
                          std::string_view destination);

// Carries out the decision: the clipboard, the selection or the reference tab.
void link_apply(App_State& app, ui::Context* ctx, const Link_Decision& decision);

// What one reader shows: a task (its title row, properties and connections above the body)
// or a plain document (the body, with its front matter lines as property rows).
struct Reader_Source {
    std::string_view path;           // the document's file; links resolve from its folder
    std::string_view root;           // the folder links may lead into (the project's)
    std::string_view body;           // the Markdown text
    uint64_t text_number = 0;        // names the text the body is part of (markdown_document); 0: none
    bool lend = false;               // a task of the snapshot: its body is lent (markdown_document)
    std::string_view display_title;  // empty for a document that is not a task
    std::string_view number;         // the task's id, or empty
    std::string_view title;          // the task's stored title: a first heading repeating it is hidden
    const Task* task = nullptr;      // the task shown, for its property rows; none for a document
};

// The reader's elements under `content`, inside `scroll`: the title row, the property table
// with the connection rows, and the Markdown body built for the visible part of `scroll`;
// handles this frame's activated body link and connection row. After the task search opened
// this document (search.highlight_path), its words are marked in the body and, for the frames
// search.reveal_frames counts down, the first mark is scrolled into view once.
void build_reader(ui::Element* content, ui::Scroll_View* scroll, App_State& app, Reader* reader,
                  const Reader_Source& source);

// The first Rich_Label in depth-first pre-order from `e` (itself, then its children in order)
// whose text holds a span marked as a search match; none when there is none.
ui::Element* find_match_label(ui::Element* e);

// What a reader shows of a task whose links lead inside `root`: its body after the header,
// its title and number (texts in the frame arena) and its property rows.
Reader_Source task_reader_source(ui::Context* ctx, const Task& task, std::string_view root);

}  // namespace varnel
