// varnel/views/connection_list.h: the reader's rows of a task's relations - what blocks it,
// what it unblocks, what it links to or is linked from, and the open tasks that share files
// with it - collected from the store's connections, drawn as one block of rows under group
// labels, and what activating a row opens.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/element.h"
#include "varnel/shell/value_colors.h"
#include "varnel/store/connections.h"

namespace varnel {

struct App_State;

// Where a row leads: a live task, an archived task (the index into its project's `archived`)
// or a linked document (its connections key).
struct Connection_Target {
    Task_Ref task;
    bool archived = false;
    std::string document;
};

struct Connection_Item {
    std::string group;   // "Blocked by", "Unblocks", "Links" or "Shared files"
    std::string label;   // the other task's label, a missing id or a document path
    std::string number;  // the other task's id, or empty
    std::string title;
    std::string note;    // at the row's end: status, "both ways", project name, files ...
    bool note_mono = false;
    bool dot = false;
    Status_Tone tone = Status_Tone::Other;
    bool inert = false;  // leads nowhere: a missing blocker
    Connection_Target target;
};

// The open tasks other than `self` that name one of the task's files, by project and task,
// each with the file keys it shares.
struct Shared_Files {
    Task_Ref task;
    std::vector<std::string_view> files;
};
std::vector<Shared_Files> connections_shared(const App_State& app, Task_Ref self, const Task_Links& links);

// The rows of the task at `self`, in display order. A group never holds two rows of one
// label: a repeated relation (a header blocking twice on one id) shows once.
std::vector<Connection_Item> connection_items(const App_State& app, Task_Ref self, const Task_Links& links);

struct Connection_Block : ui::Element {
    int64_t label_width = 0;   // the group label column
    int64_t number_width = 0;  // the widest number; 0 when no row has one
};

// A row; its texts are the item's, copied into the frame arena.
struct Connection_Entry : ui::Element {
    Connection_Block* block = nullptr;
    std::string_view group, label, number, title, note;
    bool note_mono = false, dot = false, inert = false;
    Status_Tone tone = Status_Tone::Other;
    bool first = false;  // opens its group and shows the group label
};

constexpr int64_t connection_entry_height = 26;

// The block "connections" under `parent` for the task of `path` when it has relations; the
// target of a row activated this frame, if any.
std::optional<Connection_Target> build_connections(ui::Element* parent, App_State& app, std::string_view path);

// Opens what a row leads to: a document or an archived task in the reference tab; a live task
// is selected (a closed one opens in the reference tab, or in the board's dialog while that
// is open).
void connection_activate(App_State& app, const Connection_Target& target);

}  // namespace varnel
