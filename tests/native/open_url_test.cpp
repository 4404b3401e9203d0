// tests/native/open_url_test.cpp: opening an address or a folder through a stub "xdg-open" first
// on PATH, and the report of a folder it could not show.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "native/open_url.h"
#include "tests/platform/stub_path.h"

namespace {

TEST(OpenUrl, WorkerRunsTheOpenerAndReapsIt) {
    Stub_Path stubs("open-url");
    // Much output on both streams: the worker must drain them or the opener blocks.
    stubs.write("xdg-open", "head -c 300000 /dev/zero\nhead -c 300000 /dev/zero >&2\n"
                            "printf '%s|' \"$@\" > \"$STUBS/opened\"\n"
                            "read line && echo stdin-not-empty >> \"$STUBS/opened\"\nexit 3");
    native::open_url_worker("https://example.com/a b?c=$HOME;x");
    std::string opened;
    ASSERT_EQ(base::read_entire_file(stubs.path("opened"), &opened), 0);
    EXPECT_EQ(opened, "https://example.com/a b?c=$HOME;x|");
    EXPECT_EQ(zombie_children(), 0);
}

TEST(OpenUrl, KillsAnOpenerThatOutlivesItsOutputs) {
    Stub_Path stubs("open-url-lingers");
    stubs.write("xdg-open", "exec >/dev/null 2>&1\nsleep 30");
    const int64_t start = base::monotonic_ns();
    native::open_url_worker("https://example.com");
    EXPECT_LT(base::monotonic_ns() - start, int64_t(10'000'000'000));
    EXPECT_EQ(zombie_children(), 0);
}

TEST(OpenUrl, MissingOpenerIsSilent) {
    Stub_Path stubs("open-url-missing", false);
    native::open_url_worker("https://example.com");
    EXPECT_EQ(zombie_children(), 0);
}

TEST(OpenUrl, ReturnsAtOnceAndOpensOnItsThread) {
    Stub_Path stubs("open-url-thread");
    stubs.write("xdg-open", "sleep 0.3\nprintf '%s' \"$1\" > \"$STUBS/opened.tmp\"\n"
                            "mv \"$STUBS/opened.tmp\" \"$STUBS/opened\"");
    const int64_t start = base::monotonic_ns();
    native::open_url("https://example.com/x");
    EXPECT_LT(base::monotonic_ns() - start, int64_t(250'000'000));
    EXPECT_EQ(stubs.wait_for_file("opened"), "https://example.com/x");
}

// A folder the opener cannot show is reported with the path the window named; one it opened
// (whatever it printed) is not. The worker waits for the opener's end, which it never kills.
TEST(OpenFolder, AFailedOpenerIsReportedOnceItEnds) {
    struct Case {
        const char* name;
        const char* opener;  // the stub's body; null: no opener on PATH
        bool reported;
    };
    const Case cases[] = {
        {"no file manager", "echo 'xdg-open: no method available for opening' >&2\nexit 3", true},
        {"a failing file manager", "exit 4", true},
        {"no opener at all", nullptr, true},
        {"opened, chatty and slow", "echo opening\necho 'a warning' >&2\nexec >/dev/null 2>&1\nsleep 0.3", false},
    };
    for (const Case& c : cases) {
        Stub_Path stubs("open-folder", c.opener != nullptr);
        if (c.opener) stubs.write("xdg-open", c.opener);
        auto failures = std::make_shared<native::Open_Failures>();
        native::open_folder_worker("/srv/projects", "/srv/projects/notes.md", failures);
        const std::vector<std::string> taken = native::open_failures_take(*failures);
        EXPECT_EQ(taken, c.reported ? std::vector<std::string>{"/srv/projects/notes.md"} : std::vector<std::string>{})
            << c.name;
        EXPECT_TRUE(native::open_failures_take(*failures).empty()) << c.name << ": taken once";
        EXPECT_EQ(zombie_children(), 0) << c.name;
    }
}

// The report comes from the opener's own thread, which wakes the window's loop; a window that
// went took its wake away first.
TEST(OpenFolder, TheThreadWakesTheWindowWhenItReports) {
    Stub_Path stubs("open-folder-thread");
    stubs.write("xdg-open", "sleep 0.2\nexit 3");
    struct Woken {
        std::mutex mutex;
        std::condition_variable signal;
        int count = 0;
    } woken;
    auto failures = std::make_shared<native::Open_Failures>();
    native::open_failures_wake(
        *failures,
        [](void* user) {
            auto* w = static_cast<Woken*>(user);
            std::lock_guard<std::mutex> lock(w->mutex);
            w->count++;
            w->signal.notify_all();
        },
        &woken);
    ASSERT_TRUE(native::open_folder("/srv", "/srv", failures));
    {
        std::unique_lock<std::mutex> lock(woken.mutex);
        EXPECT_TRUE(woken.signal.wait_for(lock, std::chrono::seconds(20), [&] { return woken.count == 1; }));
    }
    EXPECT_EQ(native::open_failures_take(*failures), std::vector<std::string>{"/srv"});
    native::open_failures_wake(*failures, nullptr, nullptr);
}

}  // namespace
