// varnel/store/watch.h: the folder watch signature. A 64-bit FNV-1a-style hash over the full path,
// size and modification time of exactly the entries discovery turns into live tasks, statuses
// and goals ("tasks.json", the ".md" files, the digit-first goal folders and their ".md"
// files). It is taken every frame, so it only lists folders and never opens a file; the
// archive is not watched.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "varnel/store/discovery.h"

namespace varnel {

struct App_State;

// The signature of the application's roots and tasks folder.
uint64_t watch_roots_signature(const App_State& app);
// The same for given roots; the start value (the FNV offset basis) when there are none.
uint64_t watch_roots_signature(const std::vector<Discovery_Root>& roots, std::string_view tasks_folder);

// The signature extended by one project's tasks folder; unchanged when it cannot be listed.
uint64_t watch_project_signature(uint64_t signature, std::string_view project_path, std::string_view tasks_folder);

// The signature extended by one listed entry: its size and modification time, then every
// code point of its full path (an invalid byte counts as U+FFFD).
uint64_t watch_signature_mix(uint64_t signature, std::string_view full_path, int64_t size, int64_t mtime_ns);

}  // namespace varnel
