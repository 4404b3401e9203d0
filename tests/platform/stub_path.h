// tests/platform/stub_path.h: a private folder of stub programs put first on PATH, and a
// count of our unreaped children, for the tests that start desktop programs.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/fs.h"

class Stub_Path {
public:
    explicit Stub_Path(const std::string& name, bool keep_system_path = true) {
        dir_ = std::string(VARNEL_TEST_OUTPUT) + "/stubs-" + name + "-" + std::to_string(getpid());
        base::remove_tree(dir_);
        base::make_folders(dir_);
        const char* old = getenv("PATH");
        old_path_ = old ? old : "";
        std::string path = keep_system_path ? dir_ + ":" + old_path_ : dir_;
        setenv("PATH", path.c_str(), 1);
    }
    ~Stub_Path() {
        setenv("PATH", old_path_.c_str(), 1);
        base::remove_tree(dir_);
    }
    // Writes an executable shell script; "$STUBS" inside it is this folder.
    void write(const std::string& program, const std::string& body) {
        std::string file = dir_ + "/" + program;
        std::ofstream(file) << "#!/bin/sh\nSTUBS='" << dir_ << "'\n" << body << "\n";
        chmod(file.c_str(), 0755);
    }
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // The file's text once it exists (up to `timeout_ms`), or "" when it never appeared.
    std::string wait_for_file(const std::string& name, int timeout_ms = 5000) const {
        std::string file = path(name), text;
        for (int waited = 0; waited < timeout_ms; waited += 20) {
            // The stub writes "name.tmp" and renames it, so a file that exists is complete.
            if (base::read_entire_file(file, &text) == 0) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "";
    }

private:
    std::string dir_;
    std::string old_path_;
};

// Children of this process that have exited and were never reaped.
inline int zombie_children() {
    int count = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return -1;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::ifstream stat_file(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat_file, line)) continue;
        size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        if (state == 'Z' && parent == getpid()) count++;
    }
    closedir(proc);
    return count;
}
