// tests/varnel/skills/skills_flow_test.cpp: the skills download job against the local HTTPS
// server (limits, status, redirects, take once, wake once, abandon), and the dialog's phases
// from opening to an installed pack through the frame driver's poll.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>

#include "base/fs.h"
#include "tests/update/test_server.h"
#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/skills/skills_fixture.h"
#include "update/transfer.h"
#include "varnel/prefs/settings_file.h"
#include "varnel/skills/skills.h"
#include "varnel/skills/skills_fetch.h"

namespace {

using namespace varnel;
using update_test::Test_Server;
using update_test::Trust_Server;
using update_test::wait_until;
using update_test::Waker;

// Runs the download job by itself and then the whole dialog flow against a local HTTPS server. A
// job reports its end through the Waker, after which skills_fetch_take hands over the body; the
// SkillsFetch tests call it themselves, while the Flow tests let a frame do it. So a test waits
// for a wake before it takes or draws a frame. The macro's FAIL() returns from the enclosing
// function, so it belongs in the body of a test.
#define REQUIRE_SERVER(server) \
    if (!(server).ok()) FAIL() << "the test HTTPS server did not start (python3 and openssl are needed)"

// One job of `path` to its end: its ok flag and body, and how often it woke the loop.
struct Fetched {
    bool started = false, ok = false, too_large = false;
    std::string body;
    int wakes = 0;
};

// Runs on a state of its own, so cases do not affect each other. The wait comes before the take,
// because a job that is still running is not handed over.
Fetched fetch(const Test_Server& server, const std::string& path, int64_t max_body) {
    Waker waker;
    Skills_State state;
    state.wake = Waker::wake;
    state.wake_user = &waker;
    Fetched out;
    out.started = skills_fetch_start(state, server.url(path), max_body);
    // A job that never started sends no wake, so waiting for one would only run into the timeout.
    if (!out.started) return out;
    EXPECT_FALSE(skills_fetch_start(state, server.url(path), max_body));  // one job at a time
    EXPECT_TRUE(wait_until([&] { return waker.wakes.load() > 0; }));
    EXPECT_TRUE(skills_fetch_take(state, &out.ok, &out.body, &out.too_large));
    EXPECT_EQ(state.fetch, nullptr);
    bool again = false;
    std::string body;
    EXPECT_FALSE(skills_fetch_take(state, &again, &body));  // taken once
    // Read after both takes, so that an extra wake seen by then makes the count 2 and fails the
    // caller's check.
    out.wakes = waker.wakes.load();
    return out;
}

TEST(SkillsFetch, BodyLimitsStatusAndRedirects) {
    Test_Server server;
    REQUIRE_SERVER(server);
    Trust_Server trust(server);
    struct Case {
        const char* path;
        int64_t max_body;
        bool ok;
        size_t body;
        bool too_large = false;
    };
    // The limits are tested on both sides: 262144 bytes fit a limit of 262144, and one more is
    // refused with too_large set. Three redirects are followed and a fourth fails. An empty body,
    // a 404 and a redirect to plain http fail without too_large, which is kept for the size limit.
    const Case cases[] = {
        {"/bytes/262144", 262144, true, 262144},
        {"/bytes/262145", 262144, false, 0, true},
        {"/empty", 262144, false, 0},
        {"/status/404", 262144, false, 0},
        {"/redirect/3", 100, true, 2},
        {"/redirect/4", 100, false, 0},
        {"/to-http", 100, false, 0},
    };
    for (const auto& c : cases) {
        Fetched f = fetch(server, c.path, c.max_body);
        ASSERT_TRUE(f.started) << c.path;
        EXPECT_EQ(f.ok, c.ok) << c.path;
        EXPECT_EQ(f.too_large, c.too_large) << c.path;
        // The size is compared only for a job that succeeded; a failed one promises nothing here
        // about its body.
        if (c.ok) {
            EXPECT_EQ(f.body.size(), c.body) << c.path;
        }
        EXPECT_EQ(f.wakes, 1) << c.path;
    }
}

TEST(SkillsFetch, NoCaBundleMeansNoRequest) {
    Test_Server server;
    REQUIRE_SERVER(server);
    Trust_Server trust(server);
    // The one candidate is a path that does not exist, so the start itself is refused; the
    // server's empty request list then shows that nothing was sent without a way to verify the
    // certificate.
    update::ca_bundle_candidates_set({"/nonexistent/ca.pem"});
    EXPECT_FALSE(fetch(server, "/bytes/1", 10).started);
    EXPECT_TRUE(server.requests().empty());
}

TEST(SkillsFetch, AbandonedJobsNeverDeliver) {
    Test_Server server;
    REQUIRE_SERVER(server);
    Trust_Server trust(server);
    // The count is compared with this starting value, not with 0, so a worker that was already
    // running does not matter.
    int64_t before = update::workers_running();
    Waker waker;
    Skills_State state;
    state.wake = Waker::wake;
    state.wake_user = &waker;
    // While running: the worker frees it when it ends, and never wakes the loop.
    ASSERT_TRUE(skills_fetch_start(state, server.url("/slow/300"), 100));
    bool ok = false;
    std::string body;
    // Taking from a running job answers false and leaves the job in place, so it can still be
    // abandoned.
    EXPECT_FALSE(skills_fetch_take(state, &ok, &body));
    skills_fetch_abandon(state);
    EXPECT_EQ(state.fetch, nullptr);
    // The worker must have ended before the wakes are counted; a check made earlier would miss a
    // late wake.
    EXPECT_TRUE(wait_until([&] { return update::workers_running() == before; }));
    EXPECT_EQ(waker.wakes.load(), 0);
    // Once done: freed at once.
    ASSERT_TRUE(skills_fetch_start(state, server.url("/bytes/5"), 100));
    // The first job never woke the loop, so a count of 1 belongs to this second job.
    ASSERT_TRUE(wait_until([&] { return waker.wakes.load() == 1; }));
    skills_fetch_abandon(state);
    EXPECT_EQ(state.fetch, nullptr);
}

// The dialog's state in a headless shell, with HOME and the settings in the tree, the web
// host pointing at the server and the server's CA trusted.
struct Flow : ::testing::Test {
    Test_Server server;
    // Held by pointer, as it is made in SetUp only after the server is known to run; it is
    // destroyed before the server, which is declared above it.
    std::unique_ptr<Trust_Server> trust;
    shell_test::Shell shell;
    Waker waker;
    skills_test::Pack pack = skills_test::pack_make();
    std::string old_home;

