// varnel/views/search_choice.h: what choosing a search result does to the views: the project
// and task selected, the reader's highlight, the reference pane or the board's task dialog, and
// the focus handed back when the palette closes.
#pragma once
#include <cstdint>
#include <string_view>

#include "varnel/store/search.h"

namespace varnel {

struct App_State;

// At the start of every build: keeps the highlight while its task is on screen.
void search_highlight_clear(App_State& app);

// Applies a chosen result: selects its project and task (or opens it in the reference pane or
// the board's task dialog) and asks the reader to highlight the query.
void search_choose(App_State& app, const Search_Result& result, std::string_view query, int64_t viewport_width);

// The palette closed: keeps the query and hands the focus back.
void search_closed(App_State& app, std::string_view query);

}  // namespace varnel
