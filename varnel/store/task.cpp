// varnel/store/task.cpp: splitting a task file at its "---" lines, reading its header, the id and
// title fallbacks from the file name, and the whole and header-only reads.
#include "varnel/store/task.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <iterator>
#include <cerrno>

#include "base/error.h"
#include "base/file_reader.h"
#include "base/folder_scan.h"
#include "base/fnv.h"
#include "base/format.h"
#include "base/fs.h"
#include "base/index.h"
#include "base/number.h"
#include "base/path.h"

namespace varnel {

namespace {

constexpr std::string_view no_frontmatter = "The file has no --- frontmatter.";
constexpr std::string_view not_json = "The frontmatter is not valid JSON (";
constexpr std::string_view not_read = "Could not read the file: ";
constexpr std::string_view too_large = "it is ";  // how task_file_too_large begins

// Header-only reads take the file in pieces of this size and give up once this much is read.
constexpr size_t header_chunk = 4096;
constexpr size_t header_limit = 65536;

// A line compared with "---": every "\r" at its end is ignored.
bool is_rule_line(std::string_view line) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line == "---";
}

// The run of ASCII digits at the start of the name as a base-10 number; 0 when there is none
// or it does not fit.
int64_t leading_number(std::string_view name) {
    int64_t value = 0;
    return base::parse_int(name.substr(0, base::leading_digits(name)), {}, &value) ? value : 0;
}

// The last text number given; files are read on worker threads at the start.
std::atomic<uint64_t> texts_read{0};

// "%04lld" by hand, then the title: at least four digits, the zeros after a minus sign.
void task_label_into(int64_t id, std::string_view display_title, std::string* label) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, id).ptr;
    std::string_view number(digits, size_t(end - digits));
    const bool negative = id < 0;
    if (negative) number.remove_prefix(1);
    const size_t zeros = number.size() + negative < 4 ? 4 - number.size() - negative : 0;
    constexpr std::string_view dash = " \xE2\x80\x94 ";  // an em dash between blanks
    label->clear();
    label->reserve(negative + zeros + number.size() + dash.size() + display_title.size());
    if (negative) label->push_back('-');
    label->append(zeros, '0');
    label->append(number);
    label->append(dash);
    label->append(display_title);
}

// parse_task over a path and a text that the Task takes over instead of copying; without
// `marks`, the search marks are left unmade.
Task parse_task_text(std::string path, std::string text, bool marks = true) {
    Task task;
    task.path = std::move(path);
    task.text = std::move(text);
    task.text_number = text_number_next();

    Frontmatter fm = split_frontmatter(task.text);
    if (fm.ok) {
        task.body = fm.body;
        base::Json_Status status = read_task_fields(fm.header, &task.fields);
        if (!status.ok()) task.error = std::string(not_json) + base::json_status_text(status) + ").";
    } else {
        task.error = no_frontmatter;
    }

    if (task.fields.id == 0) task.fields.id = leading_number(task_name(task));
    // Made in the thread's buffer: the label's own block is the Short_Text's.
    thread_local std::string label;
    task_label_into(task.fields.id, task_display_title_view(task.fields, task_name(task)), &label);
    task.label = label;
    task.label_hash = base::fnv1a(label);
    if (label.capacity() > 4096) std::string().swap(label);  // a huge title's room is not kept
    if (marks) task.marks = search_marks_make(task_body_view(task));
    return task;
}

Task unreadable_task(std::string path, base::Error error, int64_t size = 0, bool marks = true) {
    Task task = parse_task_text(std::move(path), {}, marks);
    task.error = task_read_error(error, size);
    return task;
}

}  // namespace

uint64_t text_number_next() { return texts_read.fetch_add(1, std::memory_order_relaxed) + 1; }

std::string task_file_too_large(int64_t size) {
    return base::format("%.*s%lld bytes, over the 16 MiB a task file may have", int(too_large.size()), too_large.data(),
                        static_cast<long long>(size));
}

std::string task_read_error(base::Error error, int64_t size) {
    return std::string(not_read) + (error == EFBIG ? task_file_too_large(size) : std::string(base::error_name(error)));
}

