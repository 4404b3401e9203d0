// tests/update/update_test.cpp: version texts and "versions.json", the web host and its
// addresses, the transfer's rules (https only, redirects, status, certificates) and the update
// job from start to poll against the local HTTPS server.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <string>

#include "tests/update/test_server.h"
#include "update/site.h"
#include "update/transfer.h"
#include "update/update.h"

namespace {

using update_test::Test_Server;
using update_test::Trust_Server;
using update_test::wait_until;
using update_test::Waker;

TEST(Version, ParseAcceptsOnlyThreeDecimalParts) {
    struct Case {
        const char* text;
        bool ok;
        update::Version version;
    };
    // The accepted cases mark the limits: leading zeros do not count, so "01.002.0003" is 1.2.3,
    // and a part may have nine digits but not ten. The refused ones cover missing, empty and extra
    // parts, signs, and text before or after the number.
    const Case cases[] = {
        {"1.0.1", true, {1, 0, 1}},
        {"0.0.0", true, {0, 0, 0}},
        {"01.002.0003", true, {1, 2, 3}},
        {"123456789.0.999999999", true, {123456789, 0, 999999999}},
        {"1234567890.0.0", false, {}},  // a part of ten digits
        {"", false, {}},
        {"v1.2.3", false, {}},
        {"1.2", false, {}},
        {"1.2.3.4", false, {}},
        {"1..3", false, {}},
        {".1.2", false, {}},
        {"1.2.", false, {}},
        {"1.2.3-beta", false, {}},
        {" 1.2.3", false, {}},
        {"1.2.3\n", false, {}},
        {"1.2.+3", false, {}},
    };
    for (const auto& c : cases) {
        // Starts at 7.7.7, which no case expects, so a successful parse that failed to write one
        // of the parts would show.
        update::Version v{7, 7, 7};
        EXPECT_EQ(update::version_parse(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v.major, c.version.major) << c.text;
            EXPECT_EQ(v.minor, c.version.minor) << c.text;
            EXPECT_EQ(v.patch, c.version.patch) << c.text;
        }
    }
}

TEST(Version, NewerComparesPartsAsNumbers) {
    struct Case {
        update::Version a, b;
        bool newer;
    };
    // The first pair is the one that a comparison of texts gets wrong, since "10" sorts before
    // "9". In the third pair the higher minor part decides although the patch is far lower, and
    // equal versions are not newer.
    const Case cases[] = {
        {{1, 0, 10}, {1, 0, 9}, true},
        {{2, 0, 0}, {1, 9, 9}, true},
        {{1, 1, 0}, {1, 0, 99}, true},
        {{1, 0, 1}, {1, 0, 1}, false},
        {{1, 0, 0}, {1, 0, 1}, false},
        {{0, 9, 9}, {1, 0, 0}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(update::version_newer(c.a, c.b), c.newer);
}

TEST(Latest, ParseReadsOnlyTheKeyOfStandardJson) {
    struct Case {
        const char* name;
        std::string body;
        const char* latest;  // nullptr: no result
    };
    const Case cases[] = {
        {"the key's version", R"({"other": 5, "varnel": "2.0.0", "x": [1]})", "2.0.0"},
        {"white space around", " \n{\"varnel\": \"1.0.10\"}\r\n\t", "1.0.10"},
        {"other members of any type", R"({"a": {"b": null}, "varnel": "3.1.4"})", "3.1.4"},
        {"a member that is a number", R"({"varnel": 1.2})", nullptr},
        {"no member", R"({"other": "2.0.0"})", nullptr},
        {"not an object", R"(["2.0.0"])", nullptr},
        {"a comment", "{\"varnel\": \"2.0.0\" // new\n}", nullptr},
        {"a trailing comma", R"({"varnel": "2.0.0",})", nullptr},
        {"more text after the object", R"({"varnel": "2.0.0"} {})", nullptr},
        {"a bare key", R"({varnel: "2.0.0"})", nullptr},
        {"a version in the wrong form", R"({"varnel": "2.0"})", nullptr},
        {"a version of 32 bytes", R"({"varnel": "1.1.1111111111111111111111111111"})", nullptr},
        {"empty", "", nullptr},
    };
    for (const auto& c : cases) {
        std::string out = "unchanged";
        bool ok = update::latest_parse(c.body, "varnel", &out);
        // Success and a listed version go together: a case with nullptr has to be refused as a
        // whole, even where the right key and a good version come before the mistake, as with the
        // trailing comma.
        EXPECT_EQ(ok, c.latest != nullptr) << c.name;
        if (c.latest) {
            EXPECT_EQ(out, c.latest) << c.name;
        }
    }
}

// Sets the override for one scope, or removes it when given null. The destructor removes the
// variable and does not bring back an earlier value, so these objects should not be nested.
class Environment_Host {
public:
    explicit Environment_Host(const char* value) {
        if (value) {
            ::setenv("VARNEL_WEB_HOST", value, 1);
        } else {
            ::unsetenv("VARNEL_WEB_HOST");
        }
    }
    ~Environment_Host() { ::unsetenv("VARNEL_WEB_HOST"); }
};

TEST(Site, TheHostOverrideIsAHostAndAtMostAPort) {
    std::string built;
    {
        Environment_Host none(nullptr);
        // The host used when nothing overrides it. It is read with the variable removed, so that a
        // value in the developer's own environment cannot become the expected answer.
        built = update::web_host();
    }
    struct Case {
        const char* value;
        bool taken;
    };
    const Case cases[] = {
        {"127.0.0.1:8443", true}, {"localhost", true}, {"a-b.example.org", true},
        {"", false}, {"evil.example/path", false}, {"user@evil.example", false},
        {"host:", false}, {"host:123456", false}, {"host:12a", false}, {":443", false},
        {"host#x", false}, {"http://host", false},
    };
    for (const auto& c : cases) {
        Environment_Host host(c.value);
        // A refused value is dropped whole and the built-in host is used; no usable part of it,
        // such as the name before a bad port, is kept.
        EXPECT_EQ(update::web_host(), c.taken ? std::string(c.value) : built) << c.value;
    }
    Environment_Host host("127.0.0.1:8443");
    EXPECT_EQ(update::site_url("/versions.json"), "https://127.0.0.1:8443/versions.json");
}

TEST(Site, OnlyHttpsAddressesOnTheHostAreTheSite) {
    Environment_Host host("site.example");
    const std::pair<const char*, bool> cases[] = {
        {"https://site.example/varnel/", true},
        {"https://site.example", true},
        {"https://site.example#skills", true},
        {"https://site.example/varnel#skills", true},
        {"http://site.example/varnel/", false},
        {"https://site.example.evil/", false},
        {"https://site.example:444/", false},
        {"https://site.example@evil/", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& [url, ok] : cases) EXPECT_EQ(update::is_site_url(url), ok) << url;
}

// ---- against the local server ----

size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    // Reports every byte as taken, so the transfer goes on to the next piece.
    return size * count;
}

// The transfer gets plain pointers into the caller's strings and the address of the body. That
// works because transfer_run returns only when the transfer is over. An empty bundle path is
// passed on as null.
bool fetch(const std::string& url, const std::string& ca, std::string* body) {
    update::Transfer t;
    t.url = url.c_str();
    t.user_agent = "Varnel/test";
    t.ca_bundle = ca.empty() ? nullptr : ca.c_str();
    t.timeout_ms = 10000;
    t.write = collect;
    t.write_user = body;
    return update::transfer_run(t);
}

// FAIL returns from the function it stands in, so this works only in functions that return void,
// such as a test body, and not in check below.
#define REQUIRE_SERVER(server) \
    if (!(server).ok()) FAIL() << "the test HTTPS server did not start (python3 and openssl are needed)"

TEST(Transfer, HttpsOnlyAtMostThreeRedirectsAndStatus200) {
    Test_Server server;
    REQUIRE_SERVER(server);
    struct Case {
        const char* path;
        bool ok;
    };
    // Three redirects are still followed and the fourth is one too many. An empty body with a good
    // status counts as success.
    const Case cases[] = {
        {"/redirect/0", true},  {"/redirect/3", true}, {"/redirect/4", false}, {"/to-http", false},
        {"/status/404", false}, {"/status/500", false}, {"/empty", true},
    };
    for (const auto& c : cases) {
        std::string body;
        EXPECT_EQ(fetch(server.url(c.path), server.ca_path(), &body), c.ok) << c.path;
    }
    std::string body;
    // The same path succeeded over https in the first case, so the scheme is all that differs
    // here.
    EXPECT_FALSE(fetch("http://" + server.host() + "/redirect/0", server.ca_path(), &body));
}

TEST(Transfer, VerificationStaysOn) {
    Test_Server server;
    REQUIRE_SERVER(server);
    std::string body;
    // The standard bundle does not know the test CA.
    EXPECT_FALSE(fetch(server.url("/redirect/0"), update::ca_bundle_find(), &body));
    // Nothing of the answer may reach the caller when the certificate is refused.
    EXPECT_TRUE(body.empty());
    // localhost is named by the certificate too.
    std::string port = server.host().substr(server.host().find(':'));
    EXPECT_TRUE(fetch("https://localhost" + port + "/redirect/0", server.ca_path(), &body));
}

update::Config config_for(const std::string& versions_url, const std::string& download, Waker* waker) {
    // The running version is fixed at 1.0.1, and the cases below count as newer, equal or older
    // against it. The job gets the waker's address, so the waker has to live until the worker is
    // done with it.
    return {"Varnel", "1.0.1", "varnel", versions_url, download, Waker::wake, waker};
}

// Runs one check of `versions_url` to its end and polls it.
std::string check(const Test_Server& server, const std::string& path, int* wakes = nullptr) {
    // Has to come before the start: the job looks for its CA bundle then, and the download page in
    // the next lines is built from the host set here.
    Trust_Server trust(server);
    Waker waker;
    update::State state;
    std::string versions = server.url(path), download = update::site_url("/varnel/");
    update::start(&state, config_for(versions, download, &waker));
    if (!state.job) return "no job";
    // The wake comes from the worker, and only after it is the job ready to be taken. Polling
    // earlier would leave the job alone and return false.
    EXPECT_TRUE(wait_until([&] { return waker.wakes.load() > 0; }));
    // The poll returns true exactly when it has kept a newer version. In either case it takes the
    // job away, as the next line checks.
    EXPECT_TRUE(update::poll(&state) == !update::latest_text(state).empty());
    EXPECT_EQ(state.job, nullptr);
    EXPECT_FALSE(update::poll(&state));  // taken once
    if (wakes) *wakes = waker.wakes.load();
    return std::string(update::latest_text(state));
}

TEST(UpdateJob, ANewerVersionIsKeptAnEqualOrOlderOneIsNot) {
    Test_Server server;
    REQUIRE_SERVER(server);
    struct Case {
        const char* name;
        std::string body;
        const char* shown;
    };
    std::string padded = R"({"varnel": "2.0.0"})";
    // Fills the 19 bytes of JSON up to the limit with spaces, which are allowed after the object.
    // The case with one more space is still proper JSON, so only its size can be the reason for
    // refusing it.
    std::string at_limit = padded + std::string(size_t(update::body_capacity) - padded.size(), ' ');
    const Case cases[] = {
        {"newer", R"({"varnel": "2.0.0"})", "2.0.0"},
        {"numeric parts", R"({"varnel": "1.0.10"})", "1.0.10"},
        {"equal", R"({"varnel": "1.0.1"})", ""},
        {"older", R"({"varnel": "1.0.0"})", ""},
        {"not standard JSON", R"({"varnel": "2.0.0",})", ""},
        {"a body of exactly the limit", at_limit, "2.0.0"},
        {"a body one byte over", at_limit + " ", ""},
    };
    int i = 0;
    for (const auto& c : cases) {
        std::string path = "/versions-" + std::to_string(i++) + ".json";
        // The server's file call takes the path without its leading slash, which is cut off here.
        // Each case has its own path, so no answer can be mistaken for that of another case.
        server.file(path.substr(1), c.body);
        int wakes = 0;
        EXPECT_EQ(check(server, path, &wakes), c.shown) << c.name;
        // The wake comes once for every outcome, including a refused body; otherwise the
        // application would wait for a job that never reports.
        EXPECT_EQ(wakes, 1) << c.name;
    }
    EXPECT_EQ(check(server, "/status/404"), "");
    for (const std::string& request : server.requests()) EXPECT_NE(request, "/favicon.ico");
}

TEST(UpdateJob, StartRecordsThePagesAndNeedsACaBundle) {
    Test_Server server;
    REQUIRE_SERVER(server);
    Trust_Server trust(server);
    // Replaces the bundle that the line above put in place with a path that does not exist. The
    // start must then make no job and send no request, but still record the version and the
    // download page.
    update::ca_bundle_candidates_set({"/nonexistent/ca.pem"});
    update::State state;
    Waker waker;
    update::start(&state, config_for(server.url("/versions.json"), "https://x/varnel/", &waker));
    EXPECT_EQ(state.job, nullptr);
    EXPECT_EQ(state.current_version, "1.0.1");
    EXPECT_EQ(state.download_url, "https://x/varnel/");
    EXPECT_TRUE(server.requests().empty());

    // A newer version known already: no second check.
    update::ca_bundle_candidates_set({server.ca_path()});
    // Setting the length alone is enough to stand for a known version. The working bundle has been
    // put back first, so a missing certificate cannot be why no job starts.
    state.latest_len = 5;
    update::start(&state, config_for(server.url("/versions.json"), "https://x/varnel/", &waker));
    EXPECT_EQ(state.job, nullptr);
    EXPECT_TRUE(server.requests().empty());
}

TEST(UpdateJob, AbandonedWhileRunningTheWorkerFreesItAndNeverWakes) {
    Test_Server server;
    REQUIRE_SERVER(server);
    Trust_Server trust(server);
    // Workers of earlier tests may still be winding down, so the end is judged against this number
    // and not against 0.
    int64_t before = update::workers_running();
    Waker waker;
    update::State state;
    update::start(&state, config_for(server.url("/slow/300"), "", &waker));
    ASSERT_NE(state.job, nullptr);
    EXPECT_FALSE(update::poll(&state));  // still running: left alone
    EXPECT_NE(state.job, nullptr);
    update::abandon(&state);
    EXPECT_EQ(state.job, nullptr);
    // Waiting for the worker to end comes before the check of the waker: only then is it certain
    // that no late wake can follow, and that nothing still uses the local waker when the test
    // returns.
    EXPECT_TRUE(wait_until([&] { return update::workers_running() == before; }));
    EXPECT_EQ(waker.wakes.load(), 0);
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/slow/300"});
}

TEST(UpdateJob, AbandoningAFinishedJobFreesItAtOnce) {
    Test_Server server;
    REQUIRE_SERVER(server);
    Trust_Server trust(server);
    server.file("versions.json", R"({"varnel": "9.0.0"})");
    Waker waker;
    update::State state;
    update::start(&state, config_for(server.url("/versions.json"), "", &waker));
    // One wake means that the worker has finished. Nobody has polled, so the result still belongs
    // to the job and abandon itself has to free it.
    ASSERT_TRUE(wait_until([&] { return waker.wakes.load() == 1; }));
    update::abandon(&state);  // the sanitizers see a leak or a double free here
    EXPECT_EQ(state.job, nullptr);
    // The finished job had found 9.0.0, but abandoning throws the result away instead of storing
    // it in the state.
    EXPECT_TRUE(update::latest_text(state).empty());
}

}  // namespace
