// varnel/skills/skills_install.cpp: classification, staging, backups and the renames into place.
#include "varnel/skills/skills_install.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "base/format.h"
#include "base/fs.h"
#include "base/path.h"
#include "varnel/app_state.h"
#include "varnel/skills/skills_install_internal.h"
#include "varnel/store/roots.h"

namespace varnel {

void (*skills_install_before_rename)(std::string_view skill) = nullptr;

namespace {

std::string shown(std::string_view path) { return skills_path_text(path); }

// A message "... %s ...: %s" of the subject and the error's name.
std::string failed(const char* format, std::string_view subject, base::Error e) {
    std::string_view name = base::error_name(e);
    return base::format(format, std::string(subject).c_str(), std::string(name).c_str());
}

std::string staging_failed(base::Error e) {
    return "Could not prepare the skills folder: " + std::string(base::error_name(e));
}

// A descriptor closed with its owner.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
};

// This run's staging folder inside the destination, made exclusively. It goes with its owner,
// whichever way the install ends: what was not renamed into place is removed with it, and its
// removal never follows links.
struct Staging_Folder {
    std::string path;
    Staging_Folder() = default;
    ~Staging_Folder() {
        if (!path.empty()) base::remove_tree(path);
    }
    Staging_Folder(const Staging_Folder&) = delete;
    Staging_Folder& operator=(const Staging_Folder&) = delete;
};

// Makes the folder `path` as `staging`'s; nothing is owned when it could not be made.
base::Error staging_make(Staging_Folder* staging, std::string path) {
    if (base::Error e = base::make_folder(path, 0777)) return e;
    staging->path = std::move(path);
    return 0;
}

int open_folder_at(int at, const char* name) {
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Makes the folders of `relative` below the folder `root` (each one opened without following
// a link, so nothing outside `root` is reached) and writes `data` as a new file at its end.
// The step that failed and its error: `folder_failed` tells making folders from writing.
base::Error write_below(int root, std::string_view relative, std::string_view data, bool* folder_failed) {
    *folder_failed = true;
    Fd here(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (here.fd < 0) return errno;
    size_t at = 0;
    while (true) {
        size_t slash = relative.find('/', at);
        std::string part(relative.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at));
        if (slash == std::string_view::npos) {
            *folder_failed = false;
            Fd file(::openat(here.fd, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (file.fd < 0) return errno;
            while (!data.empty()) {
                ssize_t n = ::write(file.fd, data.data(), data.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return errno;
                data.remove_prefix(size_t(n));
            }
            return 0;
        }
        if (::mkdirat(here.fd, part.c_str(), 0777) != 0 && errno != EEXIST) return errno;
        Fd next(open_folder_at(here.fd, part.c_str()));
        if (next.fd < 0) return errno;
        here = std::move(next);
        at = slash + 1;
    }
}

// Moves `from` to `to` unless something is at `to` already.
base::Error rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return errno;
    return 0;
}

// The pack's entries of one skill, with the path below the skill's folder.
template <typename Visit>
void skill_entries(const std::vector<Skills_Pack_Entry>& entries, std::string_view skill, Visit visit) {
    for (const Skills_Pack_Entry& entry : entries)
        if (entry.path.size() > skill.size() + 1 && entry.path.starts_with(skill) && entry.path[skill.size()] == '/')
            visit(entry, entry.path.substr(skill.size() + 1));
}

// Equal when at least one of the skill's files was compared and every one reads as the pack's
// bytes. Only regular files are read (a FIFO never blocks), each at most one byte past its
// expected size.
bool skills_folder_matches(const std::string& folder, std::string_view skill,
                           const std::vector<Skills_Pack_Entry>& entries) {
    int64_t compared = 0;
    bool equal = true;
    skill_entries(entries, skill, [&](const Skills_Pack_Entry& entry, std::string_view rest) {
        if (!equal) return;
        std::string bytes;
        if (base::read_file_prefix(base::path_join(folder, rest), entry.data.size() + 1, &bytes) != 0 ||
            bytes != entry.data)
            equal = false;
        compared++;
    });
    return equal && compared > 0;
}

struct Install_Plan {
    std::vector<std::string> install;   // skill names, in index order
    std::vector<bool> replace;          // beside `install`: its old folder moves to the backup first
    bool replaces_any = false;
};

// Step 2: what the destination holds under each skill's name.
std::string classify(std::string_view dest, const Skills_Index& index, bool replace_existing,
                     const std::vector<Skills_Pack_Entry>& entries, Install_Plan* plan, Skills_Install_Counts* counts) {
    for (const std::string& name : index.skills) {
        std::string target = base::path_join(dest, name);
        base::File_Info info;
        base::Error e = base::lstat_path(target, &info);
        if (e == ENOENT) {
            plan->install.push_back(name);
            plan->replace.push_back(false);
            continue;
        }
        if (e) return failed("Could not inspect %s: %s", shown(target), e);
        switch (info.kind) {
            case base::File_Kind::Folder:
                if (skills_folder_matches(target, name, entries)) {
                    counts->up_to_date++;
                } else if (replace_existing) {
                    plan->install.push_back(name);
                    plan->replace.push_back(true);
                    plan->replaces_any = true;
                } else {
                    counts->kept++;
                }
                break;
            case base::File_Kind::Symlink:
                counts->symlinked++;
                break;
            default:
                counts->kept++;  // a file, a socket …, even with replacing on
                break;
        }
    }
    return {};
}

// With the staging folder made: write the new folders into it, back the replaced ones up and
// rename the new ones into place.
std::string stage_and_place(std::string_view dest, const std::string& staging, const std::string& backup,
                            const Install_Plan& plan, const std::vector<Skills_Pack_Entry>& entries,
                            Skills_Install_Counts* counts) {
    Fd stage(open_folder_at(AT_FDCWD, staging.c_str()));
    if (stage.fd < 0) return staging_failed(errno);
    for (const std::string& name : plan.install) {
        if (::mkdirat(stage.fd, name.c_str(), 0777) != 0) return failed("Could not prepare %s: %s", name, errno);
        std::string problem;
        skill_entries(entries, name, [&](const Skills_Pack_Entry& entry, std::string_view) {
            if (!problem.empty()) return;
            bool folder_failed = false;
            if (base::Error e = write_below(stage.fd, entry.path, entry.data, &folder_failed))
                problem = failed(folder_failed ? "Could not prepare %s: %s" : "Could not write %s: %s", entry.path, e);
        });
        if (!problem.empty()) return problem;
    }
    if (plan.replaces_any)
        if (base::Error e = base::make_folders(backup, 0777)) return failed("Could not make %s: %s", shown(backup), e);
    for (size_t i = 0; i < plan.install.size(); i++) {
        const std::string& name = plan.install[i];
        std::string target = base::path_join(dest, name);
        std::string old_copy;
        if (plan.replace[i]) {
            old_copy = base::path_join(backup, name);
            if (base::Error e = rename_no_replace(target, old_copy))
                return failed("Could not save %s before replacing it: %s", shown(target), e);
            counts->replaced++;
        } else {
            counts->added++;
        }
        if (skills_install_before_rename) skills_install_before_rename(name);
        if (base::Error e = rename_no_replace(base::path_join(staging, name), target)) {
            std::string message = failed("Could not install %s: %s", name, e);
            if (!old_copy.empty()) message += base::format("\nThe old copy is in %s.", shown(old_copy).c_str());
            return message;
        }
    }
    return {};
}

int64_t wall_clock_ns() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string skills_install_into(std::string_view dest_view, std::string_view backup_root, const Skills_Index& index,
                                bool replace_existing, const std::vector<Skills_Pack_Entry>& entries,
                                Skills_Install_Counts* counts) {
    *counts = {};
    const std::string dest(dest_view);
    base::File_Info info;
    if (base::Error e = base::stat_path(dest, &info)) {
        if (e != ENOENT) return failed("Could not read %s: %s", shown(dest), e);
    } else if (info.kind != base::File_Kind::Folder) {
        return base::format("%s is not a folder.", shown(dest).c_str());
    }

    Install_Plan plan;
    if (std::string problem = classify(dest, index, replace_existing, entries, &plan, counts); !problem.empty())
        return problem;
    if (plan.install.empty()) return {};
    if (plan.replaces_any && backup_root.empty()) return "Varnel has no data folder to keep the replaced skills in.";
    if (base::Error e = base::make_folders(dest, 0777)) return failed("Could not make %s: %s", shown(dest), e);

    // One stamp names both folders of this run.
    int64_t stamp = wall_clock_ns();
    Staging_Folder staging;
    const std::string stage_name = base::format(".varnel-skills-stage-%lld", (long long)stamp);
    if (base::Error e = staging_make(&staging, base::path_join(dest, stage_name))) return staging_failed(e);
    std::string backup = base::path_join(backup_root, base::format("skills-%lld", (long long)stamp));
    if (std::string problem = stage_and_place(dest, staging.path, backup, plan, entries, counts); !problem.empty())
        return problem;
    if (counts->replaced > 0) counts->backup = backup;
    return {};
}

std::string skills_backup_path(const App_State& app) {
    const std::string& settings = app.settings.preferences_path;
    if (settings.empty()) return {};
    return base::path_join(base::path_dir(settings), "skills-backup");
}

std::string skills_result_message(std::string_view dest, std::string_view backup, int64_t added, int64_t replaced,
                                  int64_t up_to_date, int64_t kept, int64_t symlinked) {
    auto plural = [](int64_t n) { return n == 1 ? "" : "s"; };
    std::string where = shown(dest);
    std::string text;
    if (added > 0 && replaced > 0) {
        text = base::format("Added %lld and replaced %lld skills in %s.", (long long)added, (long long)replaced,
                            where.c_str());
    } else if (added > 0) {
        text = base::format("Added %lld skill%s to %s.", (long long)added, plural(added), where.c_str());
    } else if (replaced > 0) {
        text = base::format("Replaced %lld skill%s in %s.", (long long)replaced, plural(replaced), where.c_str());
    } else if (up_to_date > 0 && kept == 0 && symlinked == 0) {
        return base::format("The skills in %s are up to date.", where.c_str());
    } else {
        text = base::format("Nothing was added to %s.", where.c_str());
    }
    if (replaced > 0 && !backup.empty()) text += base::format("\nThe old copies are in %s.", shown(backup).c_str());
    if (kept > 0) text += base::format("\nKept %lld that differ; turn on Replace existing to update them.", (long long)kept);
    if (symlinked > 0)
        text += base::format("\nLeft %lld symlinked skill%s alone.", (long long)symlinked, plural(symlinked));
    if (added + replaced > 0) text += "\nRestart or reload your agent,\nthen run /varnel-init in a project.";
    return text;
}

std::string skills_path_text(std::string_view path) { return home_tilde(path); }

}  // namespace varnel
