// update/transfer.cpp: libcurl's set-up, the CA bundle search and the one transfer both
// download jobs run on their worker threads.
#include "update/transfer.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/fs.h"

namespace update {

namespace {

constexpr const char* standard_places[] = {
    "/etc/ssl/certs/ca-certificates.crt",
    "/etc/pki/tls/certs/ca-bundle.crt",
    "/etc/ssl/ca-bundle.pem",
    "/etc/pki/tls/cacert.pem",
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",
    "/etc/ssl/cert.pem",
};

std::vector<std::string>& chosen_places() {
    static std::vector<std::string> places;
    return places;
}

// Takes a function of an opened library into `field`; false when it lacks it.
template <typename Field>
bool symbol_take(void* handle, Field& field, const char* name) {
    field = reinterpret_cast<Field>(dlsym(handle, name));
    return field != nullptr;
}

// libcrypto, opened by the first digest or transfer instead of by the loader. Its first
// initialisation decides whether OpenSSL frees its global state at exit, under a worker that
// may still be inside a TLS read: it is made here, before libcurl can make it, with the state
// kept. Never closed.
struct Crypto_Library {
    bool loaded = false;
    unsigned char* (*sha256)(const unsigned char*, size_t, unsigned char*) = nullptr;
};

const Crypto_Library& crypto_library() {
    static Crypto_Library library;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = dlopen(VARNEL_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        Crypto_Library l;
        int (*init)(uint64_t, const OPENSSL_INIT_SETTINGS*) = nullptr;
        if (!symbol_take(handle, init, "OPENSSL_init_crypto") || !symbol_take(handle, l.sha256, "SHA256")) return;
        if (!init(OPENSSL_INIT_NO_ATEXIT, nullptr)) return;
        l.loaded = true;
        library = l;
    });
    return library;
}

// libcurl, opened by the first transfer instead of by the loader: with the libraries it pulls
// in (TLS, HTTP/2, Kerberos, LDAP and more, about thirty) it doubled the dynamic linking that
// every start pays before main, for a check that runs on a worker thread, if at all.
struct Curl_Library {
    bool loaded = false;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
};

// Opened and set up once, by whichever worker comes first; never closed, since a worker may
// still be inside it when the program ends. Empty (`loaded` false) when it cannot be opened.
const Curl_Library& curl_library() {
    static Curl_Library library;
    static std::once_flag once;
    std::call_once(once, [] {
        // OpenSSL set up to keep its state before libcurl loads it.
        if (!crypto_library().loaded) return;
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        Curl_Library l;
        const auto take = [&](auto& field, const char* name) { return symbol_take(handle, field, name); };
        CURLcode (*global_init)(long) = nullptr;
        if (!take(global_init, "curl_global_init") || !take(l.easy_init, "curl_easy_init") ||
            !take(l.easy_setopt, "curl_easy_setopt") || !take(l.easy_perform, "curl_easy_perform") ||
            !take(l.easy_getinfo, "curl_easy_getinfo") || !take(l.easy_cleanup, "curl_easy_cleanup"))
            return;
        if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
        l.loaded = true;
        library = l;
    });
    return library;
}

// The options in the order the jobs set them; the first one libcurl refuses fails the
// transfer.
bool options_set(const Curl_Library& lib, CURL* curl, const Transfer& t) {
    if (lib.easy_setopt(curl, CURLOPT_URL, t.url) != CURLE_OK) return false;
    if (lib.easy_setopt(curl, CURLOPT_USERAGENT, t.user_agent) != CURLE_OK) return false;
    if (lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") != CURLE_OK) return false;
    if (lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https") != CURLE_OK) return false;
    if (lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) != CURLE_OK) return false;
    if (lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 3L) != CURLE_OK) return false;
    if (lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, t.timeout_ms) != CURLE_OK) return false;
    // Name look-ups would otherwise time out through SIGALRM, which is no thread's to take.
    if (lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) != CURLE_OK) return false;
    if (lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, t.write) != CURLE_OK) return false;
    if (lib.easy_setopt(curl, CURLOPT_WRITEDATA, t.write_user) != CURLE_OK) return false;
    if (t.ca_bundle && *t.ca_bundle && lib.easy_setopt(curl, CURLOPT_CAINFO, t.ca_bundle) != CURLE_OK) return false;
    return true;
}

}  // namespace

bool sha256(std::string_view bytes, unsigned char digest[32]) {
    static_assert(SHA256_DIGEST_LENGTH == 32);
    const Crypto_Library& lib = crypto_library();
    if (!lib.loaded) return false;
    lib.sha256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return true;
}

std::string ca_bundle_find() {
    const std::vector<std::string>& chosen = chosen_places();
    if (!chosen.empty()) {
        for (const std::string& place : chosen)
            if (base::is_regular_file(place)) return place;
        return {};
    }
    for (const char* place : standard_places)
        if (base::is_regular_file(place)) return place;
    return {};
}

void ca_bundle_candidates_set(std::vector<std::string> candidates) { chosen_places() = std::move(candidates); }

bool transfer_run(const Transfer& t) {
    const Curl_Library& lib = curl_library();
    if (!lib.loaded) return false;
    CURL* curl = lib.easy_init();
    if (!curl) return false;
    bool ok = options_set(lib, curl, t) && lib.easy_perform(curl) == CURLE_OK;
    long status = 0;
    if (ok) ok = lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    lib.easy_cleanup(curl);
    return ok;
}

static std::atomic<int64_t> running_workers{0};

bool worker_start(void (*run)(void* data), void* data) {
    running_workers++;
    try {
        std::thread([run, data] {
            run(data);
            running_workers--;
        }).detach();
        return true;
    } catch (const std::system_error&) {
        running_workers--;
        return false;
    }
}

int64_t workers_running() { return running_workers.load(); }

}  // namespace update
