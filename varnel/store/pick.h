// varnel/store/pick.h: pick for me: a random task of the selected project that can start now, other
// than the selected one. Selecting it, putting its label on the clipboard and showing it are the
// views' (views/pick_view.h).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace varnel {

struct Store_State;

// 64 uniformly random bits a call. The run holds one; tests pass their own.
using Random_Source = std::function<uint64_t()>;

// A source seeded from the system's entropy.
Random_Source random_source_default();

// A uniformly distributed number below `count` (count > 0): a power of two masks the drawn
// bits, any other count rejects draws above the largest multiple of it.
uint64_t random_below(const Random_Source& random, uint64_t count);

// The candidates of the selected project in its task order: in the goal `goal` (the goal in
// view; any task for 0), read without an error, and able to start. The filter is not applied.
std::vector<int64_t> pick_startable(const Store_State& store, int64_t goal);

// Whether pick_startable offers a task other than the selected one (the toolbar's button).
bool pick_available(const Store_State& store, int64_t goal);

// One of pick_startable's tasks other than the selected one, drawn at random; -1 when there
// is none.
int64_t pick_draw(const Store_State& store, int64_t goal, const Random_Source& random);

}  // namespace varnel