    void SetUp() override {
        ASSERT_TRUE(server.ok()) << "the test HTTPS server did not start";
        trust = std::make_unique<Trust_Server>(server);
        if (const char* h = std::getenv("HOME")) old_home = h;
        shell.tree.folder("home");
        ::setenv("HOME", shell.tree.path("home").c_str(), 1);
        shell.app.settings.preferences_path = shell.tree.path("config/settings.json");
        // The folder for the settings file is made up front, since the install saves the commit
        // there.
        base::make_folders(shell.tree.path("config"));
        shell.app.skills.fetch_enabled = true;
        shell.app.skills.wake = Waker::wake;
        shell.app.skills.wake_user = &waker;
        // Both files are served under the names the index and the dialog use; a test that wants a
        // bad one registers the same path again.
        server.file("varnel-skills/index.json", pack.index);
        server.file("varnel-skills/varnel-skills.zip", pack.zip);
        shell.discover();
    }
    void TearDown() override { ::setenv("HOME", old_home.c_str(), 1); }

    // Frames until the download that is running has been taken.
    void frames_until_taken() {
        int wakes = waker.wakes.load();
        ASSERT_TRUE(wait_until([&] { return waker.wakes.load() > wakes; }));
        shell.frame();
        // An empty `fetch` shows that the frame took the finished job and did not start another.
        EXPECT_EQ(shell.app.skills.fetch, nullptr);
    }
};

TEST_F(Flow, OpenCheckGetAndInstallIntoTheAgentsFolder) {
    Skills_State& s = shell.app.skills;
    skills_open(shell.app);
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.phase, Skills_Phase::Checking);
    frames_until_taken();
    ASSERT_EQ(s.phase, Skills_Phase::Ready) << s.error;
    EXPECT_EQ(s.index.commit, skills_test::test_commit);
    // With the default choice the destination is the first agent's folder under the test's HOME.
    EXPECT_EQ(skills_dest_path(shell.app), shell.tree.path("home/.claude/skills"));

    skills_get(shell.app);
    EXPECT_EQ(s.phase, Skills_Phase::Fetching);
    frames_until_taken();
    ASSERT_EQ(s.phase, Skills_Phase::Ready);
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.result.message,
              "Added 2 skills to ~/.claude/skills.\nRestart or reload your agent,\nthen run /varnel-init in a project.");
    EXPECT_EQ(s.result.added, 2);
    for (const auto& [path, content] : pack.files)
        EXPECT_EQ(shell.tree.read("home/.claude/skills/" + path), content) << path;
    // The commit is kept in the state and also written to the settings, which are read back from
    // the file to prove it.
    EXPECT_EQ(s.installed_commit, skills_test::test_commit);
    Session_Settings saved;
    ASSERT_EQ(settings_read_file(shell.app.settings.preferences_path, &saved), Settings_Read::Loaded);
    EXPECT_EQ(saved.skills_commit, skills_test::test_commit);
    // Checked before the second download below, so the exact list shows one request for the index
    // and one for the zip.
    EXPECT_EQ(server.requests(),
              (std::vector<std::string>{"/varnel-skills/index.json", "/varnel-skills/varnel-skills.zip"}));

    // Again: up to date, and the result stays until the dialog opens anew.
    skills_get(shell.app);
    frames_until_taken();
    EXPECT_EQ(s.result.message, "The skills in ~/.claude/skills are up to date.");
    skills_close(shell.app);
    EXPECT_EQ(s.phase, Skills_Phase::Closed);
    EXPECT_EQ(s.result.message, "The skills in ~/.claude/skills are up to date.");
    skills_open(shell.app);
    EXPECT_EQ(s.result.message, "");
    skills_close(shell.app);
}

