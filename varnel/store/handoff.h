// varnel/store/handoff.h: the texts that hand tasks to coding agents: the task list (labels), start
// commands for "/varnel-start", the full task files, and a prompt that asks the agent to run
// the start command for each task; and the copy that puts one on the clipboard and gives the
// status line's text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct Store_State;

enum class Handoff_Kind : int64_t { Task_List = 0, Start_Command = 1, Full_Task = 2, Prompt = 3 };

struct Handoff_Task {
    int64_t id = 0;
    std::string_view label;
    std::string path;     // relative to the snapshot's root
    std::string project;  // the project's path relative to the root; empty for the root itself
    std::string_view text;  // the whole file as read
};

// Where a copy goes: the window's clipboard (the toolkit context's hook, views/store_requests.h),
// or a test's.
struct Clipboard_Hook {
    void (*set)(void* user, std::string_view text) = nullptr;
    void* user = nullptr;
};

// One record per valid index of the selected project, in the given order. The texts refer
// to the snapshot.
std::vector<Handoff_Task> handoff_tasks(const Store_State& store, const std::vector<int64_t>& tasks);

// A path as the texts write it: as it stands, or, when white space or a quote in it would
// split or end it on an agent's command line, in single quotes, each quote inside written as
// '\'' (the POSIX shell's form, which command lines and argument splitters read as one word).
std::string handoff_path_text(std::string_view path);

// "/varnel-start", then the project path (handoff_path_text) and a blank when there is one,
// then the id as "%04d".
void handoff_command_write(std::string* out, const Handoff_Task& task);

// The text of a kind; empty without records.
std::string handoff_text(const std::vector<Handoff_Task>& tasks, Handoff_Kind kind);

// Copies the text for the tasks; the status line's text after it ("" clears it), or none
// when it stays as it is (nothing was copied for want of a clipboard or of records).
std::optional<std::string> handoff_copy(const Store_State& store, const Clipboard_Hook& clipboard,
                                        const std::vector<int64_t>& tasks, Handoff_Kind kind);

}  // namespace varnel
