// update/update.cpp: the update check: its start, the worker's fetch and reading of the version
// file, the hand-over under the job's mutex, and the poll that keeps a newer version.
#include "update/update.h"

#include <algorithm>
#include <cstring>

#include "base/json.h"
#include "update/transfer.h"

namespace update {

namespace {

// Gives job_run the void* signature that worker_start takes; start passes the Job itself as the
// data.
void job_body(void* data) { job_run(static_cast<Job*>(data)); }

}  // namespace

void start(State* state, const Config& config) {
    // With a job held, or a newer version already known, nothing is overwritten, so poll still
    // compares against the version that check began with.
    if (state->job || state->latest_len >= 1) return;
    state->current_version = std::string(config.version);
    state->download_url = std::string(config.download_url);
    std::string ca_bundle = ca_bundle_find();
    if (ca_bundle.empty()) return;  // never a request without certificates to check against
    // Each field is filled before the thread starts, because job_run reads the strings without
    // taking the mutex.
    auto* job = new Job;
    job->url = std::string(config.versions_url);
    job->user_agent = std::string(config.name) + "/" + std::string(config.version);
    job->ca_bundle = std::move(ca_bundle);
    job->app_key = std::string(config.app_key);
    job->wake = config.wake;
    job->wake_user = config.wake_user;
    // On false the worker body never runs, so the job still belongs to this thread and must be
    // freed here.
    if (!worker_start(job_body, job)) {
        job_free(job);
        return;
    }
    // The worker may already be done here. The pointer still holds, since job_finish frees only an
    // Abandoned job.
    state->job = job;
}

size_t update_write(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Job*>(user);
    size_t n = size * count;
    // A chunk that does not fit is refused whole: with 65000 bytes held, 536 more are taken but
    // 537 answer 0, which aborts the transfer.
    if (n > size_t(body_capacity - job->body_len)) return 0;
    std::memcpy(job->body + job->body_len, data, n);
    job->body_len += int64_t(n);
    return n;
}

// Fetching and parsing run without the mutex, so the main thread can abandon the job meanwhile
// without waiting. After job_finish the job may be freed by either side and must not be touched.
void job_run(Job* job) {
    bool fetched = transfer_run({.url = job->url.c_str(),
                                 .user_agent = job->user_agent.c_str(),
                                 .ca_bundle = job->ca_bundle.c_str(),
                                 .timeout_ms = job_timeout_ms,
                                 .write = update_write,
                                 .write_user = job});
    std::string latest;
    bool found = fetched && latest_parse(std::string_view(job->body, size_t(job->body_len)), job->app_key, &latest);
    job_finish(
        job,
        [&](Job& done) {
            // A failed check still ends as Done, with latest_len 0; poll then reads an empty text,
            // which version_parse refuses, and the job is freed.
            if (!found) return;
            done.latest_len = int64_t(std::min(latest.size(), size_t(latest_capacity)));
            std::memcpy(done.latest, latest.data(), size_t(done.latest_len));
        },
        job_free);
}

void job_free(Job* job) { delete job; }

bool poll(State* state) {
    bool newer = false;
    job_take(
        state->job,
        [&](Job& job) {
            // The view points into the job, so its bytes must be copied inside this callback,
            // before job_take frees the job.
            std::string_view found(job.latest, size_t(std::clamp<int64_t>(job.latest_len, 0, latest_capacity)));
            Version latest, current;
            if (version_parse(found, &latest) && version_parse(state->current_version, &current) &&
                version_newer(latest, current)) {
                std::memcpy(state->latest, found.data(), found.size());
                state->latest_len = int64_t(found.size());
                newer = true;
            }
        },
        job_free);
    return newer;
}

void abandon(State* state) { job_abandon(state->job, job_free); }

std::string_view latest_text(const State& state) {
    return std::string_view(state.latest, size_t(std::clamp<int64_t>(state.latest_len, 0, latest_capacity)));
}

bool version_parse(std::string_view text, Version* out) {
    int64_t parts[3] = {0, 0, 0};
    int part = 0, digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Nine digits keep a part at 999999999 at most, far from overflow. Leading zeros count
            // towards the nine.
            if (++digits > 9) return false;
            parts[part] = parts[part] * 10 + (c - '0');
        } else if (c == '.' && digits > 0 && part < 2) {
            part++;
            digits = 0;
        } else {
            return false;
        }
    }
    // "1.2" ends with part at 1 and "1.2." with no digits in the last part; both are refused, and
    // the result is left unwritten.
    if (part != 2 || digits == 0) return false;
    *out = {parts[0], parts[1], parts[2]};
    return true;
}

// The first part that differs decides; equal versions are not newer.
bool version_newer(const Version& a, const Version& than) {
    if (a.major != than.major) return a.major > than.major;
    if (a.minor != than.minor) return a.minor > than.minor;
    return a.patch > than.patch;
}

bool latest_parse(std::string_view body, std::string_view app_key, std::string* out) {
    base::Json_Value value;
    if (!base::json_parse(body, &value, {.standard = true}).ok()) return false;
    if (value.kind != base::Json_Kind::Object) return false;
    const base::Json_Value* member = base::json_find(value, app_key);
    if (!member || member->kind != base::Json_Kind::String) return false;
    // The longest text version_parse accepts is 29 bytes, three times nine digits and two dots, so
    // this limit turns away no valid version.
    if (member->text.size() >= size_t(latest_capacity)) return false;
    Version version;
    if (!version_parse(member->text, &version)) return false;
    *out = member->text;
    return true;
}

}  // namespace update