std::string task_error_caption(std::string_view error) {
    if (error.empty()) return {};
    if (error.starts_with(not_read)) {
        std::string_view why = error.substr(not_read.size());
        if (why.starts_with(too_large)) return "file over 16 MiB";
        // The error's name in words: "Permission_Denied" reads "permission denied".
        std::string words = "unreadable file: ";
        for (char c : why) words += c == '_' ? ' ' : char(std::tolower(static_cast<unsigned char>(c)));
        return words;
    }
    if (error.starts_with(not_json)) return "frontmatter is not valid JSON";
    if (error == no_frontmatter) return "no frontmatter";
    return "unreadable frontmatter";
}

bool status_is_closed(std::string_view status) { return status == "done" || status == "canceled"; }

Frontmatter split_frontmatter(std::string_view text) {
    Frontmatter result;
    size_t end = text.find('\n');
    if (text.empty() || !is_rule_line(text.substr(0, end))) return result;
    if (end == std::string_view::npos) return result;
    const size_t header_start = end + 1;
    size_t line = header_start;
    while (line < text.size()) {
        end = text.find('\n', line);
        if (is_rule_line(text.substr(line, end == std::string_view::npos ? end : end - line))) {
            result.header = text.substr(header_start, line - header_start);
            result.body = int64_t(end == std::string_view::npos ? text.size() : end + 1);
            result.ok = true;
            return result;
        }
        if (end == std::string_view::npos) break;
        line = end + 1;
    }
    return result;
}

base::Json_Status read_task_fields(std::string_view header, Task_Fields* fields) {
    // The texts are read into the thread's own strings, which keep their room from one header
    // to the next, and only then copied into the record's short texts.
    // The lists too, copied at their own size: read into the record's own lists they grew an
    // allocation at a time, a tag or a blocker each.
    struct Texts {
        std::string title, status, hardness, area, created, started, finished, reason, running, branch;
        std::vector<std::string> tags;
        std::vector<int64_t> blocked_by;
    };
    thread_local Texts t;
    for (std::string* s : {&t.title, &t.status, &t.hardness, &t.area, &t.created, &t.started, &t.finished,
                           &t.reason, &t.running, &t.branch})
        s->clear();
    t.tags.clear();
    t.blocked_by.clear();
    Task_Fields f;
    base::Json_Status status = base::json_read_direct(header, {
        {"id", &f.id}, {"title", &t.title}, {"status", &t.status}, {"hardness", &t.hardness},
        {"area", &t.area}, {"tags", &t.tags}, {"order", &f.order}, {"blocked_by", &t.blocked_by},
        {"created", &t.created}, {"started", &t.started}, {"finished", &t.finished},
        {"reason", &t.reason}, {"running", &t.running}, {"branch", &t.branch},
    });
    if (!status.ok()) return status;
    if (!t.tags.empty()) f.tags.assign(std::make_move_iterator(t.tags.begin()), std::make_move_iterator(t.tags.end()));
    if (!t.blocked_by.empty()) f.blocked_by.assign(t.blocked_by.data(), t.blocked_by.data() + t.blocked_by.size());
    // A header of a thousand tags leaves no room of that size behind.
    if (t.tags.capacity() > 256) std::vector<std::string>().swap(t.tags);
    if (t.blocked_by.capacity() > 256) std::vector<int64_t>().swap(t.blocked_by);
    f.title = t.title;
    f.status = t.status;
    f.hardness = t.hardness;
    f.area = t.area;
    f.created = t.created;
    f.started = t.started;
    f.finished = t.finished;
    f.reason = t.reason;
    f.running = t.running;
    f.branch = t.branch;
    *fields = std::move(f);
    return status;
}

std::string_view task_display_title_view(const Task_Fields& fields, std::string_view name) {
    if (!fields.title.empty()) return fields.title;
    std::string_view stem = name;
    if (stem.size() > 2 && stem.ends_with(".md")) stem.remove_suffix(3);
    std::string_view title = stem;
    title.remove_prefix(std::min(title.find_first_not_of("0123456789"), title.size()));
    title.remove_prefix(std::min(title.find_first_not_of("-_ "), title.size()));
    return title.empty() ? stem : title;
}

std::string task_display_title(const Task_Fields& fields, std::string_view name) {
    return std::string(task_display_title_view(fields, name));
}

