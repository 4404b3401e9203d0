// tests/platform/desktop_test.cpp: the zenity runner and revealing a path, through stub
// programs first on PATH; arguments are passed as a vector and no child is left unreaped.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "platform/chooser.h"
#include "platform/platform.h"
#include "tests/platform/stub_path.h"

namespace {

// A zenity stub that records its arguments one per line and answers as told.
std::string zenity_stub(const std::string& output, int status) {
    // The script writes its arguments to args.tmp and renames that to args, so a test polling for
    // args finds either nothing or the full list. `output` lands between single quotes in the
    // script, so a case must not contain a single quote; a line feed in it passes through printf
    // '%s' unchanged.
    return "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$STUBS/args.tmp\"\n"
           "mv \"$STUBS/args.tmp\" \"$STUBS/args\"\n"
           "printf '%s' '" + output + "'\nexit " + std::to_string(status);
}

// Copies the text before freeing it, and turns null into "<null>" so that a case can tell no
// answer from an empty string. The free call is also made for null.
std::string take(char* text) {
    std::string out = text ? text : "<null>";
    native_string_free(text);
    return out;
}

TEST(Zenity, Answers) {
    struct Case { const char* name; std::string output; int status; std::string want; };
    // Success needs both status 0 and some text once one line feed is gone: "/x\n\n" keeps its
    // second line feed, while a lone "\n" leaves nothing and counts as no answer.
    const Case cases[] = {
        {"a folder less its line feed", "/home/a/proj\n", 0, "/home/a/proj"},
        {"only one line feed removed", "/x\n\n", 0, "/x\n"},
        {"no line feed", "/y", 0, "/y"},
        {"cancelled", "", 1, "<null>"},
        {"error status with output", "/z\n", 5, "<null>"},
        {"empty answer", "\n", 0, "<null>"},
        {"long answer grows the buffer", "/" + std::string(20000, 'd') + "\n", 0,
         "/" + std::string(20000, 'd')},
    };
    Stub_Path stubs("zenity-answers");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stubs.write("zenity", zenity_stub(c.output, c.status));
        EXPECT_EQ(take(run_zenity(native_folder_chooser_args("T", "/s"))), c.want);
    }
    // Checked after all the runs, so one unreaped child from any case shows up here. The count is
    // -1 when /proc cannot be opened, which fails too.
    EXPECT_EQ(zombie_children(), 0);
}

TEST(Zenity, ArgumentsAreNotShellWords) {
    Stub_Path stubs("zenity-args");
    stubs.write("zenity", zenity_stub("/ok\n", 0));
    // Quotes, "$" and ";" reach the program as they are: nothing goes through a shell.
    EXPECT_EQ(take(run_zenity(native_folder_chooser_args("it's $HOME; `x`", "/a b"))), "/ok");
    // "$@" leaves out the program name, so the list starts at the first option. The folder "/a b"
    // arrives as one argument with a slash added.
    EXPECT_EQ(stubs.wait_for_file("args"),
              "--file-selection\n--directory\n--title=it's $HOME; `x`\n--filename=/a b/\n");
}

TEST(Zenity, MissingProgramGivesNullAtOnce) {
    // With false, PATH holds the empty stub folder alone, so a zenity installed on the machine
    // cannot be found and open a real dialog.
    Stub_Path stubs("zenity-missing", false);
    const int64_t start = base::monotonic_ns();
    EXPECT_EQ(take(run_zenity(native_folder_chooser_args("", ""))), "<null>");
    EXPECT_LT(base::monotonic_ns() - start, int64_t(5'000'000'000));
    EXPECT_EQ(zombie_children(), 0);
}

TEST(Zenity, NullWindowGivesNull) {
    EXPECT_EQ(native_window_choose_folder(nullptr, "T", "/"), nullptr);
    EXPECT_EQ(native_window_choose_file(nullptr, false, "", ""), nullptr);
}

TEST(Reveal, OpensTheFolderOfAPath) {
    Stub_Path stubs("reveal");
    // "$*" joins all the arguments, so an extra one would show in the recorded text.
    stubs.write("xdg-open", "printf '%s' \"$*\" > \"$STUBS/opened.tmp\"\n"
                            "mv \"$STUBS/opened.tmp\" \"$STUBS/opened\"");
    std::string folder = stubs.dir() + "/a folder";
    base::make_folders(folder);
    base::write_entire_file(folder + "/notes.md", "x");

    struct Case { std::string path; std::string opened; };
    const Case cases[] = {
        {folder + "/notes.md", folder},
        {folder, folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Both cases expect the same folder, so a file left by the first would make the second
        // pass even if nothing was opened.
        base::remove_file(stubs.path("opened"));
        ASSERT_TRUE(native_window_reveal_path(nullptr, c.path.c_str()));
        EXPECT_EQ(stubs.wait_for_file("opened"), c.opened);
    }
    // The opener runs as an orphan: the direct child is reaped at once.
    EXPECT_EQ(zombie_children(), 0);
}

TEST(Reveal, MissingPathStartsNothing) {
    Stub_Path stubs("reveal-missing");
    stubs.write("xdg-open", "touch \"$STUBS/opened\"");
    EXPECT_FALSE(native_window_reveal_path(nullptr, (stubs.dir() + "/nope").c_str()));
    EXPECT_FALSE(native_window_reveal_path(nullptr, nullptr));
    EXPECT_EQ(stubs.wait_for_file("opened", 300), "");
}

}  // namespace
