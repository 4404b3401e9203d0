// tests/update/test_server.cpp: starting, asking and stopping the local HTTPS server.
#include "tests/update/test_server.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/clock.h"
#include "base/fs.h"
#include "base/path.h"
#include "base/process.h"
#include "update/transfer.h"

namespace update_test {

namespace {

// Taken from the monotonic clock, so a change of the system time cannot shorten or stretch a
// deadline.
int64_t now_ms() { return base::monotonic_ns() / 1'000'000; }

// The first line the server prints: its port. 0 when it says nothing within the time.
int read_port(int fd, int timeout_ms) {
    std::string line;
    int64_t deadline = now_ms() + timeout_ms;
    while (line.find('\n') == std::string::npos) {
        int64_t left = deadline - now_ms();
        if (left <= 0) return 0;
        pollfd p{fd, POLLIN, 0};
        // A timeout and an interrupted poll both go back to the top, where the time left is worked
        // out again, so retries never extend the deadline.
        if (::poll(&p, 1, int(left)) <= 0) continue;
        char buffer[64];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // The end of the pipe means that the server has gone without printing a whole line. This
        // gives up at once instead of using the rest of the time.
        if (n <= 0) return 0;
        line.append(buffer, size_t(n));
    }
    // Text that is not a number gives 0 as well, the same answer as a timeout.
    return std::atoi(line.c_str());
}

}  // namespace

// Every early return leaves the port at 0, so ok() is false, and the destructor clears away
// whatever had been made by then.
Test_Server::Test_Server() {
    char pattern[] = "/tmp/varnel-https-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    dir_ = pattern;
    int out[2];
    if (base::make_pipe(out) != 0) return;
    base::Spawn_Streams streams;
    streams.stdin_null = true;
    streams.stdout_fd = out[1];
    // The system's python3 (scripts/setup.sh installs it) starts at once; a version manager's
    // shim on PATH can take seconds.
    std::string python = base::is_regular_file("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    std::vector<std::string> argv = {python, VARNEL_SOURCE_DIR "/tests/update/https_server.py", dir_};
    // The write end is closed here straight after the start. If this process kept it open,
    // read_port could not notice the server's exit and would wait out its full 20 seconds.
    base::Error e = base::spawn_program(argv, streams, &pid_);
    ::close(out[1]);
    if (e != 0) {
        pid_ = -1;
        ::close(out[0]);
        return;
    }
    port_ = read_port(out[0], 20000);
    ::close(out[0]);
}

Test_Server::~Test_Server() {
    // The check matters: kill with a pid of -1 would signal every process it may reach. Waiting
    // afterwards makes sure that the server has ended before its folder is removed.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        base::wait_program(pid_, &status);
    }
    if (!dir_.empty()) base::remove_tree(dir_);
}

std::string Test_Server::host() const { return "127.0.0.1:" + std::to_string(port_); }
std::string Test_Server::url(std::string_view path) const { return "https://" + host() + std::string(path); }
std::string Test_Server::ca_path() const { return dir_ + "/ca.pem"; }

void Test_Server::file(std::string_view path, std::string_view body) {
    std::string full = base::path_join(dir_ + "/files", path);
    base::make_folders(base::path_dir(full));
    base::write_entire_file(full, body);
}

void Test_Server::hold(std::string_view path) {
    std::string full = base::path_join(dir_ + "/held", path);
    base::make_folders(base::path_dir(full));
    // The file's existence is the signal and its content does not matter; release only deletes it.
    base::write_entire_file(full, "");
}

void Test_Server::release(std::string_view path) { ::unlink(base::path_join(dir_ + "/held", path).c_str()); }

std::vector<std::string> Test_Server::requests() const {
    std::string text;
    base::read_entire_file(dir_ + "/requests.log", &text);
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line still being written
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

Trust_Server::Trust_Server(const Test_Server& server) {
    // Both settings belong to the whole process, so two of these objects must not overlap: the
    // first to go would reset them for the other.
    update::ca_bundle_candidates_set({server.ca_path()});
    ::setenv("VARNEL_WEB_HOST", server.host().c_str(), 1);
}

Trust_Server::~Trust_Server() {
    update::ca_bundle_candidates_set({});
    ::unsetenv("VARNEL_WEB_HOST");
}

bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    int64_t deadline = now_ms() + timeout_ms;
    // The condition is tested before the time, so it is checked at least once even with a timeout
    // of 0.
    while (!done()) {
        if (now_ms() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace update_test
