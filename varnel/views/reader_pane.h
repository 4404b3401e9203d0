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

namespace varnel {

struct App_State;

// One row of the property table: its name and its text.
struct Property_Row {
    std::string name;
    std::string value;
};

// The rows a task shows, in order, only those with a value: status (with "running" and its
// branch while it runs), goal, hardness, area, tags, blocked by (ids without a task marked
// "missing"), created, started, finished and reason.
std::vector<Property_Row> task_properties(const App_State& app, int64_t project, const Task& task);

// What an activated body link does.
enum class Link_Action { None, Copy, Select_Task, Open_Reference };
struct Link_Decision {
    Link_Action action = Link_Action::None;
    std::string target;  // Copy: the text; Open_Reference: the absolute path
    int64_t task = -1;   // Select_Task: the index in the project
};

// Scheme, "mailto:" and fragment links are copied; a relative link naming an open task of the
// project selects it; one naming another Markdown document inside the project (a closed
// task, a note) opens it as the reference; nothing else is done. Links inside a reference
// resolve against the folder of the document, inside `root`.
Link_Decision link_decide(const App_State& app, int64_t project, std::string_view root, std::string_view document,
                          std::string_view destination);

// Carries out the decision: the clipboard, the selection or the reference tab.
void link_apply(App_State& app, ui::Context* ctx, const Link_Decision& decision);

// What one reader shows: a task (its title row, properties and connections above the body)
// or a plain document (the body alone).
struct Reader_Source {
    std::string_view path;           // the document's file; links resolve from its folder
    std::string_view root;           // the folder links may lead into (the project's)
    std::string_view body;           // the Markdown text
    std::string_view display_title;  // empty for a document that is not a task
    std::string_view number;         // the task's id, or empty
    const Task* task = nullptr;      // the task shown, for its property rows; none for a document
    int64_t project = -1;            // the task's project in the snapshot
};

// The reader's elements under `content`, inside `scroll`: the title row, the property rows
// and the Markdown body; handles this frame's activated link.
void build_reader(ui::Element* content, ui::Scroll_View* scroll, App_State& app, Reader* reader,
                  const Reader_Source& source);

// The title and number a reader shows for a task.
std::string_view reader_number(ui::Context* ctx, const Task& task);
std::string_view reader_title(ui::Context* ctx, const Task& task);

}  // namespace varnel
