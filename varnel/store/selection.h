// varnel/store/selection.h: the multi-selection's part in the store: several tasks of the selected
// project selected at once besides the one selected task, as a list of task indices in the
// order the user built it (Store_State::selection) plus an anchor for Shift ranges. Building it
// in the order a view shows is the views' (views/multi_selection.h). Fewer than two tasks never
// survive an operation: the selection then collapses to the plain selected task.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace varnel {

struct Store_State;

void selection_reset(Store_State& store);

// Across a reload: the selected tasks' paths, and the selection made again from them.
std::vector<std::string> selection_paths(const Store_State& store);
void selection_restore(Store_State& store, const std::vector<std::string>& paths);

}  // namespace varnel
