// tests/varnel/shell/shell_process.h: running the program itself from a folder of a test's own:
// the built binary linked into place (inside a checkout of the test's making, or outside any
// checkout), started with its own working folder and environment, and waited for.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace shell_test {

// The monotonic clock in milliseconds, for the tests' deadlines.
int64_t now_ms();

// Puts the built program (or the build at `built`) at `path`, a hard link or a copy across file
// systems, never a symbolic link: the program finds itself through /proc/self/exe, and in its
// checkout it would start on the checkout's projects and settings. True when done.
bool place_program(const std::string& path, const std::string& built = VARNEL_BUILD_DIR "/varnel");

struct Started {
    pid_t pid = -1;
    int err_fd = -1;  // the child's standard error
};

// Starts `program` with the arguments, in `cwd`, with the variables set (an empty value
// unsets one) on top of ours; its standard output goes to `out_path` (none: nowhere).
Started start_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::vector<std::pair<std::string, std::string>>& env, const std::string& out_path = {});

// Waits up to `timeout_ms` for the program to end (killing it after that); its exit status, or
// -1 when it did not end by itself. What it printed on standard error goes into `err`.
int wait_program(Started started, int timeout_ms, std::string* err = nullptr);

// Both in one.
int run_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                const std::vector<std::pair<std::string, std::string>>& env, std::string* err = nullptr,
                int timeout_ms = 60000);
// Both in one, with what the program printed on standard output in `out` (kept in the file
// ".program-stdout" in `cwd` meanwhile).
int run_program_out(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                    const std::vector<std::pair<std::string, std::string>>& env, std::string* out, std::string* err,
                    int timeout_ms = 120000);

}  // namespace shell_test
