// varnel/prefs/settings_file.cpp: the settings schema as one table of keys and fields per record,
// walked by both the decoder and the encoder, and the replacement of the file on disk.
#include "varnel/prefs/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <span>
#include <type_traits>
#include <variant>

#include "base/format.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/path.h"
#include "varnel/prefs/settings_internal.h"

namespace varnel {

namespace {

// ---- the schema ----

template <class R>
using Member = std::variant<bool R::*, int64_t R::*, double R::*, std::string R::*,
                            std::vector<std::string> R::*, Stored_Filter R::*,
                            std::vector<Stored_Root> R::*, std::vector<Stored_Project_Task> R::*>;

// One key of a JSON object tied to the field that holds it. The member pointer's type, recovered
// by std::visit, selects how the value is read and written, so decoder and encoder need no code
// per key.
template <class R>
struct Row {
    std::string_view key;
    Member<R> member;
    bool omit_zero = false;  // left out of the file while it holds its zero value
};

using S = Session_Settings;
// The encoder writes the keys in this order. A field of Session_Settings without a row here is
// neither read nor written, and the compiler does not notice.
constexpr Row<S> settings_rows[] = {
    {"dark_mode", &S::dark_mode},
    {"menu_bar_hidden", &S::menu_bar_hidden},
    {"appearance_mode", &S::appearance_mode},
    {"light_palette", &S::light_palette},
    {"dark_palette", &S::dark_palette},
    {"discovery_root", &S::discovery_root, true},
    {"selected_project", &S::selected_project},
    {"selected_task", &S::selected_task},
    {"project_tasks", &S::project_tasks},
    {"recent_projects", &S::recent_projects},
    {"task_pane_width", &S::task_pane_width},
    {"window_x", &S::window_x},
    {"window_y", &S::window_y},
    {"window_width", &S::window_width},
    {"window_height", &S::window_height},
    {"window_maximized", &S::window_maximized},
    {"view_mode", &S::view_mode},
    {"zoom_percent", &S::zoom_percent},
    {"board_width", &S::board_width},
    {"board_group", &S::board_group},
    {"timeline_zoom", &S::timeline_zoom},
    {"tasks_folder", &S::tasks_folder},
    {"stale_hours", &S::stale_hours},
    {"date_format", &S::date_format},
    {"value_colors", &S::value_colors},
    {"value_colors_match", &S::value_colors_match},
    {"filter_open", &S::filter_open},
    {"motion_mode", &S::motion_mode},
    {"discovery_roots", &S::discovery_roots},
    {"update_check_disabled", &S::update_check_disabled},
    {"last_seen_version", &S::last_seen_version},
    {"skills_dest", &S::skills_dest},
    {"skills_custom_dir", &S::skills_custom_dir},
    {"skills_commit", &S::skills_commit},
};

using P = Stored_Project_Task;
constexpr Row<P> project_task_rows[] = {
    {"project", &P::project},
    {"task", &P::task},
    {"scroll_y", &P::scroll_y},
    {"closed_folded", &P::closed_folded},
    {"collapsed", &P::collapsed},
    {"filter", &P::filter},
    {"sort", &P::sort},
    {"sort_descending", &P::sort_descending},
    {"goal", &P::goal, true},
};

constexpr Row<Stored_Filter> filter_rows[] = {
    {"area", &Stored_Filter::area},
    {"tag", &Stored_Filter::tag},
    {"hardness", &Stored_Filter::hardness},
    {"state", &Stored_Filter::state},
};

constexpr Row<Stored_Root> root_rows[] = {
    {"path", &Stored_Root::path},
    {"project", &Stored_Root::project},
};

// Declared without a general definition, so a record type used in the schema needs its own
// specialization below.
template <class R> std::span<const Row<R>> rows_of();
template <> std::span<const Row<S>> rows_of<S>() { return settings_rows; }
template <> std::span<const Row<P>> rows_of<P>() { return project_task_rows; }
template <> std::span<const Row<Stored_Filter>> rows_of<Stored_Filter>() { return filter_rows; }
template <> std::span<const Row<Stored_Root>> rows_of<Stored_Root>() { return root_rows; }

// Names the records that can occur as a value inside another one; Session_Settings is the root and
// is not among them. A new nested record needs an entry here, a table with its rows_of, and an
// alternative in Member.
template <class T> constexpr bool is_record =
    std::is_same_v<T, P> || std::is_same_v<T, Stored_Filter> || std::is_same_v<T, Stored_Root>;
// True only for a vector of records. A vector of strings stays false and goes to the JSON reader
// as a plain field.
template <class T> struct Record_List : std::false_type {};
template <class T> struct Record_List<std::vector<T>> : std::bool_constant<is_record<T>> {};

// ---- decoding ----

template <class R> base::Json_Status decode_record(const base::Json_Value& value, R* out);

// Binds a field to whatever fills it from JSON. The targets hold a raw pointer to the field, so
// the record must outlive them and stay where it is while they are in use.
template <class T>
base::Json_Target target_for(T* field) {
    if constexpr (is_record<T>) {
        return base::Json_Reader([field](const base::Json_Value& v) { return decode_record(v, field); });
    } else if constexpr (Record_List<T>::value) {
        return base::Json_Reader([field](const base::Json_Value& v) {
            return base::json_read_list(v, [field](const base::Json_Value& item) {
                // The item is appended first and decoded in place. The pointer to it is used only
                // until this call returns, so the reallocation a later item may cause does not
                // matter.
                field->emplace_back();
                return decode_record(item, &field->back());
            });
        });
    } else {
        return field;
    }
}

// Turns the record's rows into a list of keys and targets and hands it to the JSON reader. Nested
// records come back here through target_for. A failure can leave the record half filled, which is
// why settings_decode works on a fresh one.
template <class R>
base::Json_Status decode_record(const base::Json_Value& value, R* out) {
    std::vector<base::Json_Field> fields;
    for (const auto& row : rows_of<R>())
        std::visit([&](auto member) { fields.push_back({row.key, target_for(&(out->*member))}); },
                   row.member);
    return base::json_read_fields(value, fields);
}

// ---- encoding ----

template <class R> bool encode_record(const R& record, base::Json_Value* out);

// The type of the value picks the branch at compile time; records and lists recurse. False means
// that some value below has no JSON form, and it is passed up unchanged to settings_encode.
template <class T>
bool encode_value(const T& value, base::Json_Value* out) {
    if constexpr (std::is_same_v<T, bool>) {
        *out = base::json_bool(value);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        *out = base::json_int(value);
    } else if constexpr (std::is_same_v<T, double>) {
        // JSON has no notation for infinity or NaN.
        if (!std::isfinite(value)) return false;
        *out = base::json_double(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        *out = base::json_string(value);
    } else if constexpr (is_record<T>) {
        return encode_record(value, out);
    } else {  // a list of strings or of records
        *out = base::json_array();
        for (const auto& item : value) {
            base::Json_Value encoded;
            if (!encode_value(item, &encoded)) return false;
            base::json_push(out, std::move(encoded));
        }
    }
    return true;
}

template <class R>
bool encode_record(const R& record, base::Json_Value* out) {
    *out = base::json_object();
    for (const auto& row : rows_of<R>()) {
        bool ok = std::visit(
            [&](auto member) {
                const auto& field = record.*member;
                using T = std::decay_t<decltype(field)>;
                // The comparison is compiled only for types that have ==. With omit_zero set, a
                // goal of 0 returns true without adding a key, while a goal of 7 is written.
                if constexpr (requires { field == T{}; })
                    if (row.omit_zero && field == T{}) return true;
                base::Json_Value value;
                if (!encode_value(field, &value)) return false;
                base::json_add(out, row.key, std::move(value));
                return true;
            },
            row.member);
        if (!ok) return false;
    }
    return true;
}

// ---- the file ----

void sync_folder(const std::string& folder) {
    // Flushing the folder makes the rename itself durable, not just the file's bytes. It is a best
    // effort: by then the new file is in place, so no error is reported.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

namespace {

// Where a byte offset lies in a text, as an editor counts: lines from 1, and characters (code
// points) within the line from 1.
std::string text_place(std::string_view text, size_t offset) {
    // An offset past the end is taken as the end, which keeps both loops inside the text.
    offset = std::min(offset, text.size());
    size_t line = 1, line_start = 0;
    for (size_t i = 0; i < offset; i++)
        if (text[i] == '\n') line++, line_start = i + 1;
    size_t column = 1;
    // UTF-8 continuation bytes have the top bits 10 and are not counted, so a two-byte letter
    // advances the column by one.
    for (size_t i = line_start; i < offset; i++)
        if ((uint8_t(text[i]) & 0xC0) != 0x80) column++;
    return base::format("line %zu, column %zu", line, column);
}

// What is wrong with a text that does not decode, in words.
std::string decode_problem(std::string_view text, const base::Json_Status& status) {
    switch (status.error) {
        case base::Json_Error::Duplicate_Key:
            return base::format("%s: the key \"%s\" is given twice", text_place(text, status.offset).c_str(),
                                status.key.c_str());
        case base::Json_Error::Max_Depth_Exceeded:
            return text_place(text, status.offset) + ": it nests too deeply";
        // This message names the key instead of a place in the text.
        case base::Json_Error::Wrong_Type:
            return base::format("\"%s\" has a value of the wrong type", status.key.c_str());
        case base::Json_Error::Invalid_Data:
        case base::Json_Error::None:
            break;
    }
    return text_place(text, status.offset) + ": it is not valid JSON there";
}

}  // namespace

// Parses the text to a JSON value first and then maps that onto the schema. Both stages report
// through the same status, so one call to decode_problem covers them.
bool settings_decode(std::string_view text, Session_Settings* out, std::string* problem) {
    base::Json_Options options;
    options.refuse_duplicate_keys = true;
    options.byte_escapes = true;
    base::Json_Value value;
    base::Json_Status status = base::json_parse(text, &value, options);
    if (status.ok() && value.kind != base::Json_Kind::Object) {
        if (problem) *problem = "it is not a JSON object";
        return false;
    }
    // Decoding into a new object leaves `out` untouched on failure, and on success a key missing
    // from the text gets its zero value instead of whatever `out` held before.
    Session_Settings fresh;
    if (status.ok()) status = decode_record(value, &fresh);
    if (!status.ok()) {
        if (problem) *problem = decode_problem(text, status);
        return false;
    }
    *out = std::move(fresh);
    return true;
}

// The whole value tree is built before `out` is assigned, so a failed encode changes nothing.
bool settings_encode(const Session_Settings& settings, std::string* out) {
    base::Json_Value value;
    if (!encode_record(settings, &value)) return false;
    base::Json_Write_Options options;
    options.indent = 4;
    // Matches the option in settings_decode; the two must stay the same for names that are not
    // valid UTF-8 to survive a save and a load.
    options.byte_escapes = true;
    *out = base::json_text(value, options);
    return true;
}

Settings_Read settings_read_file(std::string_view path, Session_Settings* out, std::string* problem) {
    std::string text;
    base::Error e = base::read_entire_file(path, &text);
    // ENOTDIR means that a part of the path before the last is not a folder, so the file cannot
    // exist either.
    if (e == ENOENT || e == ENOTDIR) return Settings_Read::Missing;
    if (e != 0) {
        if (problem) *problem = base::error_name(e);
        return Settings_Read::Unreadable;
    }
    return settings_decode(text, out, problem) ? Settings_Read::Loaded : Settings_Read::Invalid;
}

namespace {

// The file a chain of symbolic links at `path` ends at, followed as the kernel follows it
// (a relative target from the link's folder), whether or not that file exists yet; the path
// itself when it is no link. ELOOP for a chain longer than the kernel follows.
base::Error link_chain_end(std::string_view path, std::string* out) {
    std::string at(path);
    // The bound also ends a cycle, such as a link that points to itself.
    for (int links = 0; links < 40; links++) {
        base::File_Info info;
        // A failed lstat ends the chain as well, so a dangling link yields the path where its file
        // would be made.
        if (base::lstat_path(at, &info) != 0 || info.kind != base::File_Kind::Symlink) {
            *out = std::move(at);
            return 0;
        }
        std::string target(size_t(4096), '\0');
        const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n < 0) return errno;
        // readlink writes no terminator; its return value is the only length there is.
        target.resize(size_t(n));
        // A link /a/s.json that holds b.json leads to /a/b.json, whatever the working folder is.
        at = base::path_is_abs(target) ? target : base::path_join(base::path_dir(at), target);
    }
    return ELOOP;
}

}  // namespace

// Resolves links, notes the old permissions, fills a temporary file, renames it over the target
// and flushes the folder, in that order. The temporary file sits beside the resolved target, not
// beside the link, because a rename cannot cross file systems.
bool settings_write_file(std::string_view path, std::string_view text, base::Error* error) {
    // Replacing a symbolic link would cut it off from the file it stands for: the file it
    // leads to is replaced, or made when the link dangles, as editors write through a link.
    std::string target;
    if (base::Error e = link_chain_end(path, &target)) {
        *error = e;
        return false;
    }
    // A rewrite in place would have kept the old file's permissions; keep them too.
    mode_t mode = 0644;
    bool keep_mode = false;
    struct stat old;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 0777;
        keep_mode = true;
    }

    int fd = -1;
    std::string temp;
    base::Error e = settings_temp_create(target, 0644, &fd, &temp);
    if (e == 0) {
        // The mode given to open is cut by the umask, but fchmod sets the exact bits. It has to
        // come before settings_write_close, which closes the descriptor.
        if (keep_mode) ::fchmod(fd, mode);
        e = settings_write_close(fd, text);
    }
    if (e == 0) e = base::rename_path(temp, target);
    if (e != 0) {
        // The name is set only once the file has been created, so a failed creation removes
        // nothing.
        if (!temp.empty()) ::unlink(temp.c_str());
        *error = e;
        return false;
    }
    sync_folder(base::path_dir(target));
    return true;
}

// Meant to run before settings_write_file. It decodes the file into a throwaway object just to
// learn which case applies, and only the Invalid case renames anything.
bool settings_keep_unreadable(std::string_view path, std::string* kept, base::Error* error) {
    Session_Settings probe;
    std::string problem;
    switch (settings_read_file(path, &probe, &problem)) {
        case Settings_Read::Loaded:
        case Settings_Read::Missing: return true;
        case Settings_Read::Unreadable: {
            // Not even read: what is in it is unknown, so it is neither moved nor written over.
            std::string text;
            *error = base::read_entire_file(path, &text);
            // settings_read_file gives no error number, so the file is read again to get one. If
            // that second read succeeds, EIO stands in, so that false never comes with an error of
            // 0.
            if (*error == 0) *error = EIO;
            return false;
        }
        case Settings_Read::Invalid: break;
    }
    std::string first = std::string(path) + ".unreadable";
    // A taken name moves on to the next number; any other error ends the search at once. After
    // 1000 taken names the result is EEXIST.
    for (int n = 1; n <= 1000; n++) {
        std::string name = n == 1 ? first : base::format("%s-%d", first.c_str(), n);
        base::Error e = settings_rename_new(path, name);
        if (e == 0) {
            if (kept) *kept = name;
            return true;
        }
        if (e != EEXIST) {
            *error = e;
            return false;
        }
    }
    *error = EEXIST;
    return false;
}

// Tries up to 100 names that differ in the last number, so a leftover from an earlier process with
// the same id does not block saving. `fd` and `temp` are set only on success, and the caller then
// owns both the descriptor and the file.
base::Error settings_temp_create(std::string_view target, uint32_t mode, int* fd, std::string* temp) {
    std::string t(target);
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = base::format("%s.tmp-%d-%d", t.c_str(), int(::getpid()), attempt);
        // With O_EXCL an existing name, even a dangling link, fails with EEXIST.
        int f = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (f >= 0) {
            *fd = f;
            *temp = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Keeps the first error it meets. The descriptor is closed on every path, so the caller must not
// use it again.
base::Error settings_write_close(int fd, std::string_view data) {
    base::Error e = 0;
    size_t done = 0;
    while (e == 0 && done < data.size()) {
        // write may take fewer bytes than asked, so each round continues after those already
        // written. An interrupted call is simply repeated.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n >= 0)
            done += size_t(n);
        else if (errno != EINTR)
            e = errno;
    }
    if (e == 0 && ::fsync(fd) != 0) e = errno;
    // A close can report a late write error; it counts only if nothing failed before.
    if (::close(fd) != 0 && e == 0) e = errno;
    return e;
}

base::Error settings_rename_new(std::string_view from, std::string_view to) {
    std::string a(from), b(to);
    // The kernel checks and renames in one step, so no file can appear at the new name in between.
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL comes from a file system without support for the flag, ENOSYS from a kernel without
    // the call. Other errors, EEXIST among them, go to the caller.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // The file system cannot refuse to replace: look first. Only this program writes here,
    // so the gap between the look and the rename is harmless.
    if (base::path_exists(b)) return EEXIST;
    return base::rename_path(a, b);
}

}  // namespace varnel