TEST_F(Flow, FailuresOfTheIndexAndThePackAreShownAndNothingIsWritten) {
    Skills_State& s = shell.app.skills;
    server.file("varnel-skills/index.json", "{\"commit\": \"nope\"}");
    skills_open(shell.app);
    frames_until_taken();
    EXPECT_EQ(s.phase, Skills_Phase::Failed);
    EXPECT_EQ(s.error, "The skills index has no git commit.");

    // "Check again" opens anew; a pack that is not the index's fails its checksum.
    server.file("varnel-skills/index.json", pack.index);
    // One byte more than the indexed zip is enough to change its digest, although the archive in
    // front of it is still whole.
    server.file("varnel-skills/varnel-skills.zip", pack.zip + "x");
    // skills_get depends on the phase: after a failed index it checks the index again, and in
    // Ready it downloads the pack. That is why it is called twice here.
    skills_get(shell.app);
    EXPECT_EQ(s.phase, Skills_Phase::Checking);
    frames_until_taken();
    ASSERT_EQ(s.phase, Skills_Phase::Ready);
    skills_get(shell.app);
    frames_until_taken();
    // A bad pack leads back to Ready and not to Failed, as the index is still good and the
    // download can be tried again.
    EXPECT_EQ(s.phase, Skills_Phase::Ready);
    EXPECT_EQ(s.error, "The pack does not match the website's checksum.");
    // Even the parent folder is missing, which shows that the pack is verified before anything is
    // created.
    EXPECT_FALSE(base::path_exists(shell.tree.path("home/.claude")));

    // A site that cannot be reached names its host.
    server.file("varnel-skills/index.json", "");
    skills_open(shell.app);
    frames_until_taken();
    EXPECT_EQ(s.error, "Could not reach " + server.host() + ".\nCheck your connection, or download the zip.");
}

TEST_F(Flow, ClosingWhileThePackDownloadsAbandonsIt) {
    Skills_State& s = shell.app.skills;
    skills_open(shell.app);
    frames_until_taken();
    ASSERT_EQ(s.phase, Skills_Phase::Ready);
    // The name is resolved against the index's folder on the server, so this one climbs out of it
    // to the slow path.
    s.index.archive = "../../slow/300";  // a pack that takes its time
    skills_get(shell.app);
    ASSERT_NE(s.fetch, nullptr);
    // Noted before closing; the same count after the worker has ended proves that the abandoned
    // job did not wake the loop.
    int wakes = waker.wakes.load();
    skills_close(shell.app);
    EXPECT_FALSE(s.open);
    EXPECT_EQ(s.fetch, nullptr);
    EXPECT_EQ(s.phase, Skills_Phase::Closed);
    EXPECT_TRUE(wait_until([&] { return update::workers_running() == 0; }));
    EXPECT_EQ(waker.wakes.load(), wakes);
    // Opening again starts a new index download.
    skills_open(shell.app);
    frames_until_taken();
    EXPECT_EQ(s.phase, Skills_Phase::Ready);
    // The last request is for the index, so reopening starts from the beginning instead of
    // resuming the pack.
    EXPECT_EQ(server.requests().back(), "/varnel-skills/index.json");
}

TEST_F(Flow, WithoutDownloadsOrADestinationNothingStarts) {
    Skills_State& s = shell.app.skills;
    // Refused in skills_open itself: the phase is Failed at once, with no frame or wake in
    // between.
    s.fetch_enabled = false;
    skills_open(shell.app);
    EXPECT_EQ(s.phase, Skills_Phase::Failed);
    EXPECT_EQ(s.error, "The skills download is off in this run.");
    s.fetch_enabled = true;

    skills_open(shell.app);
    frames_until_taken();
    ASSERT_EQ(s.phase, Skills_Phase::Ready);
    ::unsetenv("HOME");
    EXPECT_EQ(skills_dest_path(shell.app), "");
    skills_get(shell.app);
    EXPECT_EQ(s.error, "Choose a skills folder first.");
    // A missing destination leaves the phase at Ready, so choosing a folder is enough to go on
    // without reading the index again.
    EXPECT_EQ(s.phase, Skills_Phase::Ready);
    // A custom folder is used as it is and does not depend on HOME, which is still unset here.
    s.choice = skills_choice_custom;
    s.custom = shell.tree.path("mine");
    EXPECT_EQ(skills_dest_path(shell.app), shell.tree.path("mine"));
    s.index.archive.clear();
    skills_get(shell.app);
    EXPECT_EQ(s.error, "The skills index has no archive to download.");
    // The one request is the index read in the middle; neither the disabled open nor the two
    // refused downloads reached the server.
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
