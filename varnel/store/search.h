// varnel/store/search.h: finding tasks by words from their title, their id or their Markdown body,
// in the selected project or in all projects: the word rules, the matching, the order of the
// results, the note shown under a result, the highlight ranges, and the search state kept in
// the application. The palette that shows it belongs to the shell's quick-open style. Each
// task's marks (search_marks.h, made when its file is read) rule most tasks out before their
// words are looked for.
//
//     std::vector<Search_Result> results;
//     search_run(store.snapshot, "dark theme", false, store.selected_project, &results);
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct Store_State;
struct Snapshot;
struct Task;

enum class Search_Scope : int64_t { Project = 0, All = 1 };

struct Search_Result {
    int64_t project = 0;
    int64_t task = 0;
    bool in_title = false;  // every word matched the title or the id
    int64_t body_at = -1;   // offset into the task's text of the earliest body match; -1: none
};

// The search state of the run (App_State.store.search); the palette's own state joins it with the
// shell's palette.
struct Task_Search {
    Search_Scope scope = Search_Scope::Project;
    std::vector<Search_Result> results;
    std::string results_query;  // what the results were computed for
    Search_Scope results_scope = Search_Scope::Project;
    int64_t results_project = -1;
    bool results_valid = false;
    uint64_t results_generation = 0;  // the snapshot's generation they were computed over
    uint64_t narrowed = 0;            // refreshes that looked only at the last results, for the tests
    std::string last_query;      // the query when the palette last closed
    std::string highlight_path;  // the task chosen from the results
    std::string highlight_query; // the query to highlight in it
    int64_t reveal_frames = 0;   // frames the reader keeps bringing the first mark into view
    bool refocus = false;        // after the palette closes, focus the list and the preview
};

constexpr size_t search_rows_max = 200;
constexpr int64_t search_reveal_frames = 6;

// The words of a query: maximal runs of letters and numbers, lower-cased, in query order.
std::vector<std::string> search_words(std::string_view query);

struct Search_Match {
    int64_t start = -1;
    int64_t end = -1;
};

// The first place at or after `start` where `word` (lower-case) begins a word of the text,
// ignoring case; it may end inside a longer word. start -1 when there is none.
Search_Match search_find(std::string_view text, std::string_view word, int64_t start);

// The title a task is searched by: its title, else its file name without ".md" and leading
// digits, "-", "_" and blanks (the whole name without ".md" when nothing is left).
std::string_view search_title(const Task& task);

// Fills `results` with the tasks that match every word, in the order of search_result_less.
void search_run(const Snapshot& snapshot, std::string_view query, bool all_projects, int64_t selected_project,
                std::vector<Search_Result>* results);

// search_run matching every task in full, its marks (Search_Marks) not asked: what the
// marks must never change, for the tests.
void search_run_unmarked(const Snapshot& snapshot, std::string_view query, bool all_projects,
                         int64_t selected_project, std::vector<Search_Result>* results);

// The same where the results of `before` over the same snapshot and scope are known: when
// every word of `before` begins the word of `query` at its place (the query only grew), only
// those results and the tasks whose id a word of `query` gives can match, and only they are
// looked at. False, with `results` untouched, when the query did not only grow.
bool search_narrow(const Snapshot& snapshot, std::string_view before, std::string_view query, bool all_projects,
                   int64_t selected_project, std::vector<Search_Result>* results);

// What the order of two results depends on besides themselves.
struct Search_Order {
    std::vector<bool> project_has_title;  // per project: at least one in_title hit
    int64_t selected_project = -1;
};
bool search_result_less(const Search_Result& a, const Search_Result& b, const Search_Order& order);

struct Search_Range {
    int64_t start = 0;
    int64_t end = 0;
    bool operator==(const Search_Range&) const = default;
};

// Every match of every word in the text, sorted and merged.
std::vector<Search_Range> search_ranges(std::string_view text, const std::vector<std::string>& words);

// The line starts, after leading white space, with a Markdown block marker.
bool search_line_marker(std::string_view line);

// The passage of the body around the match at `body_at`: its paragraph from the start,
// markers and inline Markdown removed, cut in front with "…" when the match lies deep in it.
std::string search_note(std::string_view text, int64_t body, int64_t body_at);

// Inline Markdown removed: backticks, "**" pairs, link brackets and targets.
std::string search_plain(std::string_view text);

// The palette's count ("1 task", "%d tasks", "%s, first %d shown") and empty message.
std::string search_count_text(std::string_view query, size_t count);
std::string_view search_empty_text(std::string_view query);

// Runs the search again unless the results were computed for this query, scope and (for the
// Project scope) selected project.
void search_refresh(Store_State& store, std::string_view query);


void search_destroy(Task_Search* search);

}  // namespace varnel
