// tests/varnel/shell/shell_process.cpp: running the program in a test.
#include "tests/varnel/shell/shell_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/clock.h"
#include "base/fs.h"
#include "base/path.h"

namespace shell_test {

// Runs a built program as a child process and collects its standard error and exit status.
// start_program forks and returns the process id with the read end of a pipe; wait_program drains
// and closes that pipe and reaps the child, so a Started serves for one wait. The run functions
// chain the two, and deadlines use this monotonic clock, which changes to the system time do not
// disturb.
int64_t now_ms() { return base::monotonic_ns() / 1'000'000; }

bool place_program(const std::string& path, const std::string& built) {
    if (base::make_folders(base::path_dir(path)) != 0) return false;
    ::unlink(path.c_str());
    if (::link(built.c_str(), path.c_str()) == 0) return true;
    std::string bytes;
    if (base::read_entire_file(built, &bytes) != 0) return false;
    // The umask can cut the mode given when a file is created, so chmod sets it outright.
    return base::write_entire_file(path, bytes, 0755) == 0 && ::chmod(path.c_str(), 0755) == 0;
}

Started start_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::vector<std::pair<std::string, std::string>>& env, const std::string& out_path) {
    Started s;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return s;
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argv_text, so they are taken only once it is complete; adding a
    // string later could move them.
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 2);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        // Opened before the chdir below, so a relative out_path is resolved against the test's
        // working folder, not cwd.
        int out = out_path.empty() ? null : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out < 0 ? null : out, 1);
        for (const auto& [name, value] : env) {
            if (value.empty()) ::unsetenv(name.c_str());
            else ::setenv(name.c_str(), value.c_str(), 1);
        }
        // _exit leaves the buffers and exit handlers copied from the test process alone. A caller
        // sees 126 for a bad folder and 127 for a program that could not be executed.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    s.pid = pid;
    s.err_fd = fds[0];
    return s;
}

int wait_program(Started s, int timeout_ms, std::string* err) {
    std::string text;
    int64_t deadline = now_ms() + timeout_ms;
    int status = 0;
    bool ended = false;
    while (!ended) {
        pollfd p = {s.err_fd, POLLIN, 0};
        // Reading goes on while the child runs, because a full pipe would block it. The 20 ms
        // limit lets the loop return to the exit and deadline checks.
        if (s.err_fd >= 0 && ::poll(&p, 1, 20) > 0) {
            char buffer[4096];
            ssize_t n = ::read(s.err_fd, buffer, sizeof buffer);
            if (n > 0) text.append(buffer, size_t(n));
            else {
                ::close(s.err_fd);
                s.err_fd = -1;
            }
        } else if (s.err_fd < 0) {
            ::usleep(20000);
        }
        pid_t r = ::waitpid(s.pid, &status, WNOHANG);
        if (r == s.pid) ended = true;
        else if (now_ms() > deadline) break;
    }
    if (!ended) {
        ::kill(s.pid, SIGKILL);
        ::waitpid(s.pid, &status, 0);
    }
    // The child may have ended with output still in the pipe, so the rest is read here.
    if (s.err_fd >= 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(s.err_fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
        ::close(s.err_fd);
    }
    if (err) *err = text;
    // A child ended by a signal, such as a crash, also gives -1.
    if (!ended || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

int run_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                const std::vector<std::pair<std::string, std::string>>& env, std::string* err, int timeout_ms) {
    return wait_program(start_program(program, args, cwd, env), timeout_ms, err);
}

int run_program_out(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                    const std::vector<std::pair<std::string, std::string>>& env, std::string* out, std::string* err,
                    int timeout_ms) {
    const std::string out_path = cwd + "/.program-stdout";
    int status = wait_program(start_program(program, args, cwd, env, out_path), timeout_ms, err);
    // Cleared first, so text from an earlier run does not remain if the file cannot be read.
    out->clear();
    base::read_entire_file(out_path, out);
    ::unlink(out_path.c_str());
    return status;
}

}  // namespace shell_test