std::string_view task_body_view(const Task& task) {
    const size_t offset = std::min(size_t(std::max<int64_t>(task.body, 0)), task.text.size());
    return std::string_view(task.text).substr(offset);
}

uint64_t task_label_hash(const Task& task) { return task.label_hash ? task.label_hash : base::fnv1a(task.label); }

std::string task_label(int64_t id, std::string_view display_title) {
    std::string label;
    task_label_into(id, display_title, &label);
    return label;
}

Task parse_task(std::string_view path, std::string_view text) {
    return parse_task_text(std::string(path), std::string(text));
}

namespace {

// The whole file, open in `file`, parsed.
Task read_open_task(std::string path, base::File_Reader& file, bool marks) {
    std::string text;
    int64_t size = 0;
    if (base::Error e = file.read_bounded(task_file_limit, &text, &size))
        return unreadable_task(std::move(path), e, size, marks);
    return parse_task_text(std::move(path), std::move(text), marks);
}

// As much of the file, open in `file`, as its header needs, parsed.
Task read_open_task_header(std::string path, base::File_Reader& file, bool marks) {
    // One buffer for every header read of the thread: an archive of thousands of files
    // costs no allocation per file.
    thread_local std::string buffer;
    buffer.clear();
    Frontmatter fm;
    while (buffer.size() < header_limit) {
        size_t got = 0;
        base::Error e = file.read(header_chunk, &buffer, &got);
        if (e || got == 0) break;  // a failed read parses what came before it
        fm = split_frontmatter(buffer);
        if (fm.ok) break;
    }
    file.close();
    std::string_view text = buffer;
    if (fm.ok) text = text.substr(0, size_t(fm.body));
    return parse_task_text(std::move(path), std::string(text), marks);
}

}  // namespace

Task read_task(std::string_view path) {
    base::File_Reader file;
    if (base::Error e = file.open(path)) return unreadable_task(std::string(path), e);
    return read_open_task(std::string(path), file, true);
}

Task read_task_header(std::string_view path) {
    base::File_Reader file;
    if (base::Error e = file.open(path)) return unreadable_task(std::string(path), e);
    return read_open_task_header(std::string(path), file, true);
}

Task read_task_in(const base::Folder_Scan& folder, std::string_view name, std::string path, bool header_only,
                  Task_Stamp* stamp, bool marks) {
    base::File_Reader file;
    base::Error e = file.open_in(folder.fd(), name);
    // A link put in place of the file since the folder was read is followed, unstamped.
    if (e == ELOOP) return header_only ? read_task_header(path) : read_task(path);
    if (e) return unreadable_task(std::move(path), e, 0, marks);
    if (stamp) *stamp = {int64_t(file.size()), file.mtime_ns(), file.ctime_ns(), header_only, true};
    return header_only ? read_open_task_header(std::move(path), file, marks)
                       : read_open_task(std::move(path), file, marks);
}

void destroy_task_fields(Task_Fields* fields) { *fields = Task_Fields{}; }

void destroy_task(Task* task) { *task = Task{}; }

void destroy_project(Project* project) {
    for (auto& task : project->tasks) destroy_task(&task);
    for (auto& task : project->archived) destroy_task(&task);
    *project = Project{};
}

bool task_ref_less(Task_Ref a, Task_Ref b) {
    if (a.project != b.project) return a.project < b.project;
    return a.task < b.task;
}

const Project* snapshot_project(const Snapshot& snapshot, int64_t project) {
    if (!base::index_in(snapshot.projects, project)) return nullptr;
    return &snapshot.projects[size_t(project)];
}

const Task* project_task(const Project& project, int64_t task) {
    if (!base::index_in(project.tasks, task)) return nullptr;
    return &project.tasks[size_t(task)];
}

const Task* project_archived(const Project& project, int64_t task) {
    if (!base::index_in(project.archived, task)) return nullptr;
    return &project.archived[size_t(task)];
}

const Task* snapshot_task(const Snapshot& snapshot, int64_t project, int64_t task) {
    const Project* p = snapshot_project(snapshot, project);
    return p ? project_task(*p, task) : nullptr;
}

void destroy_snapshot(Snapshot* snapshot) {
    for (auto& project : snapshot->projects) destroy_project(&project);
    *snapshot = Snapshot{};
}

}  // namespace varnel
