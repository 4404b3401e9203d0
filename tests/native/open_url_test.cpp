// tests/native/open_url_test.cpp: opening an address through a stub "xdg-open" first on PATH.
#include <gtest/gtest.h>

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

}  // namespace
