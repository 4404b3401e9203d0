// varnel/store/archive.h: archiving closed tasks. A task file, and the folder of the same stem
// beside it, moves into the "archive" folder of its tasks folder. A task is never archived
// while it is open, while an open task still waits on it or links to it, or (for a goal)
// while one of its tasks is open or needed from outside. Requests are queued and carried out
// after the frame's build, which reloads the projects afterwards. The prompt's dialog, its
// opening and the Home line belong to the views; the prompt's state and texts live here.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct Connections;
struct Snapshot;
struct Store_Queues;
struct Store_State;
struct Task_Fields;
struct Write_Job;

constexpr int64_t archive_after_days = 30;

// Done or canceled, with a `finished` date (its first 10 characters) at least 31 whole days
// before today.
bool archive_candidate(const Task_Fields& fields, std::string_view today);

// Why the task cannot be archived; empty when it can.
std::string archive_refusal(const Connections& connections, const Store_State& store, int64_t project, int64_t task);

struct Archive_Candidates {
    std::vector<int64_t> tasks;  // what the prompt moves, in the project's order
    int64_t staying = 0;         // old closed tasks that something still needs
};
Archive_Candidates archive_candidates(const Connections& connections, const Store_State& store, int64_t project,
                                      std::string_view today);

// Today's date as archive_candidate_kind takes it: nothing when `today` does not read.
std::optional<int64_t> archive_day(std::string_view today);

// What archive_candidates makes of one task of the project: not a candidate, one it moves, or
// an old closed task that something still needs. A task that is not closed is never one.
enum class Archive_Kind : uint8_t { None, Moves, Stays };
Archive_Kind archive_candidate_kind(const Connections& connections, const Store_State& store, int64_t project,
                                    int64_t task, std::optional<int64_t> now);

// The candidates of the selected project, with today's date from the cache.
int64_t archive_candidate_count(const Store_State& store);

// Archives one task from the menus: refuses with "Can't archive %s: %s" for the status line,
// or queues its path; neither for a task that is not there.
struct Archive_Request {
    bool queued = false;
    std::string refusal = {};
};
Archive_Request task_archive_request(const Store_State& store, Store_Queues& queued, int64_t project, int64_t task);

// Appends copies of the paths to the queue; the caller asks for another build in this frame.
void task_archive_queue(Store_Queues& queued, const std::vector<std::string>& paths);

// One archive move of a batch: checked on the main thread against the snapshot, carried out
// by the write-back's worker (store/task_write_queue.h).
struct Archive_Step {
    std::string path;
    std::string id;      // the task's id as text ("Archived task 7")
    std::string reason;  // why it was not moved; empty when it was
    bool move = false;   // it passed the checks: the worker moves it
    bool moved = false;
};

// Checks every queued task as it stands now and makes the moves one batch for the write-back,
// the queue emptied; none when nothing is queued. The caller hands it over and shows the
// moves at once (task_archives_apply, shell/store_steps.h); when the batch is done, the status
// line says what moved and the first failure.
std::optional<Write_Job> task_archives_job(const Store_State& store, Store_Queues& queued);

// The moves of a batch as they will stand once done, made in `snapshot` (the store's, taken out
// for reload_in_memory): the archived tasks leave the live list, and with a goal the tasks of
// its folder; each task file goes to the archive list under its new path, and the next
// discovery reads the project again.
void archives_preview_change(Store_State& store, const std::vector<Archive_Step>& steps, Snapshot* snapshot);

// What tests play between the steps of a move (called on the worker for a batch), and the hold
// without its lease (so that a hook may write the file in place).
struct Archive_Move_Hooks {
    std::function<void()> held = {};     // the file is held and read closed; its rename is next
    std::function<void()> between = {};  // the file moved; its folder moves next
    bool no_lease = false;
};

// The worker's part: the moves of the steps that passed the checks, in order; `hurry` as the
// saves take it (task_file_hold).
void archive_steps_move(std::vector<Archive_Step>* steps, const Archive_Move_Hooks& hooks = {},
                        const std::atomic<bool>* hurry = nullptr);

// "Archived task 7", "Archived 3 tasks", "Archived 2; could not archive NAME: REASON" or
// "Could not archive NAME: REASON", with " (N more stayed)" after a first failure of several;
// empty for no steps.
std::string archive_steps_status(const std::vector<Archive_Step>& steps);

// One move: the file, then its companion folder, never replacing what is at the target. The
// file is held as a save holds it (task_file_hold) from before its header is read again until
// after its rename: a task reopened since it was offered ("it was reopened meanwhile") stays,
// and so does one that changed in that time or that a program waits to write ("it changed
// while it was being archived": it is moved back), so that an agent's write is never carried
// into the archive. On failure `*reason` follows "Could not archive NAME: ".
bool archive_move(std::string_view path, std::string* reason, const Archive_Move_Hooks& hooks = {},
                  const std::atomic<bool>* hurry = nullptr);

void task_archives_destroy(Store_Queues& queued);

// The prompt's texts for a number of candidates and of tasks that stay.
std::string archive_moves_text(int64_t candidates, std::string_view tasks_folder);
std::string archive_stays_text(int64_t staying);  // empty when none stay
std::string archive_prompt_title(std::string_view project);
// The Home line: "Archive %d closed over %d days…".
std::string archive_line_text(int64_t count);

constexpr std::string_view archive_rules_text =
    "Varnel follows the rules of the original varnel-archive skill. If this project archives another way, use the "
    "skill instead.";
constexpr std::string_view archive_git_text = "Varnel only moves the files; commit them with git.";

}  // namespace varnel
