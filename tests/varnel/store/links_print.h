// tests/varnel/store/links_print.h: what the task store works out over a snapshot - connections,
// search results, list rows - as JSON values, for store_dump and the golden tests. Tasks are
// named by their labels ("PROJECT: LABEL" for a task of another project).
#pragma once
#include <vector>

#include "base/json.h"
#include "varnel/store/search.h"
#include "varnel/store/store_state.h"

namespace links_print {

// Per project, per task: blocked_by, missing, archived_blocked_by, unblocks, links, backlinks,
// archived_links, documents, files and can_start.
base::Json_Value connections(const varnel::Store_State& store);

// Each result: project, label, status, in_title, body_at and its note.
base::Json_Value search_results(const varnel::Store_State& store, const std::vector<varnel::Search_Result>& results);

// The rows of a project as labels with their statuses.
base::Json_Value rows(const varnel::Store_State& store, int64_t project, const std::vector<int64_t>& tasks);

}  // namespace links_print
