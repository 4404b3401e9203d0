// native/open_url.cpp: "xdg-open" for web addresses and folders, started from a detached thread.
#include "native/open_url.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/process.h"

namespace native {

namespace {

// What to do with an opener still running once its outputs closed.
enum class Lingering : uint8_t { Kill, Wait };

// Runs "xdg-open TARGET" with its outputs drained; whether it ended by itself with status 0
// (a killed opener counts as opened: it started, and was not waited for).
bool opener_run(const std::string& target, Lingering lingering) {
    int out[2], err[2];
    if (base::make_pipe(out) != 0) return false;
    if (base::make_pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    base::Spawn_Streams streams;
    streams.stdin_null = true;
    streams.stdout_fd = out[1];
    streams.stderr_fd = err[1];
    pid_t pid = 0;
    base::Error e = base::spawn_program({"xdg-open", target}, streams, &pid);
    close(out[1]);
    close(err[1]);
    if (e != 0) {
        close(out[0]);
        close(err[0]);
        return false;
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
    if (lingering == Lingering::Kill && waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        base::wait_program(pid, &status);
        return true;
    }
    if (lingering == Lingering::Wait) base::wait_program(pid, &status);
    return !WIFEXITED(status) || WEXITSTATUS(status) == 0;
}

}  // namespace

void open_url_worker(std::string url) { (void)opener_run(url, Lingering::Kill); }

void open_url(std::string_view url) {
    try {
        std::thread(open_url_worker, std::string(url)).detach();
    } catch (...) {
        // No thread (or no memory for the copy): the address is not opened.
    }
}

void open_failures_wake(Open_Failures& failures, void (*wake)(void* user), void* user) {
    std::lock_guard<std::mutex> lock(failures.mutex);
    failures.wake = wake;
    failures.wake_user = user;
}

std::vector<std::string> open_failures_take(Open_Failures& failures) {
    std::vector<std::string> taken;
    std::lock_guard<std::mutex> lock(failures.mutex);
    taken.swap(failures.shown);
    return taken;
}

void open_folder_worker(std::string folder, std::string shown, std::shared_ptr<Open_Failures> failures) {
    if (opener_run(folder, Lingering::Wait) || !failures) return;
    std::lock_guard<std::mutex> lock(failures->mutex);
    failures->shown.push_back(std::move(shown));
    if (failures->wake) failures->wake(failures->wake_user);
}

bool open_folder(std::string_view folder, std::string_view shown, std::shared_ptr<Open_Failures> failures) {
    try {
        std::thread(open_folder_worker, std::string(folder), std::string(shown), std::move(failures)).detach();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace native
