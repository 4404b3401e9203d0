// tests/update/test_server.h: the download jobs' local HTTPS server (tests/update/https_server.py)
// for one test: started on 127.0.0.1 at a free port with a test CA of its own, stopped and
// removed with the object. Clients trust it through update::ca_bundle_candidates_set.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace update_test {

class Test_Server {
public:
    Test_Server();
    ~Test_Server();
    Test_Server(const Test_Server&) = delete;
    Test_Server& operator=(const Test_Server&) = delete;

    bool ok() const { return port_ > 0; }
    std::string host() const;                     // "127.0.0.1:PORT"
    std::string url(std::string_view path) const;  // "https://127.0.0.1:PORT" + path
    std::string ca_path() const;

    // Serves `body` at "/" + `path`.
    void file(std::string_view path, std::string_view body);
    // Holds the answers for "/" + `path` until `release` (or 10 s), so that a test can look at a
    // download while it runs.
    void hold(std::string_view path);
    void release(std::string_view path);
    // The paths asked for so far, in order.
    std::vector<std::string> requests() const;

private:
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Trusts only the server's CA (restored to the standard places on destruction) and points the
// web host at the server, for the life of the object.
class Trust_Server {
public:
    explicit Trust_Server(const Test_Server& server);
    ~Trust_Server();
};

// A job's wake procedure that counts its calls (from any thread).
struct Waker {
    std::atomic<int> wakes{0};
    static void wake(void* user) { static_cast<Waker*>(user)->wakes++; }
};

// Waits up to `timeout_ms` for `done` to hold, checking every few milliseconds.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000);

}  // namespace update_test
