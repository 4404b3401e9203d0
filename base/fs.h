// base/fs.h: files and folders through POSIX calls, with errors as values.
// A folder listing never follows a symbolic link and reports entries in the order the file
// system returns them; callers sort where the order matters.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace base {

enum class File_Kind : uint8_t { File, Folder, Symlink, Other };

struct File_Info {
    std::string name;       // the entry's own name
    std::string full_path;  // absolute; the folder part resolved through symbolic links
    File_Kind kind = File_Kind::Other;
    int64_t size = 0;
    int64_t mtime_ns = 0;   // modification time, nanoseconds since the epoch
    uint32_t mode = 0;      // st_mode: type and permission bits
};

// Lists a folder without "." and "..". Each entry is examined with lstat semantics.
Error list_folder(std::string_view path, std::vector<File_Info>* out);

// Status of one path; stat_path follows symbolic links, lstat_path does not. `name` is the
// base name and `full_path` the path as given.
Error stat_path(std::string_view path, File_Info* out);
Error lstat_path(std::string_view path, File_Info* out);

bool is_folder(std::string_view path);        // follows links
bool is_regular_file(std::string_view path);  // follows links
bool path_exists(std::string_view path);      // lstat succeeds

// Absolute path with every symbolic link resolved (realpath).
Error real_path(std::string_view path, std::string* out);

// Reads a whole file; refuses what is not a regular file with EINVAL (a FIFO never blocks).
Error read_entire_file(std::string_view path, std::string* out);
// Reads at most `limit` bytes.
Error read_file_prefix(std::string_view path, size_t limit, std::string* out);
// Reads a whole file of at most `limit` bytes; EFBIG, with nothing read, for a larger one
// (also one that grows past the limit while it is read). `*size` is the size found.
Error read_file_bounded(std::string_view path, size_t limit, std::string* out, int64_t* size);

// Creates or truncates a file and writes `data` (not atomic; see the callers' own replace).
Error write_entire_file(std::string_view path, std::string_view data, uint32_t mode = 0644);

Error make_folder(std::string_view path, uint32_t mode = 0755);   // one level; Exist if there
Error make_folders(std::string_view path, uint32_t mode = 0755);  // recursive; fine if there
Error remove_file(std::string_view path);
Error remove_folder(std::string_view path);                       // must be empty
Error remove_tree(std::string_view path);                         // recursive, links not followed
Error rename_path(std::string_view from, std::string_view to);

Error current_folder(std::string* out);
// The path cleaned, a relative one first joined to the working folder; only cleaned when
// the working folder cannot be read.
std::string path_absolute(std::string_view path);
Error change_folder(std::string_view path);

// The home folder from HOME, else the password database; "" when neither knows it.
std::string home_folder();

}  // namespace base
