// tests/varnel/store/store_load.h: the task store alone over a folder, loaded by its own reload,
// and small look-ups by name and id for the store's tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/store/store_state.h"
#include "varnel/store/task_write_queue.h"

namespace store_load {

// The store with the write-back its reload waits on.
struct Store {
    varnel::Store_State store;
    varnel::Write_Back writes;
};

// Makes `root` the only discovery root (a folder of projects unless `project`) and reloads.
void load(Store& s, std::string_view root, bool project = false);
// The store's reload, the place kept as the reload keeps it, the first task selected.
void reload(Store& s);

int64_t project_index(const varnel::Store_State& store, std::string_view name);
// The first task of the project with this id; -1 when none.
int64_t task_index(const varnel::Store_State& store, int64_t project, int64_t id);

// The ids of task indices of a project (-1 for an index out of range).
std::vector<int64_t> ids(const varnel::Store_State& store, int64_t project, const std::vector<int64_t>& tasks);
// The ids that a list of references names.
std::vector<int64_t> ref_ids(const varnel::Store_State& store, const std::vector<varnel::Task_Ref>& refs,
                             bool archived = false);
inline std::vector<int64_t> ref_ids(const varnel::Store_State& store, const varnel::Link_List<varnel::Task_Ref>& refs,
                                    bool archived = false) {
    return ref_ids(store, std::vector<varnel::Task_Ref>(refs.begin(), refs.end()), archived);
}

// The links of a task by project name and id.
const varnel::Task_Links& links(const varnel::Store_State& store, std::string_view project, int64_t id);

// A clipboard that keeps the last text it was given (a Clipboard_Hook's `set` and `user`).
struct Clipboard {
    std::string text = "(untouched)";
    int calls = 0;
    static void set(void* user, std::string_view text);
};

// A random source that gives the listed values in turn.
varnel::Random_Source fixed(std::vector<uint64_t> values);

}  // namespace store_load
