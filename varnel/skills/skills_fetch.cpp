// varnel/skills/skills_fetch.cpp: the skills download job's start, worker, hand-over, take and
// abandon.
#include "varnel/skills/skills_fetch.h"

#include "update/transfer.h"
#include "varnel/skills/skills.h"
#include "varnel/skills/update_glue.h"

namespace varnel {

namespace {

// Runs one download at a time on a worker and hands its result to the dialog. skills_fetch_start
// fills a job and gives it to the worker, which collects the body through skills_fetch_write and
// finishes in skills_fetch_run. The dialog then takes the result or abandons the job, and each of
// these paths passes skills_fetch_job_free as the release.
void job_body(void* data) { skills_fetch_run(static_cast<Skills_Fetch_Job*>(data)); }

}  // namespace

bool skills_fetch_start(Skills_State& state, const std::string& url, int64_t max_body) {
    if (state.fetch) return false;
    std::string ca_bundle = update::ca_bundle_find();
    if (ca_bundle.empty()) return false;  // never a request without certificates to check against
    auto* job = new Skills_Fetch_Job;
    job->url = url;
    job->user_agent = "Varnel/" + std::string(varnel_version);
    job->ca_bundle = std::move(ca_bundle);
    job->max_body = max_body;
    job->wake = state.wake;
    job->wake_user = state.wake_user;
    // No worker has the job when the start fails, so it is freed here and state.fetch stays null.
    if (!update::worker_start(job_body, job)) {
        skills_fetch_job_free(job);
        return false;
    }
    state.fetch = job;
    return true;
}

size_t skills_fetch_write(char* data, size_t size, size_t count, void* user) {
    auto* job = static_cast<Skills_Fetch_Job*>(user);
    size_t n = size * count;
    // Tested before appending, so the body never grows past the limit. With a limit of 100 and 90
    // bytes held, 10 more are accepted and 11 are refused.
    if (n > 0 && int64_t(job->body.size() + n) > job->max_body) {
        job->too_large = true;
        return 0;  // aborts the transfer
    }
    job->body.append(data, n);
    return n;
}

void skills_fetch_run(Skills_Fetch_Job* job) {
    bool ok = update::transfer_run({.url = job->url.c_str(),
                                    .user_agent = job->user_agent.c_str(),
                                    .ca_bundle = job->ca_bundle.c_str(),
                                    .timeout_ms = skills_fetch_timeout_ms,
                                    .write = skills_fetch_write,
                                    .write_user = job}) &&
              !job->body.empty();
    update::job_finish(job, [ok](Skills_Fetch_Job& done) { done.ok = ok; }, skills_fetch_job_free);
}

void skills_fetch_job_free(Skills_Fetch_Job* job) { delete job; }

bool skills_fetch_take(Skills_State& state, bool* ok, std::string* body, bool* too_large) {
    return update::job_take(
        state.fetch,
        [&](Skills_Fetch_Job& job) {
            *ok = job.ok;
            *body = std::move(job.body);
            if (too_large) *too_large = job.too_large;
        },
        skills_fetch_job_free);
}

void skills_fetch_abandon(Skills_State& state) { update::job_abandon(state.fetch, skills_fetch_job_free); }

}  // namespace varnel
