// ui/frame_log.h: the CSV log of renderer timings, one row per frame: opening a new log file
// with its header line, formatting and appending a row, closing it. The debug tray opens and
// closes the log; the application's frame appends the rows.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/debug.h"

namespace ui {

constexpr std::string_view frame_log_header =
    "frame,total_ms,ui_ms,paint_ms,compose_ms,scan_ms,present_ms,commands,changed,replayed,"
    "dirty_tiles,tiles,regions,composed_px,reason,skipped,changed_kind,changed_l,changed_t,"
    "changed_r,changed_b,build\n";

// The folder logs go to: TMPDIR, or "/tmp" when it is unset or empty.
std::string frame_log_folder();

// Creates a new log in `folder` named "ostrel-frames-<seconds>.csv", or with "-2", "-3", ...
// before ".csv" when that name is taken: always a new file of our own (never an existing
// file or a symbolic link), readable by us alone (0600), with the header line written.
// On success it is `debug->log_file` and its path is in `path`; on failure the error.
bool frame_log_open(Debug_Overlay* debug, std::string_view folder, int64_t seconds, std::string* path,
                    int* error = nullptr);
// The same at a path chosen beforehand: the path itself, or with "-2", "-3", ... before its
// ".csv" (or at its end) when that name is taken; the name used is in `opened`.
bool frame_log_open_path(Debug_Overlay* debug, std::string_view path, std::string* opened, int* error = nullptr);
// Closes the log, if one is open.
void frame_log_close(Debug_Overlay* debug);

// One row for the last frame's statistics, ending in "\n".
std::string frame_log_row(const Debug_Frame_Stats& stats);
// Appends the row of `debug->last` in one write when logging is on and a file is open; a
// failed write is ignored.
void frame_log_append(Debug_Overlay* debug);

}  // namespace ui
