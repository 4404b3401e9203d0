// varnel/skills/skills_fetch.h: the skills dialog's download job: one HTTPS GET of the index or
// the pack on a worker thread of its own, its body collected up to a limit. The job is the only
// thing shared with the worker, under its mutex: the worker stores its result, sets Done and
// wakes the loop once; the dialog takes a Done job (skills_fetch_take) once per frame, or lets
// go of it (skills_fetch_abandon), and then a running job is freed by its worker.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

namespace varnel {

struct Skills_State;

enum class Skills_Fetch_Phase : uint8_t { Running, Done, Abandoned };

constexpr long skills_fetch_timeout_ms = 10000;

struct Skills_Fetch_Job {
    std::mutex mutex;
    Skills_Fetch_Phase phase = Skills_Fetch_Phase::Running;
    bool ok = false;       // the transfer succeeded with status 200 and a body of 1 byte or more
    std::string body;      // appended by the write callback
    int64_t max_body = 0;  // the largest body accepted; one byte more fails the job
    bool too_large = false;  // the body passed max_body: that is why the job failed
    // The job's own copies, valid however long the worker runs.
    std::string url, user_agent;
    std::string ca_bundle;  // empty: none given
    void (*wake)(void* user) = nullptr;
    void* wake_user = nullptr;
};

// Starts a job for `url` on a worker; false (and no request) when a job is held already, no CA
// bundle is found or no thread could be made. On success `state.fetch` is the job.
bool skills_fetch_start(Skills_State& state, const std::string& url, int64_t max_body);

// The finished job's result, once: true when `state.fetch` was Done, with its `ok` and body
// (and, when given, whether it failed for a body over its limit); the job is then freed and
// `state.fetch` cleared. False while it runs or when there is none.
bool skills_fetch_take(Skills_State& state, bool* ok, std::string* body, bool* too_large = nullptr);

// Lets go of `state.fetch`, if any: a Done job is freed at once, a running one is marked
// Abandoned for its worker to free. Its result never arrives.
void skills_fetch_abandon(Skills_State& state);

// The worker's body, its write callback and the job's release (exposed for the tests).
void skills_fetch_run(Skills_Fetch_Job* job);
size_t skills_fetch_write(char* data, size_t size, size_t count, void* user);
void skills_fetch_job_free(Skills_Fetch_Job* job);

}  // namespace varnel
