// native/open_url.cpp: "xdg-open" for web addresses, started from a detached thread.
#include "native/open_url.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/process.h"

namespace native {

void open_url_worker(std::string url) {
    int out[2], err[2];
    if (base::make_pipe(out) != 0) return;
    if (base::make_pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    base::Spawn_Streams streams;
    streams.stdin_null = true;
    streams.stdout_fd = out[1];
    streams.stderr_fd = err[1];
    pid_t pid = 0;
    base::Error e = base::spawn_program({"xdg-open", url}, streams, &pid);
    close(out[1]);
    close(err[1]);
    if (e != 0) {
        close(out[0]);
        close(err[0]);
        return;
    }

    // The opener's chatter is drained so that it never blocks on a full pipe.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open_count = 2;
    char buffer[4096];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fd.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fd.fd);
                fd.fd = -1;
                open_count--;
            }
        }
    }
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }

    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        base::wait_program(pid, &status);
    }
}

void open_url(std::string_view url) {
    try {
        std::thread(open_url_worker, std::string(url)).detach();
    } catch (...) {
        // No thread (or no memory for the copy): the address is not opened.
    }
}

}  // namespace native
