// base/process.h: starting programs from argument vectors (never through a shell) and
// reaping them. Children of a threaded program run only async-signal-safe calls before exec.
#pragma once
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "base/error.h"

namespace base {

// Standard streams of a child: -1 inherits ours, otherwise the descriptor is duplicated onto
// the stream. `stdin_null` connects standard input to "/dev/null" instead.
struct Spawn_Streams {
    bool stdin_null = false;
    int stdin_fd = -1;
    int stdout_fd = -1;
    int stderr_fd = -1;
};

// Starts argv[0] looked up through PATH (as execvp does) with our environment and working
// folder, the signal mask cleared and SIGPIPE at its default.
Error spawn_program(const std::vector<std::string>& argv, const Spawn_Streams& streams, pid_t* pid);

// Waits for the child, retrying when a signal interrupts the wait; `status` as waitpid gives it.
Error wait_program(pid_t pid, int* status);

// Starts argv[0] (through PATH) as an orphan: a child forks the program and exits at once, and
// is reaped here, so the program is never left as our unreaped child. False only when the
// first fork fails; whether the program itself could start is not known.
bool spawn_detached(const std::vector<std::string>& argv);

// The first PATH folder's executable of that name; a name with a "/" is taken as it is.
// "" when there is none.
std::string find_program(std::string_view name);

// A pipe whose two ends are close-on-exec, so that no other child inherits them.
Error make_pipe(int fds[2]);

}  // namespace base
