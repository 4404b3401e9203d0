// varnel/store/handoff.cpp: the hand-off texts and the copy to the clipboard.
#include "varnel/store/handoff.h"

#include <algorithm>

#include "base/format.h"
#include "base/utf8.h"
#include "varnel/store/connections.h"
#include "varnel/store/goals.h"
#include "varnel/store/store_state.h"

namespace varnel {

namespace {

// Writes the selected project's tasks as text for coding agents and copies it to the clipboard.
// handoff_copy drives the rest: it leaves goals out where tasks are to be started, has
// handoff_tasks make the records, handoff_text join them in the wanted form and copied_text word
// the status line. A single label or whole file skips the records. The records hold views into the
// store's snapshot, so they must be used up before it changes.
constexpr std::string_view start_command = "/varnel-start";

std::string_view without_trailing_line_ends(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Line ends go between entries only: three tasks give two of them, and the text ends without one.
std::string join_lines(const std::vector<Handoff_Task>& tasks, std::string (*line)(const Handoff_Task&)) {
    std::string out;
    for (size_t i = 0; i < tasks.size(); i++) {
        if (i > 0) out += '\n';
        out += line(tasks[i]);
    }
    return out;
}

// Gives handoff_command_write the signature join_lines expects.
std::string command_of(const Handoff_Task& task) {
    std::string out;
    handoff_command_write(&out, task);
    return out;
}

// The status line after a copy of `count` records.
std::string copied_text(Handoff_Kind kind, const std::vector<Handoff_Task>& records) {
    const long long count = (long long)records.size();
    // Needs at least one record; handoff_copy returns before this when there are none.
    const Handoff_Task& first = records.front();
    switch (kind) {
        // handoff_copy deals with a single chosen index itself, so a count of 1 gets here for
        // labels and full tasks only when the other indexes named no task.
        case Handoff_Kind::Task_List:
            return count == 1 ? "Copied " + std::string(first.label) : base::format("Copied %lld tasks", count);
        case Handoff_Kind::Start_Command:
            return count == 1 ? "Copied " + command_of(first) : base::format("Copied %lld start commands", count);
        case Handoff_Kind::Full_Task:
            return count == 1 ? base::format("Copied full task %lld", (long long)first.id)
                              : base::format("Copied %lld full tasks", count);
        case Handoff_Kind::Prompt:
            return count == 1 ? base::format("Copied prompt for %lld", (long long)first.id)
                              : base::format("Copied prompt for %lld tasks", count);
    }
    return {};
}

}  // namespace

std::vector<Handoff_Task> handoff_tasks(const Store_State& store, const std::vector<int64_t>& tasks) {
    std::vector<Handoff_Task> out;
    const Project* selected = selected_project_of(store);
    if (!selected) return out;
    const Project& project = *selected;
    // Declared outside the `if` because `keys` may point to it until the loop below is done.
    Connections roots;  // the root the keys are relative to, when no build is at hand
    const Connections* keys = &store.connections;
    if (!store.connections.built) {
        roots.root = store.snapshot.root;
        keys = &roots;
    }
    const std::string project_key = connections_key(*keys, project.path);
    for (int64_t t : tasks) {
        const Task* task = project_task(project, t);
        // The result can be shorter than `tasks`; an index given twice makes two records.
        if (!task) continue;
        out.push_back({task->fields.id, task->label, connections_key(*keys, task->path), project_key, task->text});
    }
    return out;
}

std::string handoff_path_text(std::string_view path) {
    bool plain = true;
    for (size_t at = 0; at < path.size() && plain;) {
        const base::Decoded d = base::utf8_decode(path, at);
        plain = !base::is_space(d.code) && d.code != U'\'' && d.code != U'"';
        // Moves on by at least one byte, so a decoded width of 0 cannot stall the loop.
        at += size_t(std::max(d.width, 1));
    }
    if (plain) return std::string(path);
    std::string out = "'";
    // Going byte by byte keeps UTF-8 intact, since a quote's byte never occurs inside a longer
    // sequence. The path it's here becomes 'it'\''s here'.
    for (char c : path) out += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    out += '\'';
    return out;
}

void handoff_command_write(std::string* out, const Handoff_Task& task) {
    *out += start_command;
    *out += ' ';
    if (!task.project.empty()) {
        *out += handoff_path_text(task.project);
        *out += ' ';
    }
    // Four digits is the least width: id 7 in project apps/web gives "/varnel-start apps/web
    // 0007", while 12345 is written in full.
    base::append_format(out, "%04lld", (long long)task.id);
}

std::string handoff_text(const std::vector<Handoff_Task>& tasks, Handoff_Kind kind) {
    if (tasks.empty()) return {};
    switch (kind) {
        case Handoff_Kind::Task_List:
            return join_lines(tasks, [](const Handoff_Task& t) { return std::string(t.label); });
        case Handoff_Kind::Start_Command: return join_lines(tasks, command_of);
        case Handoff_Kind::Full_Task: {
            // A single file goes out byte for byte, without a header or trimming.
            if (tasks.size() == 1) return std::string(tasks.front().text);
            std::string out;
            for (size_t i = 0; i < tasks.size(); i++) {
                if (i > 0) out += '\n';
                base::append_format(&out, "==> %s <==\n", tasks[i].path.c_str());
                // Each file ends in exactly one line end whatever it had, and the one added before
                // the next header makes a blank line between files.
                out += without_trailing_line_ends(tasks[i].text);
                out += '\n';
            }
            return out;
        }
        case Handoff_Kind::Prompt: {
            std::string out = tasks.size() == 1
                                  ? base::format("Run %.*s for this task:\n", int(start_command.size()), start_command.data())
                                  : base::format("Run %.*s for each of these %zu tasks:\n", int(start_command.size()),
                                                 start_command.data(), tasks.size());
            // The first line ends in a line end and each entry starts with one, so a blank line
            // sets the list apart. The precision is passed because a string_view need not end in a
            // zero byte.
            for (const Handoff_Task& t : tasks)
                base::append_format(&out, "\n- %.*s (%s)", int(t.label.size()), t.label.data(),
                                    handoff_path_text(t.path).c_str());
            return out;
        }
    }
    return {};
}

std::optional<std::string> handoff_copy(const Store_State& store, const Clipboard_Hook& clipboard,
                                        const std::vector<int64_t>& tasks, Handoff_Kind kind) {
    // Something to copy.
    const Project* selected = selected_project_of(store);
    if (!selected || tasks.empty()) {
        return "No task selected";
    }
    const Project& p = *selected;
    // A goal is not started itself.
    std::vector<int64_t> chosen = tasks;
    // Only these two kinds ask an agent to start tasks; the other two keep goals in the copy.
    if (kind == Handoff_Kind::Start_Command || kind == Handoff_Kind::Prompt) {
        chosen = goals_left_out(p, tasks);
        // `tasks` was not empty and goals_left_out drops nothing but goals, so here all the chosen
        // ones were goals.
        if (chosen.empty()) {
            return "A goal isn't started: open it to start its tasks";
        }
    }
    // One task's label or whole text goes as it is.
    if (chosen.size() == 1 && (kind == Handoff_Kind::Task_List || kind == Handoff_Kind::Full_Task)) {
        const Task* task = project_task(p, chosen.front());
        if (!task || !clipboard.set) return std::nullopt;
        clipboard.set(clipboard.user, kind == Handoff_Kind::Task_List ? std::string_view(task->label) : task->text);
        return "";
    }
    // The text of the records.
    const std::vector<Handoff_Task> records = handoff_tasks(store, chosen);
    if (records.empty() || !clipboard.set) return std::nullopt;
    // The joined text is a temporary that ends with this statement, so the hook must copy what it
    // wants to keep.
    clipboard.set(clipboard.user, handoff_text(records, kind));
    return copied_text(kind, records);
}

}  // namespace varnel
