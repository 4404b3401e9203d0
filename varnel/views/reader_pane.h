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

// The property table and the Markdown body of the task under `content`, inside `scroll`;
// handles this frame's activated link.
void build_reader(ui::Element* content, ui::Scroll_View* scroll, App_State& app, Reader* reader, int64_t project,
                  const Task& task);

}  // namespace varnel
