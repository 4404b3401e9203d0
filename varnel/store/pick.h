// varnel/store/pick.h: pick for me: a random task of the selected project that can start now, other
// than the selected one, is selected and its label put on the clipboard.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace ui {
struct Context;
}

namespace varnel {

struct App_State;

// 64 uniformly random bits a call. The run holds one; tests pass their own.
using Random_Source = std::function<uint64_t()>;

// A source seeded from the system's entropy.
Random_Source random_source_default();

// A uniformly distributed number below `count` (count > 0): a power of two masks the drawn
// bits, any other count rejects draws above the largest multiple of it.
uint64_t random_below(const Random_Source& random, uint64_t count);

// The candidates of the selected project in its task order: in the goal in view (any task
// when none), read without an error, and able to start. The filter is not applied.
std::vector<int64_t> pick_startable(const App_State& app);

// Whether pick_startable offers a task other than the selected one (the toolbar's button).
bool pick_available(const App_State& app);

// Picks, selects and copies; false when there is nothing to pick.
bool pick_for_me(ui::Context& ctx, App_State& app, const Random_Source& random);

}  // namespace varnel
