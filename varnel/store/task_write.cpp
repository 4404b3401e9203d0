// varnel/store/task_write.cpp: the write-back of task headers: the edit rules, the canonical header
// text, and the verified replace of the task file (base/file_replace.h), attempt by attempt.
#include "varnel/store/task_write.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <unordered_set>

#include "base/clock.h"
#include "base/file_replace.h"
#include "base/format.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/path.h"
#include "base/utf8.h"
#include "varnel/store/store_state.h"
#include "varnel/store/dates.h"
#include "varnel/store/task_write_queue.h"

namespace varnel {

namespace {

bool fail(std::string* reason, std::string_view what, base::Error error) {
    reason->assign(what);
    reason->append(base::error_name(error));
    return false;
}

// ---- pieces of the header text ----

void key(std::string* out, std::string_view name) {
    out->append("  ");
    base::json_quote(out, name);
    out->append(": ");
}

void quoted(std::string* out, std::string_view text) { base::json_quote(out, text); }

void nullable(std::string* out, std::string_view text) {
    if (text.empty()) {
        out->append("null");
    } else {
        base::json_quote(out, text);
    }
}

void integer(std::string* out, int64_t value) { base::append_format(out, "%lld", static_cast<long long>(value)); }

// "[]" when empty, else one element a line at four spaces and the bracket at two.
template <typename Items, typename Write>
void list(std::string* out, const Items& items, Write write) {
    if (items.empty()) {
        out->append("[]");
        return;
    }
    out->append("[\n");
    for (size_t i = 0; i < items.size(); i++) {
        out->append("    ");
        write(out, items[i]);
        out->append(i + 1 < items.size() ? ",\n" : "\n");
    }
    out->append("  ]");
}

bool is_field_key(std::string_view name) {
    for (std::string_view k : task_field_keys)
        if (k == name) return true;
    return false;
}

void write_header(std::string* out, const Task_Fields& f, const base::Json_Value& header) {
    out->append("---\n{\n");
    bool first = true;
    auto field = [&](std::string_view name) {
        if (!first) out->append(",\n");
        first = false;
        key(out, name);
    };
    field("id");         integer(out, f.id);
    field("title");      quoted(out, f.title);
    field("status");     quoted(out, f.status);
    field("hardness");   quoted(out, f.hardness);
    field("area");       quoted(out, f.area);
    field("tags");       list(out, f.tags, quoted);
    field("order");      integer(out, f.order);
    field("blocked_by"); list(out, f.blocked_by, integer);
    field("created");    nullable(out, f.created);
    field("started");    nullable(out, f.started);
    field("finished");   nullable(out, f.finished);
    field("reason");     nullable(out, f.reason);
    field("running");    nullable(out, f.running);
    field("branch");     nullable(out, f.branch);

    // The other keys by byte order; a key the header names twice counts once, with its last
    // value, as the reader takes it. Their values keep their numbers as written and the
    // order of nested members as in the file.
    std::map<std::string_view, const base::Json_Value*> others;
    for (const auto& member : header.members)
        if (!is_field_key(member.key)) others[member.key] = &member.value;
    for (const auto& [name, value] : others) {
        out->append(",\n");
        key(out, name);
        base::json_write(out, *value, {.indent = 2, .level = 1});
    }
    out->append("\n}\n---\n");
}

// Whether every key and string of the value is valid UTF-8: the writer would turn an invalid
// byte into U+FFFD, which changes the value and can make two keys one.
bool utf8_throughout(const base::Json_Value& value) {
    if (value.kind == base::Json_Kind::String && !base::utf8_valid(value.text)) return false;
    for (const auto& item : value.items)
        if (!utf8_throughout(item)) return false;
    for (const auto& member : value.members)
        if (!base::utf8_valid(member.key) || !utf8_throughout(member.value)) return false;
    return true;
}

// How long a save waits for another program to close the file it has open for writing, or to
// finish its own save of it.
constexpr int writer_wait_ms = 200;
constexpr int writer_poll_ms = 5;

enum class Hold : uint8_t { Held, Busy, Refused };

// One try at holding the file for an attempt: Refused with the reason when it cannot be
// rewritten at all, Busy with the reason while another program writes or saves it.
Hold task_file_try_hold(const std::string& path, bool lease, base::Held_File* held, std::string* reason) {
    if (base::Error e = held->open(path, task_file_limit, lease)) {
        if (e == ELOOP) {
            *reason = "it is a symbolic link";
        } else if (e == EMLINK) {
            // Replacing one name of a hard-linked file would leave the others on the old
            // text; writing it in place would tear it for anyone reading meanwhile.
            const uint64_t others = held->stamp().links - 1;
            *reason = others == 1 ? std::string("it has another name (a hard link) that would keep the old text")
                                  : base::format("it has %llu other names (hard links) that would keep the old text",
                                                 static_cast<unsigned long long>(others));
        } else if (e == EFBIG) {
            *reason = task_file_too_large(held->stamp().size);
        } else {
            fail(reason, "could not read it: ", e);
        }
        return Hold::Refused;
    }
    if (!held->others_writing() && !held->locked_elsewhere()) return Hold::Held;
    *reason = held->others_writing() ? "another program has it open for writing" : "another program is saving it";
    held->close();
    return Hold::Busy;
}

// What a save refuses of a file it holds (and a move into the archive does not): its holes
// would be written out, and a file of a few bytes' text could take gigabytes.
bool task_file_rewritable(const base::Held_File& held, std::string* reason) {
    if (!held.sparse()) return true;
    *reason = "it is a sparse file (with holes) that a save would write out whole";
    return false;
}

bool hurried(const std::atomic<bool>* hurry) { return hurry && hurry->load(std::memory_order_relaxed); }

// Holds the files of `paths` for an attempt each. A file that another program has open for
// writing, or is saving, is tried again until writer_wait_ms after the first try, all such
// files side by side, so that a batch of many waits that time once and not once a file; once
// `hurry` is set (the program is ending) they are refused at once. `ok[i]` tells which are
// held; the others have their reason.
void task_files_hold(std::span<const std::string* const> paths, bool lease, const std::atomic<bool>* hurry,
                     std::span<base::Held_File* const> held, std::span<std::string* const> reasons,
                     std::vector<bool>* ok) {
    ok->assign(paths.size(), false);
    const int64_t until = base::monotonic_ns() + int64_t(writer_wait_ms) * 1000000;
    std::vector<size_t> busy;
    for (size_t i = 0; i < paths.size(); i++) {
        const Hold h = task_file_try_hold(*paths[i], lease, held[i], reasons[i]);
        if (h == Hold::Held) (*ok)[i] = true;
        if (h == Hold::Busy) busy.push_back(i);
    }
    while (!busy.empty() && !hurried(hurry) && base::monotonic_ns() < until) {
        ::usleep(writer_poll_ms * 1000);
        std::erase_if(busy, [&](size_t i) {
            const Hold h = task_file_try_hold(*paths[i], lease, held[i], reasons[i]);
            if (h == Hold::Held) {
                (*ok)[i] = true;
                reasons[i]->clear();
            }
            return h != Hold::Busy;
        });
    }
}

}  // namespace

bool task_file_hold(const std::string& path, bool lease, const std::atomic<bool>* hurry, base::Held_File* held,
                    std::string* reason) {
    const std::string* paths[] = {&path};
    base::Held_File* helds[] = {held};
    std::string* reasons[] = {reason};
    std::vector<bool> ok;
    task_files_hold(paths, lease, hurry, helds, reasons, &ok);
    return ok[0];
}

void task_edit_apply(const Task_Edit& edit, std::string_view today, Task_Fields* f) {
    if (!edit.status.empty() && edit.status != f->status) {
        const bool was_closed = status_is_closed(f->status);
        f->status = edit.status;
        if (edit.status == "done") {
            f->finished = today;
            f->running.clear();
        } else if (edit.status == "canceled") {
            f->finished = today;
            f->running.clear();
            f->reason = edit.reason;
        } else {
            if (edit.status == "in-progress" && f->started.empty()) f->started = today;
            if (was_closed) {
                f->finished.clear();
                f->reason.clear();
            }
        }
    }
    if (!edit.hardness.empty()) f->hardness = edit.hardness;
    if (edit.order) f->order = *edit.order;
    if (edit.clear_running) {
        f->running.clear();
        f->branch.clear();
    }
}

bool task_edit_text(const Task_Edit& edit, std::string_view text, std::string_view today,
                    std::string* out, std::string* reason) {
    const Frontmatter fm = split_frontmatter(text);
    if (!fm.ok) {
        *reason = "it has no --- frontmatter";
        return false;
    }
    Task_Fields fields;
    if (!read_task_fields(fm.header, &fields).ok()) {
        *reason = "its frontmatter is not valid JSON";
        return false;
    }
    base::Json_Value header;
    if (!base::json_parse(fm.header, &header).ok() || header.kind != base::Json_Kind::Object) {
        *reason = "its frontmatter is not a JSON object";
        return false;
    }
    if (!utf8_throughout(header)) {
        *reason = "its frontmatter is not valid UTF-8";
        return false;
    }
    task_edit_apply(edit, today, &fields);
    out->clear();
    out->reserve(text.size() + 256);
    write_header(out, fields, header);
    out->append(text.substr(size_t(fm.body)));
    // The canonical layout can be longer than what it replaces (a header written compactly,
    // a tag a line): a file pushed over the limit could be neither read nor saved again.
    if (out->size() > task_file_limit) {
        out->clear();
        *reason = "the saved header would make it larger than the 16 MiB a task file may have";
        return false;
    }
    return true;
}

namespace {

// The outcome of one replace: true when it stands, else false with the reason, except that a
// file another program changed meanwhile is worth another attempt (`*again`).
bool replace_reason(const base::Replace_Outcome& r, std::string* reason, bool* again) {
    *again = false;
    switch (r.result) {
        case base::Replace_Result::Replaced: return true;
        case base::Replace_Result::Vanished: *reason = "it was deleted or moved meanwhile"; return false;
        case base::Replace_Result::Not_Written: return fail(reason, "could not write it: ", r.error);
        case base::Replace_Result::Not_Replaced: return fail(reason, "could not replace it: ", r.error);
        case base::Replace_Result::Changed: *again = true; return false;
        case base::Replace_Result::Raced: *reason = "another program replaced it while it was being saved"; return false;
    }
    return false;
}

constexpr int write_attempts = 3;

// The task a save put in place, stamped as discovery stamps what it reads.
Task written_task(const std::string& path, std::string text, const base::File_Stamp& stamp) {
    Task task = parse_task(path, text);
    task.stamp = {stamp.size, stamp.mtime_ns, stamp.ctime_ns, false, true};
    return task;
}

// The attempts of one edit from `attempt` on; `written`, when given, gets the task saved.
bool task_write_from(const Task_Edit& edit, std::string_view today, std::string* reason, const Task_Write_Hooks& hooks,
                     int attempt, Task* written = nullptr, const std::atomic<bool>* hurry = nullptr) {
    for (; attempt < write_attempts; attempt++) {
        base::Held_File held;
        if (!task_file_hold(edit.path, !hooks.no_lease, hurry, &held, reason) || !task_file_rewritable(held, reason))
            return false;
        std::string new_text;
        if (!task_edit_text(edit, held.text(), today, &new_text, reason)) return false;

        // Replace only what was read. A file that is gone (deleted, or archived by an agent)
        // stays gone: the replace never brings a task back.
        bool again = false;
        const base::Replace_Outcome r = base::file_replace(&held, new_text, hooks.replace);
        if (replace_reason(r, reason, &again)) {
            if (written) *written = written_task(edit.path, std::move(new_text), r.stamp);
            return true;
        }
        if (!again) return false;
        // Another program wrote the file meanwhile: its content wins, and we try again on it.
    }
    *reason = "it kept changing while saving";
    return false;
}

}  // namespace

bool task_write(const Task_Edit& edit, std::string_view today, std::string* reason) {
    return task_write(edit, today, reason, {});
}

bool task_write(const Task_Edit& edit, std::string_view today, std::string* reason, const Task_Write_Hooks& hooks) {
    return task_write_from(edit, today, reason, hooks, 0);
}

std::vector<Task_Write_Result> task_write_all(std::span<const Task_Edit> edits, std::string_view today,
                                              const Task_Write_Hooks& hooks, const std::atomic<bool>* hurry) {
    std::vector<Task_Write_Result> results(edits.size());
    for (size_t at = 0; at < edits.size();) {
        // A group: the next edits in order, each of another file (a second edit of a file waits
        // for the next group, so that it is applied to what the first one wrote).
        std::vector<size_t> group;
        std::unordered_set<std::string_view> paths;
        while (at < edits.size() && group.size() < task_write_group && !paths.contains(edits[at].path)) {
            paths.insert(edits[at].path);
            group.push_back(at++);
        }

        // The first attempt of every edit of the group: each file held and its new text made,
        // then all replaced together.
        std::vector<std::unique_ptr<base::Held_File>> held;
        std::vector<std::string> texts(group.size());
        std::vector<base::Replace_Item> items;
        std::vector<size_t> edit_of, text_of;
        held.reserve(group.size());
        items.reserve(group.size());
        std::vector<const std::string*> group_paths;
        std::vector<base::Held_File*> holds;
        std::vector<std::string*> reasons;
        for (size_t i : group) {
            held.push_back(std::make_unique<base::Held_File>());
            group_paths.push_back(&edits[i].path);
            holds.push_back(held.back().get());
            reasons.push_back(&results[i].reason);
        }
        std::vector<bool> ok;
        task_files_hold(group_paths, !hooks.no_lease, hurry, holds, reasons, &ok);
        for (size_t k = 0; k < group.size(); k++) {
            const size_t i = group[k];
            std::string& reason = results[i].reason;
            if (!ok[k] || !task_file_rewritable(*held[k], &reason) ||
                !task_edit_text(edits[i], held[k]->text(), today, &texts[k], &reason)) {
                held[k]->close();
                continue;
            }
            items.push_back({held[k].get(), texts[k]});
            edit_of.push_back(i);
            text_of.push_back(k);
        }
        base::file_replace_all(items, hooks.replace);
        // Every hold goes before an edit tries again: its own lock would keep the next hold out.
        for (auto& h : held) h->close();

        // The rest of the attempts one by one, for the files that changed meanwhile.
        for (size_t j = 0; j < items.size(); j++) {
            Task_Write_Result& result = results[edit_of[j]];
            bool again = false;
            result.saved = replace_reason(items[j].outcome, &result.reason, &again);
            if (result.saved)
                result.written = written_task(edits[edit_of[j]].path, std::move(texts[text_of[j]]), items[j].outcome.stamp);
            if (again)
                result.saved = task_write_from(edits[edit_of[j]], today, &result.reason, hooks, 1, &result.written, hurry);
            if (result.saved) result.reason.clear();
        }
    }
    return results;
}

void task_edit_queue(Store_Queues& queued, const Task_Edit& edit) {
    if (queued.edits.capacity() == 0) queued.edits.reserve(4);
    queued.edits.push_back(edit);
}

Task_Reorder task_reorder(const Project& project, const std::vector<int64_t>& column, int64_t task,
                          std::string_view status, int64_t index) {
    const std::vector<Task>& tasks = project.tasks;
    const bool same = status.empty();
    std::vector<int64_t> ids;
    std::vector<int64_t> orders;
    for (int64_t other : column)
        if (other != task) {
            ids.push_back(other);
            orders.push_back(tasks[size_t(other)].fields.order);
        }
    int64_t value = tasks[size_t(task)].fields.order;
    if (!same) {
        int64_t highest = 0;
        for (const Task& any : tasks) highest = std::max(highest, any.fields.order);
        value = highest + 1;
    }
    Task_Reorder out;
    out.at = size_t(std::clamp<int64_t>(index, 0, int64_t(ids.size())));
    ids.insert(ids.begin() + ptrdiff_t(out.at), task);
    orders.push_back(value);
    std::sort(orders.begin(), orders.end());
    for (size_t j = 0; j + 1 < orders.size(); j++)
        if (orders[j] >= orders[j + 1]) orders[j + 1] = orders[j] + 1;
    for (size_t j = 0; j < ids.size(); j++) {
        const Task& moved = tasks[size_t(ids[j])];
        if (ids[j] != task) {
            if (moved.fields.order != orders[j]) out.edits.push_back({.path = moved.path, .order = orders[j]});
        } else if (!same || moved.fields.order != orders[j]) {
            out.edits.push_back({.path = moved.path, .status = std::string(status), .order = orders[j]});
        }
    }
    out.count = ids.size();
    return out;
}

void task_edit_destroy(Task_Edit* edit) { *edit = Task_Edit{}; }

std::optional<Write_Job> task_edits_job(Store_Queues& queued) {
    if (queued.edits.empty()) return std::nullopt;
    Write_Job job;
    job.today = date_today();
    job.edits.swap(queued.edits);
    queued.edits.reserve(job.edits.capacity());
    return job;
}

}  // namespace varnel
