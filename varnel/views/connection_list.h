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
#include "varnel/store/connections.h"
#include "varnel/views/connection_rows.h"

namespace ui {
struct Scroll_View;
}

namespace varnel {

struct App_State;

// The open tasks other than `self` that name one of the task's files, by project and task,
// each with the file keys it shares.
struct Shared_Files {
    Task_Ref task;
    std::vector<std::string_view> files;
};
std::vector<Shared_Files> connections_shared(const App_State& app, Task_Ref self, const Task_Links& links);

// The rows of the task at `self`, in display order, all made at once (the kept rows below are
// checked against them). A group never holds two rows of one label: a repeated relation (a
// header blocking twice on one id) shows once.
std::vector<Connection_Item> connection_items(const App_State& app, Task_Ref self, const Task_Links& links);

// The rows of the task of `path` at `self`, from the cache when they are current.
Connection_Rows& connection_rows(App_State& app, Task_Ref self, const Task_Links& links, std::string_view path);

// The rows of the task at `path` collected into the cache as its reader's first build would
// collect them (build_connections then finds them current); nothing when it has no links.
void connection_rows_prepare(App_State& app, std::string_view path);

// The kept rows one by one, in display order, while they are current: how many, the row at `i`
// (a "Shared files" row is made when first asked), its element key ("GROUP-HASH" of its
// label's hash) and whether it opens its group (its group differs from the one before).
size_t connection_rows_size(const Connection_Rows& rows);
const Connection_Item& connection_row(const App_State& app, Connection_Rows& rows, size_t i);
std::string connection_row_key(const Connection_Rows& rows, size_t i);
bool connection_row_opens(const Connection_Rows& rows, size_t i);
// Every row, made: what connection_items gives for the rows' task.
std::vector<Connection_Item> connection_rows_items(const App_State& app, Connection_Rows& rows);

struct Connection_Block : ui::Element {
    int64_t label_width = 0;   // the group label column
    int64_t number_width = 0;  // the widest number; 0 when no row has one
    int64_t height = 0;        // every row's, made or not
};

// A row; its texts are the item's, copied into the frame arena.
struct Connection_Entry : ui::Element {
    Connection_Block* block = nullptr;
    std::string_view group, label, number, title, note;
    bool note_mono = false, dot = false, inert = false;
    Status_Tone tone = Status_Tone::Other;
    bool first = false;  // opens its group and shows the group label
    int64_t y = 0;       // its top in the block
};

constexpr int64_t connection_entry_height = 26;

// The block "connections" under `parent` for the task of `path` when it has relations; the
// target of a row activated this frame, if any. Inside `scroll` only the rows it shows (and
// one that holds the focus, the press or an event) are made and placed, the others counted:
// a document that every task of a large project names gives a row for each of them.
std::optional<Connection_Target> build_connections(ui::Element* parent, App_State& app, std::string_view path,
                                                   ui::Scroll_View* scroll = nullptr);

// Opens what a row leads to: a document or an archived task in the reference tab; a live task
// is selected (a closed one opens in the reference tab, or in the board's dialog while that
// is open).
void connection_activate(App_State& app, const Connection_Target& target);

}  // namespace varnel
