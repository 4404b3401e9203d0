// varnel/prefs/settings_internal.h: file steps shared by the settings writer and the migration.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace varnel {

// Creates a new file beside `target` ("<target>.tmp-<pid>-<n>") exclusively, never through
// a symbolic link, for writing, with the permission bits `mode` (subject to the umask).
base::Error settings_temp_create(std::string_view target, uint32_t mode, int* fd, std::string* temp);

// Writes all of `data`, flushes it to disk and closes `fd` (also on failure).
base::Error settings_write_close(int fd, std::string_view data);

// Renames `from` to `to` only when `to` does not exist yet (Exist otherwise).
base::Error settings_rename_new(std::string_view from, std::string_view to);

}  // namespace varnel
