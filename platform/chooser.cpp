// platform/chooser.cpp: zenity's folder and file choosers, revealing a path in the file
// manager through a detached "xdg-open", and freeing the layer's strings.
#include "platform/chooser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/process.h"
#include "platform/platform.h"

// An empty title or start leaves its option out. The title argument is cut at 1023 bytes, a limit
// that includes the "--title=" prefix.
std::vector<std::string> native_folder_chooser_args(std::string_view title, std::string_view start) {
    std::vector<std::string> args = {"zenity", "--file-selection", "--directory"};
    if (!title.empty()) args.push_back(("--title=" + std::string(title)).substr(0, 1023));
    if (!start.empty()) {
        std::string arg = "--filename=" + std::string(start);
        // A start that already ends in "/" gets no second one: "/home" gives "--filename=/home/",
        // and "/" stays as it is.
        if (start.back() != '/') arg += '/';
        args.push_back(arg.substr(0, 4095));
    }
    return args;
}

std::vector<std::string> native_file_chooser_args(bool save, std::string_view file_name,
                                                  std::string_view extensions) {
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    if (!file_name.empty()) args.push_back("--filename=" + std::string(file_name));
    std::string filter = "--file-filter=Documents |";
    bool any = false;
    size_t at = 0;
    // Each round skips separators and leading dots, then takes a name up to the next comma or
    // space. Dots inside a name stay, so ".md, tar.gz" adds " *.md" and then " *.tar.gz".
    while (at < extensions.size()) {
        while (at < extensions.size() && strchr(", .", extensions[at])) at++;
        size_t end = extensions.find_first_of(", ", at);
        if (end == std::string_view::npos) end = extensions.size();
        // After trailing separators both positions stand at the end of the text, so no empty
        // pattern is added and the loop ends.
        if (end > at) {
            filter += " *." + std::string(extensions.substr(at, end - at));
            any = true;
        }
        at = end;
    }
    // A filter without patterns, or one of 1024 bytes or more, is left out whole rather than cut
    // in the middle of a pattern.
    if (any && filter.size() < 1024) args.push_back(filter);
    return args;
}

char* run_zenity(const std::vector<std::string>& argv) {
    // The child writes into a pipe.
    int fds[2];
    if (base::make_pipe(fds) != 0) return nullptr;
    base::Spawn_Streams streams;
    streams.stdout_fd = fds[1];
    pid_t pid = 0;
    base::Error e = base::spawn_program(argv, streams, &pid);
    // The parent's copy of the write end must go before reading, or the read below would never see
    // the end of the output.
    close(fds[1]);
    if (e != 0) {
        close(fds[0]);
        return nullptr;
    }

    // Read everything, growing the buffer by doubling.
    size_t capacity = 4096, used = 0;
    char* buffer = static_cast<char*>(malloc(capacity));
    while (buffer) {
        // At least 1024 bytes stay free before each read, so the first doubling comes once more
        // than 3072 of the 4096 bytes are used. The read leaves one byte for the final null.
        if (capacity - used < 1024) {
            char* bigger = static_cast<char*>(realloc(buffer, capacity * 2));
            if (!bigger) break;
            buffer = bigger;
            capacity *= 2;
        }
        ssize_t n = read(fds[0], buffer + used, capacity - used - 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        used += size_t(n);
    }
    // Closing the read end before the wait keeps a child that is still writing from blocking on a
    // full pipe. The wait also runs when the buffer could not be allocated, so the child is still
    // reaped.
    close(fds[0]);

    // Only a normal exit with status 0 and some output is an answer.
    int status = 0;
    bool ok = base::wait_program(pid, &status) == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!buffer) return nullptr;
    buffer[used] = '\0';
    if (used > 0 && buffer[used - 1] == '\n') buffer[--used] = '\0';
    if (!ok || used == 0) {
        free(buffer);
        return nullptr;
    }
    return buffer;
}

// Blocks the calling thread until the dialog closes. The window is only checked for null, and null
// texts count as empty, which drops their options.
char* native_window_choose_folder(Native_Window* w, const char* title, const char* start_folder) {
    if (!w) return nullptr;
    return run_zenity(native_folder_chooser_args(title ? title : "", start_folder ? start_folder : ""));
}

char* native_window_choose_file(Native_Window* w, bool save, const char* file_name,
                                const char* extensions) {
    if (!w) return nullptr;
    return run_zenity(native_file_chooser_args(save, file_name ? file_name : "",
                                               extensions ? extensions : ""));
}

std::string native_reveal_folder(std::string_view path, bool is_folder) {
    if (is_folder) return std::string(path);
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    // Without this case a file directly under the root would give an empty folder name.
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// stat follows symbolic links, so a link to a folder opens as that folder. A path that does not
// exist returns false before anything is started.
bool native_window_reveal_path(Native_Window*, const char* path) {
    if (!path) return false;
    struct stat st;
    if (stat(path, &st) != 0) return false;
    std::string folder = native_reveal_folder(path, S_ISDIR(st.st_mode));
    return base::spawn_detached({"xdg-open", folder});
}

void native_string_free(char* text) { free(text); }
