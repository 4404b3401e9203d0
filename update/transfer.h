// update/transfer.h: what both download jobs share: the network library's one-time set-up,
// the certificate bundle search, one HTTPS GET with the jobs' fixed options, and the start of
// a worker thread that nobody joins.
//
// A job's worker calls transfer_run with strings the job owns; it touches nothing else of the
// program, so the main thread can let go of the job (mark it abandoned) at any time and the
// process may end while the worker still waits on the network.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// libcrypto and libcurl are not linked but opened by the first call that needs them, on any
// thread (never at load time: libcrypto's relocations alone were more of the dynamic linking
// than those of every other library together, and libcurl pulls in some thirty more). OpenSSL
// is told first not to clean up at exit, since a worker may still run when the program ends;
// libcurl's global clean-up is never called, for the same reason.

// SHA-256 of the bytes into `digest` (32 bytes); false when libcrypto cannot be opened.
bool sha256(std::string_view bytes, unsigned char digest[32]);

// The first candidate that is a regular file (links followed); empty when there is none. The
// candidates are the standard places of the systems' CA bundles:
//   /etc/ssl/certs/ca-certificates.crt, /etc/pki/tls/certs/ca-bundle.crt,
//   /etc/ssl/ca-bundle.pem, /etc/pki/tls/cacert.pem,
//   /etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem, /etc/ssl/cert.pem
std::string ca_bundle_find();

// Replaces the candidates (tests trust a CA of their own this way; nothing is added to the
// system's trust store); an empty list restores the standard places. Main thread only.
void ca_bundle_candidates_set(std::vector<std::string> candidates);

// libcurl's write callback: takes `size` x `count` bytes, answers the number taken; any other
// answer aborts the transfer.
using Write_Proc = size_t (*)(char* data, size_t size, size_t count, void* user);

struct Transfer {
    const char* url = nullptr;
    const char* user_agent = nullptr;
    const char* ca_bundle = nullptr;  // none or "": libcurl's own default
    long timeout_ms = 0;              // the whole transfer
    Write_Proc write = nullptr;
    void* write_user = nullptr;
};

// One GET over https only (also after redirects, at most 3 of them), without signals. True
// only when the transfer completed with the status 200; no detail of a failure is kept (nor
// why libcurl could not be opened, which fails every transfer).
bool transfer_run(const Transfer& transfer);

// Runs `run(data)` on a new thread that cleans up after itself and is never joined; false when
// no thread could be made (then `run` never runs).
bool worker_start(void (*run)(void* data), void* data);

// How many workers started by worker_start have not returned yet.
int64_t workers_running();

// The hand-over that both job kinds share. A job record has `mutex`, `phase` (an enumeration
// with Running, Done and Abandoned), `wake` and `wake_user`; `free_job` releases it.

// The worker's end: an abandoned job is freed; otherwise `store(job)` puts the result in, the
// job becomes Done and the loop is woken once, still under the mutex (the main thread may free
// the job as soon as it sees Done).
template <typename Job, typename Store>
void job_finish(Job* job, Store store, void (*free_job)(Job*)) {
    std::unique_lock<std::mutex> lock(job->mutex);
    using Phase = decltype(job->phase);
    if (job->phase == Phase::Abandoned) {
        lock.unlock();
        free_job(job);
        return;
    }
    store(*job);
    job->phase = Phase::Done;
    if (job->wake) job->wake(job->wake_user);
}

// The main thread's take: when the held job is Done, `take(job)` copies its result out under
// the mutex, the job is freed and the holder cleared; true then. A running job is left alone.
template <typename Job, typename Take>
bool job_take(Job*& holder, Take take, void (*free_job)(Job*)) {
    Job* job = holder;
    if (!job) return false;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        if (job->phase != decltype(job->phase)::Done) return false;
        take(*job);
    }
    holder = nullptr;
    free_job(job);
    return true;
}

// The main thread lets go: the holder is cleared first; a Done job is freed at once, a running
// one is marked Abandoned for its worker to free.
template <typename Job>
void job_abandon(Job*& holder, void (*free_job)(Job*)) {
    Job* job = holder;
    if (!job) return;
    holder = nullptr;
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        using Phase = decltype(job->phase);
        done = job->phase == Phase::Done;
        if (!done) job->phase = Phase::Abandoned;
    }
    if (done) free_job(job);
}

}  // namespace update
