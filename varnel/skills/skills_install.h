// varnel/skills/skills_install.h: installing a verified pack's skills into an agent's skills
// folder. New folders are written whole into a staging folder inside the destination and then
// renamed into place one by one, so an agent never sees a half-written skill. A folder whose
// files equal the pack's is left alone, a differing one is kept unless replacing is on (then
// it first moves into a backup folder in Varnel's data folder), and a symbolic link or a
// plain file named like a skill is never touched.
//
// Nothing follows a link it did not mean to: the staging folder is made exclusively, files are
// created with O_EXCL|O_NOFOLLOW below folder handles opened without following links, the
// staging folder's removal never follows links, and the renames into place never replace what
// appeared there meanwhile.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnel/skills/skills_index.h"
#include "varnel/skills/skills_zip.h"

namespace varnel {

struct App_State;

struct Skills_Install_Counts {
    int64_t added = 0;       // did not exist and were installed
    int64_t replaced = 0;    // differed, moved to the backup and installed anew
    int64_t up_to_date = 0;  // existing folders whose files equal the pack's
    int64_t kept = 0;        // differ and were left (replacing off, or not a folder)
    int64_t symlinked = 0;   // the destination entry is a symbolic link, left alone
    std::string backup;      // this run's backup folder; empty when nothing was replaced
};

// Installs the index's skills from the pack's entries into `dest`; old copies go into
// `backup_root`/"skills-STAMP". The empty text on success, else the message of the failure
// (paths shown through skills_path_text). What was already moved into place or into the
// backup stays there; a failure after a skill's old copy moved names where that copy is.
std::string skills_install_into(std::string_view dest, std::string_view backup_root, const Skills_Index& index,
                                bool replace_existing, const std::vector<Skills_Pack_Entry>& entries,
                                Skills_Install_Counts* counts);

// "skills-backup" beside the settings file; empty when the settings have no file.
std::string skills_backup_path(const App_State& app);

// The summary the dialog shows.
std::string skills_result_message(std::string_view dest, std::string_view backup, int64_t added, int64_t replaced,
                                  int64_t up_to_date, int64_t kept, int64_t symlinked);

// A path as shown: HOME itself as "~", a path below HOME as "~/rest"; any other path as it is
// (home_tilde, store/roots.h, which the folder labels show paths through too).
std::string skills_path_text(std::string_view path);

}  // namespace varnel
