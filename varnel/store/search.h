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

// Where a word first matched in a task's title or body, with the text's bytes from there, so
// that a word grown from it is mostly checked there without reading the task's text again.
struct Search_Place {
    int32_t at = -1;      // -1: no match
    uint8_t count = 0;    // bytes copied
    uint8_t flags = 0;    // search_place_* bits
    char bytes[10] = {};
};
constexpr uint8_t search_place_whole = 1;  // the bytes reach the text's end
constexpr uint8_t search_place_id = 2;     // (title side) the word is the task's id

// What one search found, kept so that a query that grows from it looks only at its tasks,
// each word resumed from where the word it grew from first matched: the words, the results
// in snapshot order with each one's body offset in its text, and per result and word the
// places of the first match in the title and the body ((result * words + word) * 2, then
// + 1 for the body).
struct Search_Found {
    std::vector<std::string> words;
    std::vector<Search_Result> hits;
    std::vector<uint32_t> body_offsets;
    std::vector<Search_Place> places;
    void clear() {
        words.clear();
        hits.clear();
        body_offsets.clear();
        places.clear();
    }
};

// The search state of the run (App_State.store.search); the palette's own state joins it with the
// shell's palette.
struct Task_Search {
    Search_Scope scope = Search_Scope::Project;
    std::vector<Search_Result> results;
    // The searches that typing grew, shortest first, each of whose words begin the next one's:
    // a keystroke that takes letters back narrows from the longest that still fits. For the
    // snapshot generation, scope and project of the results; a few at most (search_kept_hits).
    std::vector<Search_Found> kept;
    // Dropped searches' storage, for the next ones: at 50,000 tasks a search's arrays are
    // megabytes, which fresh pages made a keystroke's largest cost. Let go with the snapshot.
    std::vector<Search_Found> spares;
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
constexpr size_t search_kept_max = 4;          // searches kept for a query that grows
constexpr size_t search_kept_hits = 1 << 18;   // and their results together, beyond the newest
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

// search_run matching every task in full from the start, its marks (Search_Marks) not
// asked, and ordered by a sort on search_result_less: what the marks, the narrowing and the
// one-pass order must never change, for the tests.
void search_run_unmarked(const Snapshot& snapshot, std::string_view query, bool all_projects,
                         int64_t selected_project, std::vector<Search_Result>* results);

// A search from scratch, kept with its matches' places (into `found`, whose storage serves).
void search_found(const Snapshot& snapshot, std::string_view query, bool all_projects, int64_t selected_project,
                  Search_Found* found);

// The same where a search over the same snapshot and scope is known whose every word begins
// the word of `query` at its place (the query only grew): only its results and the tasks
// whose id a grown word gives can match, and each word is looked for from where the word it
// grew from matched. False, with `found` left empty, when the query did not only grow.
// `found` may hold storage to use again, never `before` itself.
bool search_narrow(const Snapshot& snapshot, const Search_Found& before, std::string_view query,
                   bool all_projects, int64_t selected_project, Search_Found* found);

// The results of a search in their shown order (search_result_less), made in one pass.
void search_order(const Search_Found& found, int64_t selected_project, std::vector<Search_Result>* results);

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
// The search marks of the snapshot's tasks read without them, made on a few threads, while
// `marks_pending` says there are any; a search works without them, only slower.
void search_marks_fill(Snapshot* snapshot);


void search_destroy(Task_Search* search);

}  // namespace varnel
