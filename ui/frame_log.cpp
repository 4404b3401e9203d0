// ui/frame_log.cpp: the CSV frame log.
#include "ui/frame_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/format.h"

namespace ui {

namespace {

// Creates a CSV log, fills it with one row per call and closes it, with the open stream kept in
// the overlay's log_file. Opening by folder only builds a timestamped name and hands it to the
// path version, which tries numbered variants until one can be created, writes the header on the
// raw descriptor and only then wraps it in a stream. Appending does nothing until such an open has
// succeeded and log_frames is set.
constexpr std::string_view command_kind_names[] = {
    "Solid_Rect", "Line", "Rounded_Rect", "Linear_Gradient", "Radial_Gradient", "Glyph_Run",
    "Rounded_Outline", "Path_Fill", "Path_Stroke", "Image", "Dashed_Rule", "Shadow",
};
static_assert(std::size(command_kind_names) == size_t(renderer::command_kind_count));

std::string_view command_kind_name(renderer::Command_Kind kind) {
    size_t i = size_t(kind);
    // A kind beyond the table is logged under the first name instead of reading past the array.
    return i < std::size(command_kind_names) ? command_kind_names[i] : "Solid_Rect";
}

// The header goes in whole or the file is not used.
bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        // A write may take only part of the text, so the loop drops what was accepted and goes on
        // with the rest.
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace

std::string frame_log_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// The n-th name tried for a log at `path`: the path itself, then "-n" before its ".csv".
static std::string numbered(std::string_view path, int n) {
    // For n = 2, "a/x.csv" becomes "a/x-2.csv" and "a/x" becomes "a/x-2"; a path that is only
    // ".csv" counts as having no suffix.
    if (n == 1) return std::string(path);
    constexpr std::string_view csv = ".csv";
    const bool has_csv = path.size() > csv.size() && path.substr(path.size() - csv.size()) == csv;
    const std::string_view stem = has_csv ? path.substr(0, path.size() - csv.size()) : path;
    return base::format("%.*s-%d%s", int(stem.size()), stem.data(), n, has_csv ? ".csv" : "");
}

bool frame_log_open_path(Debug_Overlay* debug, std::string_view path, std::string* opened, int* error) {
    int e = 0;
    for (int n = 1; n <= 1000; n++) {
        std::string name = numbered(path, n);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            e = errno;
            // O_EXCL reports a taken name as EEXIST, which moves on to the next number; any other
            // error ends the search. If all 1000 names are taken, the caller receives EEXIST.
            if (e == EEXIST) continue;
            break;
        }
        if (!write_all(fd, frame_log_header)) {
            e = errno ? errno : EIO;
            ::close(fd);
            ::unlink(name.c_str());
            break;
        }
        std::FILE* file = ::fdopen(fd, "w");
        if (!file) {
            e = errno;
            ::close(fd);
            ::unlink(name.c_str());
            break;
        }
        // The previous log is closed only once the new one is complete, so a failed open leaves
        // the current log running.
        frame_log_close(debug);
        debug->log_file = file;
        if (opened) *opened = std::move(name);
        return true;
    }
    if (error) *error = e;
    return false;
}

bool frame_log_open(Debug_Overlay* debug, std::string_view folder, int64_t seconds, std::string* path,
                    int* error) {
    const std::string name = base::format("%.*s/ostrel-frames-%lld.csv", int(folder.size()), folder.data(),
                                          static_cast<long long>(seconds));
    return frame_log_open_path(debug, name, path, error);
}

void frame_log_close(Debug_Overlay* debug) {
    if (debug->log_file) std::fclose(debug->log_file);
    debug->log_file = nullptr;
}

std::string frame_log_row(const Debug_Frame_Stats& s) {
    const renderer::Stats& r = s.renderer;
    std::string_view reason = renderer::full_raster_reason_name(r.full_raster_reason);
    std::string_view kind = command_kind_name(r.changed_kind);
    // The values must stay in the column order of frame_log_header. Damage time arrives in
    // nanoseconds and fills scan_ms, so 2500000 is printed as 2.50; the last column is the fixed
    // word "optimized".
    return base::format(
        "%llu,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%lld,%llu,%llu,%llu,%llu,%llu,%llu,%.*s,%llu,%.*s,"
        "%lld,%lld,%lld,%lld,optimized\n",
        static_cast<unsigned long long>(s.frame), double(s.total_ms), double(s.ui_ms), double(s.paint_ms),
        double(s.compose_ms), double(r.damage_ns) / 1e6, double(s.present_ms),
        static_cast<long long>(s.commands), static_cast<unsigned long long>(r.changed_commands),
        static_cast<unsigned long long>(r.program_commands), static_cast<unsigned long long>(r.dirty_tiles),
        static_cast<unsigned long long>(r.tile_count), static_cast<unsigned long long>(r.regions),
        static_cast<unsigned long long>(r.composed_pixels), int(reason.size()), reason.data(),
        static_cast<unsigned long long>(r.skipped_frames), int(kind.size()), kind.data(),
        static_cast<long long>(r.changed_bounds.left), static_cast<long long>(r.changed_bounds.top),
        static_cast<long long>(r.changed_bounds.right), static_cast<long long>(r.changed_bounds.bottom));
}

void frame_log_append(Debug_Overlay* debug) {
    if (!debug->log_frames || !debug->log_file) return;
    std::string row = frame_log_row(debug->last);
    // One write of the whole row, past stdio's buffer.
    std::fflush(debug->log_file);
    // Going through the descriptor hands the row to the system at once, so it doesn't wait in the
    // stream's buffer for a later flush or close.
    ssize_t ignored = ::write(::fileno(debug->log_file), row.data(), row.size());
    (void)ignored;
}

}  // namespace ui
