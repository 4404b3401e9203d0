// update/update.cpp: the update check's state, its job hand-over and its start, which makes no job yet.
#include "update/update.h"

#include "base/format.h"
#include "base/fs.h"

#ifndef VARNEL_WEB_HOST
#define VARNEL_WEB_HOST "varnel.example"
#endif

namespace update {

std::string_view web_host() { return VARNEL_WEB_HOST; }
std::string version_file_url() { return base::format("https://%s/versions.json", VARNEL_WEB_HOST); }
std::string download_page_url() { return base::format("https://%s/varnel/", VARNEL_WEB_HOST); }

std::string ca_bundle_find() {
    constexpr const char* places[] = {
        "/etc/ssl/certs/ca-certificates.crt",
        "/etc/pki/tls/certs/ca-bundle.crt",
        "/etc/ssl/ca-bundle.pem",
        "/etc/pki/tls/cacert.pem",
        "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
        "/etc/ssl/cert.pem",
    };
    for (const char* place : places)
        if (base::is_regular_file(place)) return place;
    return {};
}

void start(State* state, const App_Info& app, Wake_Proc wake, void* wake_user) {
    if (state->job || state->latest_len >= 1) return;
    state->current_version = std::string(app.version);
    state->download_url = download_page_url();
    std::string ca_bundle = ca_bundle_find();
    if (ca_bundle.empty()) return;
    // The worker that fetches the version file joins here: a Job with the version-file URL,
    // the user agent "name/version", the bundle, the key and the wake procedure, run on a
    // thread of its own.
    (void)wake;
    (void)wake_user;
}

static void job_free(Job* job) { delete job; }

bool poll(State* state) {
    Job* job = state->job;
    if (!job) return false;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        if (job->phase != Phase::Done) return false;
    }
    state->job = nullptr;
    job_free(job);
    return false;
}

void abandon(State* state) {
    Job* job = state->job;
    if (!job) return;
    state->job = nullptr;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        done = job->phase == Phase::Done;
        if (!done) job->phase = Phase::Abandoned;
    }
    if (done) job_free(job);
}

std::string_view latest_text(const State& state) {
    int64_t n = state.latest_len;
    if (n < 0) n = 0;
    if (n > latest_capacity) n = latest_capacity;
    return std::string_view(state.latest, size_t(n));
}

}  // namespace update
