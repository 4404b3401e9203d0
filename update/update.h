// update/update.h: the start-up check for a newer version. update::start hands one job to a
// worker thread, which fetches the site's "versions.json" and reads the version named for the
// program; update::poll takes the finished job once per frame and keeps the version when it
// is newer than the running one. Every failure is silent and there is no retry in a run.
//
// The job is the only thing the two threads share, under its mutex: the worker stores its
// result, sets Done and wakes the loop; the main thread takes a Done job and frees it, or
// marks a running one Abandoned, which its worker then frees. The worker is never joined.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace update {

enum class Job_Phase : uint8_t { Running, Done, Abandoned };

using Wake_Proc = void (*)(void* user);

constexpr int64_t latest_capacity = 32;
constexpr int64_t body_capacity = 65536;  // the largest "versions.json" read
constexpr long job_timeout_ms = 5000;

struct Job {
    std::mutex mutex;
    Job_Phase phase = Job_Phase::Running;
    char latest[latest_capacity] = {};  // the version named for app_key, not NUL-terminated
    int64_t latest_len = 0;             // 0: none found
    // The job's own copies, valid however long the worker runs.
    std::string url, user_agent;
    std::string ca_bundle;  // empty: none given
    std::string app_key;
    Wake_Proc wake = nullptr;
    void* wake_user = nullptr;
    char body[body_capacity];
    int64_t body_len = 0;
};

struct State {
    std::string current_version;
    std::string download_url;
    Job* job = nullptr;                 // the running check, or none
    char latest[latest_capacity] = {};  // a newer version found, latest_len bytes of it
    int64_t latest_len = 0;             // 0: no newer version is known
};

struct Config {
    std::string_view name;          // "Varnel", the user agent's product
    std::string_view version;       // the running version, "1.0.1"
    std::string_view app_key;       // the key looked up in the version file
    std::string_view versions_url;  // "https://HOST/versions.json"
    std::string_view download_url;  // the download page, for the update button
    Wake_Proc wake = nullptr;       // called once by the worker when the job is done
    void* wake_user = nullptr;
};

// Starts the check unless a job is held or a newer version is known already. Records the
// running version and the download page, then needs a CA bundle and a thread to go on;
// without either nothing more happens.
void start(State* state, const Config& config);

// Takes a finished job: keeps its version when it is newer than the running one, frees the
// job and clears `job`; a running job is left alone. True when a newer version was found,
// so the caller builds the window once more.
bool poll(State* state);

// At shut-down: lets go of the job. A finished one is freed, an unfinished one is marked
// Abandoned for its worker to free; the worker is never waited for.
void abandon(State* state);

// The newer version found, or empty.
std::string_view latest_text(const State& state);

struct Version {
    int64_t major = 0, minor = 0, patch = 0;
};

// Exactly three parts of 1 to 9 decimal digits separated by "."; nothing else, not even white
// space. Leading zeros are fine: a part is a number, so 1.0.10 is newer than 1.0.9.
bool version_parse(std::string_view text, Version* out);
bool version_newer(const Version& a, const Version& than);

// Reads "versions.json": standard JSON whose whole text is one object, in which the member
// `app_key` is a string shorter than 32 bytes that passes version_parse. False otherwise.
bool latest_parse(std::string_view body, std::string_view app_key, std::string* out);

// The worker's body, its write callback and the job's release (exposed for the tests).
void job_run(Job* job);
size_t update_write(char* data, size_t size, size_t count, void* user);
void job_free(Job* job);

}  // namespace update
