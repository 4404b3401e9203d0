// update/update.h: the start-up check for a newer version: the state the application keeps,
// the worker job record shared with the checking thread, and the calls that start, poll and
// abandon it. The fetch itself is not built yet: start() records the running version and the
// download page and finds the certificate bundle, and makes no job.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace update {

enum class Phase : uint8_t { Running, Done, Abandoned };

using Wake_Proc = void (*)(void* user);

// One check, shared by the main thread and its worker under `mutex`. The worker stores its
// result, sets Done and wakes the loop; a job the main thread abandoned is freed by the worker.
struct Job {
    std::mutex mutex;
    Phase phase = Phase::Running;
    std::string url, user_agent, ca_bundle, app_key;
    Wake_Proc wake = nullptr;
    void* wake_user = nullptr;
    std::string latest;  // the newest version named by the version file, once Done
};

constexpr int64_t latest_capacity = 32;

struct State {
    std::string current_version;
    std::string download_url;
    Job* job = nullptr;                  // the running check, or none
    char latest[latest_capacity] = {};   // a newer version found, latest_len bytes of it
    int64_t latest_len = 0;
};

// What the application tells the check about itself.
struct App_Info {
    std::string_view name;     // "Varnel"
    std::string_view version;  // "1.0.1"
    std::string_view key;      // the key looked up in the version file
};

// The build's web host and the two addresses on it.
std::string_view web_host();
std::string version_file_url();
std::string download_page_url();

// The first certificate bundle of the standard places that is a regular file; empty when
// there is none.
std::string ca_bundle_find();

// Starts the check unless one is held or a newer version is known already: records the
// running version and the download page, and needs a certificate bundle to go on.
void start(State* state, const App_Info& app, Wake_Proc wake, void* wake_user);

// Takes a finished job: frees it and clears `job`; a running job is left alone. True when a
// newer version was found (the caller builds again).
bool poll(State* state);

// At shut-down: lets go of the job. A finished one is freed, an unfinished one is marked
// Abandoned for its worker to free; the worker is never waited for.
void abandon(State* state);

// The newer version found, or empty.
std::string_view latest_text(const State& state);

}  // namespace update
