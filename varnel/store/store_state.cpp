// varnel/store/store_state.cpp: the selection read through the snapshot's bounds checks.
#include "varnel/store/store_state.h"

namespace varnel {

const Project* selected_project_of(const Store_State& store) {
    return snapshot_project(store.snapshot, store.selected_project);
}

const Task* selected_task_of(const Store_State& store) {
    return snapshot_task(store.snapshot, store.selected_project, store.selected_task);
}

}  // namespace varnel
