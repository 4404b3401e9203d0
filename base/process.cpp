// base/process.cpp: posix_spawnp for children we talk to, a double fork for orphans.
#include "base/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts child programs in two ways. spawn_program leaves the work to posix_spawnp and returns a
// pid for the caller to reap with wait_program; spawn_detached forks twice and reaps the middle
// process itself. Both take their argument array from argv_pointers, and spawn_detached looks the
// program up with find_program before it forks.
extern char** environ;

namespace base {

namespace {

// The pointers borrow the strings' own buffers, so `argv` must stay alive and unchanged while they
// are used. The null at the end is how exec finds the end of the array.
std::vector<char*> argv_pointers(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

Error spawn_program(const std::vector<std::string>& argv, const Spawn_Streams& streams, pid_t* pid) {
    if (argv.empty()) return EINVAL;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (int e = posix_spawn_file_actions_init(&actions)) return e;
    if (int e = posix_spawnattr_init(&attr)) {
        posix_spawn_file_actions_destroy(&actions);
        return e;
    }
    // Holds the first error: once set, the later steps are skipped, yet control still reaches the
    // two destroy calls below.
    int e = 0;
    // A descriptor wins over `stdin_null` when both are given.
    if (streams.stdin_fd >= 0)
        e = e ? e : posix_spawn_file_actions_adddup2(&actions, streams.stdin_fd, 0);
    else if (streams.stdin_null)
        e = e ? e : posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (streams.stdout_fd >= 0)
        e = e ? e : posix_spawn_file_actions_adddup2(&actions, streams.stdout_fd, 1);
    if (streams.stderr_fd >= 0)
        e = e ? e : posix_spawn_file_actions_adddup2(&actions, streams.stderr_fd, 2);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // The signal mask and ignored signals survive exec, so without these attributes the child
    // would start with whatever the calling thread had blocked or ignored.
    e = e ? e : posix_spawnattr_setsigmask(&attr, &none);
    e = e ? e : posix_spawnattr_setsigdefault(&attr, &defaults);
    e = e ? e : posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!e) {
        std::vector<char*> args = argv_pointers(argv);
        e = posix_spawnp(pid, args[0], &actions, &attr, args.data(), environ);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return e;
}

Error wait_program(pid_t pid, int* status) {
    for (;;) {
        if (waitpid(pid, status, 0) == pid) return 0;
        if (errno != EINTR) return errno;
    }
}

bool spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // Everything the child needs is made before fork: after it, a threaded program may only
    // make async-signal-safe calls, which rules out the PATH search and any allocation.
    std::string program = find_program(argv[0]);
    std::vector<char*> args = argv_pointers(argv);
    const char* path = program.empty() ? nullptr : program.c_str();
    sigset_t none;
    sigemptyset(&none);
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;

    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        pid_t grandchild = fork();
        // Also taken when the second fork fails (-1). _exit skips the exit handlers and stdio
        // buffers copied from the parent, which would otherwise run or be flushed twice.
        if (grandchild != 0) _exit(0);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        sigaction(SIGPIPE, &default_action, nullptr);
        // With no program found the grandchild just exits, and the caller still gets true.
        if (path) execve(path, args.data(), environ);
        _exit(0);
    }
    int status = 0;
    wait_program(child, &status);
    return true;
}

std::string find_program(std::string_view name) {
    if (name.empty()) return {};
    auto executable = [](const std::string& path) {
        struct stat st;
        // The regular-file test matters because folders usually pass X_OK too.
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string_view::npos) {
        std::string path(name);
        return executable(path) ? path : std::string();
    }
    const char* env = getenv("PATH");
    std::string_view dirs = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t at = 0;
    for (;;) {
        size_t end = dirs.find(':', at);
        std::string_view dir = dirs.substr(at, end == std::string_view::npos ? end : end - at);
        // An empty entry means the current folder: "/a::/b" tries "/a/name", "name", then
        // "/b/name".
        std::string path = dir.empty() ? std::string(name) : std::string(dir) + "/" + std::string(name);
        if (executable(path)) return path;
        if (end == std::string_view::npos) return {};
        at = end + 1;
    }
}

Error make_pipe(int fds[2]) {
    // pipe2 sets the flag as it makes the pipe; a later fcntl would leave a gap in which another
    // thread's fork could inherit the ends.
    return pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno;
}

}  // namespace base
