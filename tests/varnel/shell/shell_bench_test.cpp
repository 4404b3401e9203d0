// tests/varnel/shell/shell_bench_test.cpp: the benchmark modes run as the program outside a
// checkout on a small tree: the lines each prints (their form, never their numbers), the
// settings file left byte for byte as it was, the size arguments' fallbacks, and the failure
// messages and exit status when there is nothing to measure.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/varnel/shell/shell_fixture.h"
#include "tests/varnel/shell/shell_process.h"
#include "varnel/shell/bench.h"

namespace {

using shell_test::run_program_out;

// The program outside any checkout, with its home and settings folders in the test's tree.
struct Bench_Run {
    // The program, its work folder, its home and its settings all lie under this one tree, so a
    // run meets just what the test wrote there.
    store_tree::Tree tree;
    std::string program;
    // Uses EXPECT because an ASSERT cannot return from a constructor; if the program cannot be
    // placed, the failure is recorded here and the runs after it fail too.
    Bench_Run() {
        program = tree.path("bin/varnel");
        EXPECT_TRUE(shell_test::place_program(program));
        tree.folder("work");
        tree.folder("home");
    }
    // Starts the program in the work folder and returns its exit status. The tests hand the same
    // two strings to run after run and compare them whole, which counts on a run replacing their
    // content, not appending to it.
    int run(const std::vector<std::string>& args, std::string* out, std::string* err) {
        return run_program_out(program, args, tree.path("work"), {{"HOME", tree.path("home")},
                                                                  {"XDG_CONFIG_HOME", tree.path("config")},
                                                                  {"DISPLAY", ":9999"}},
                               out, err);
    }
};

// The newline that ends the text adds no empty last line, but a blank line in the middle counts:
// "a\n\nb\n" gives three lines, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The whole line has to match, so patterns need no anchors and stray text at either end fails. A
// malformed pattern throws instead of returning false.
bool matches(const std::string& line, const std::string& pattern) { return std::regex_match(line, std::regex(pattern)); }

// Takes any number of leading spaces, so column widths are left unchecked while the three decimals
// are required: "  12.345 ms" matches, "12.34 ms" does not.
const std::string ms3 = R"( *\d+\.\d{3} ms)";
const std::string ms2 = R"( *\d+\.\d{2})";
// This and frame_tail are put together at start-up from the strings above them; they have to stay
// below ms3 and ms2, which would otherwise still be empty.
const std::string avg_line = "avg" + ms3 + "   peak" + ms3;
// Begins with the space before "build". The lookahead in frame_line wants that space right after
// 26 label characters, and its " *" padding gives one space back so that this part can match it.
const std::string frame_tail = " build" + ms2 + "  paint" + ms2 + "  compose" + ms2 + "  total" + ms2 + " ms";

// A frame line of the view benchmark: the label padded to 26, then the four figures.
std::string frame_line(const std::string& label_pattern) { return "  (?=.{26} build)" + label_pattern + " *" + frame_tail; }

// Expects the lines to match the patterns one by one.
void expect_lines(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
    // Stops before patterns is indexed past its end. It leaves this helper alone, not the calling
    // test, which goes on to its next benchmark mode.
    ASSERT_EQ(lines.size(), patterns.size());
    for (size_t i = 0; i < lines.size(); i++) EXPECT_TRUE(matches(lines[i], patterns[i])) << i << ": " << lines[i];
}

TEST(Bench, EachModePrintsItsLinesAndLeavesTheSettingsAlone) {
    Bench_Run b;
    // Makes 0001 by far the longest of the three tasks; it is also the one the scroll run's header
    // is expected to name.
    std::string long_body(3000, 'x');
    b.tree.file("home/api/docs/tasks/0001-first.md",
                shell_test::task_text(1, "First", "ready", {}, "# Long\n\n" + long_body + "\n"));
    b.tree.file("home/api/docs/tasks/0002-second.md", shell_test::task_text(2, "Second", "proposed"));
    b.tree.file("home/api/docs/tasks/0003-third.md", shell_test::task_text(3, "Third", "done"));
    // Settings the views benchmark would change: the board's grouping and folds, the view.
    const std::string settings = "{\n  // kept as written\n  \"view_mode\": \"plan\",\n  \"board_group\": \"status\",\n}\n";
    // This is where XDG_CONFIG_HOME leads the program. The comment and the trailing comma would
    // hardly survive parsing and writing back, so the comparison at the end also catches a rewrite
    // that keeps the values.
    b.tree.file("config/varnel/settings.json", settings);

    std::string out, err;
    ASSERT_EQ(b.run({"--bench-scroll"}, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    const std::string avg = " +" + avg_line;
    expect_lines(lines_of(out), {
        R"(Scroll benchmark: api / 0001 — First \(\d+ bytes\), 1280x760 @ 2\.0x, 240 frames)",
        "  cold build" + ms3 + R"( \(first frame, nothing wrapped yet\))",
        "  watch" + avg, "  build" + avg, "  paint" + avg, "  compose" + avg,
        R"(  commands   avg +\d+)",
    });

    // The smallest size and scale that are accepted, as the size test below shows, so the header
    // has to repeat them and not the defaults.
    ASSERT_EQ(b.run({"--bench-views", "400", "300", "0.5"}, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    // The rows that follow a fold or unfold row, labelled with a plus sign and one digit.
    const std::string plus = frame_line(R"(  \+\d)");
    std::vector<std::string> views = {
        R"(View benchmark: 400x300 @ 0\.5x)",
        frame_line(R"(list \(warm\))"), frame_line("first switch to home"), frame_line(R"(home \(warm\))"),
        frame_line("back to list"), frame_line("second switch to home"), frame_line("first switch to board"),
        frame_line(R"(board \(warm\))"),
        frame_line(R"(into home, slowest of \d+)"), frame_line(R"(into list, slowest of \d+)"),
        frame_line(R"(into board, slowest of \d+)"),
        frame_line(R"(regroup, slowest of \d+)"), frame_line(R"(regroup, slowest of \d+)"),
    };
    // Two passes of fold and unfold, six lines apiece, add 24 lines to the 13 above: 37 in all,
    // and expect_lines checks that count first.
    for (const char* pass : {"1", "2"})
        for (const char* fold : {"fold", "unfold"}) {
            views.push_back(frame_line(std::string(fold) + R"( proposed \()" + pass + R"(\))"));
            for (int k = 0; k < 5; k++) views.push_back(plus);
        }
    expect_lines(lines_of(out), views);

    ASSERT_EQ(b.run({"--bench-close", "400", "300", "0.5"}, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    std::vector<std::string> close = lines_of(out);
    // Guards the two fixed lines read next; the number of lines after them is left open.
    ASSERT_GE(close.size(), 2u);
    EXPECT_TRUE(matches(close[0], R"(Close benchmark: api, 400x300 @ 0\.5x)")) << close[0];
    EXPECT_TRUE(matches(close[1], R"(  refresh all projects \(the watcher's frame\))" + ms2 + " ms")) << close[1];
    std::vector<std::string> passes;
    int landed = 0;
    // Sorts the remaining lines into pass headings, landing summaries and frame lines; what fits
    // neither of the first two must be a frame line. How many frames a pass takes is not checked.
    for (size_t i = 2; i < close.size(); i++) {
        const std::string& line = close[i];
        if (matches(line, R"(  (list|board), motion (normal|off): .*)")) passes.push_back(line);
        else if (matches(line, R"(    landed after \d+ frames, \d+ animating frames, +\d+ ms of wall clock, slowest frame +\d+\.\d\d ms)"))
            landed++;
        else
            EXPECT_TRUE(matches(line, R"(    frame +\d+  )" + frame_tail)) << line;
    }
    // Every pass closes the same task again from its state on disk: the restored selection's
    // (the project's first task in its status order).
    EXPECT_EQ(passes, (std::vector<std::string>{"  list, motion normal: 0002 — Second", "  list, motion off: 0002 — Second",
                                                "  board, motion normal: 0002 — Second", "  board, motion off: 0002 — Second"}));
    // One landing summary for each of the four passes: list and board, with motion normal and off.
    EXPECT_EQ(landed, 4);

    ASSERT_EQ(b.run({"--bench-search"}, &out, &err), 0) << err;
    EXPECT_EQ(err, "");
    std::vector<std::string> search = lines_of(out);
    // A header, six queries, the typing line and the rebuild line.
    ASSERT_EQ(search.size(), 9u);
    EXPECT_TRUE(matches(search[0], R"(Search benchmark: 1 projects, 3 tasks, \d+ bytes, 50 runs per query)")) << search[0];
    const char* queries[] = {"\"search\"", "\"preview task\"", "\"connections preview\"", "\"the\"", "\"a\"", "\"zzzz\""};
    for (size_t q = 0; q < 6; q++) {
        std::string label = queries[q];
        // Pads the quoted query to the column's 21 characters, which "connections preview" fills
        // exactly with its quotes. With the two-space indent that makes the 23 characters compared
        // below.
        label.resize(21, ' ');
        EXPECT_EQ(search[1 + q].substr(0, 23), "  " + label) << search[1 + q];
        EXPECT_TRUE(matches(search[1 + q], "  .{21} +\\d+ found " + avg_line)) << search[1 + q];
    }
    EXPECT_TRUE(matches(search[7], R"(  typing "search": build)" + ms3 + R"( \(runs the query\))")) << search[7];
    EXPECT_TRUE(matches(search[8], "  rebuild +" + avg_line)) << search[8];

    // Nothing any run set reached the file.
    EXPECT_EQ(b.tree.read("config/varnel/settings.json"), settings);
}

// Both tasks are closed, one done and one canceled, so the close benchmark has nothing to work on
// although the project has tasks.
TEST(Bench, NothingToMeasureEndsWithTheFailureMessages) {
    Bench_Run b;
    b.tree.file("home/api/docs/tasks/0001-done.md", shell_test::task_text(1, "Done", "done"));
    b.tree.file("home/api/docs/tasks/0002-gone.md", shell_test::task_text(2, "Gone", "canceled"));
    std::string out, err;
    EXPECT_EQ(b.run({"--bench-close"}, &out, &err), 1);
    EXPECT_EQ(err, "Varnel found no open task to close.\nVarnel could not run its close benchmark\n");
    // Standard output stays empty: the failure comes before even the header is printed.
    EXPECT_EQ(out, "");

    // With its one project gone the home folder holds no task at all, which is what the scroll
    // benchmark needs to fail; a closed task is not shown to be enough.
    b.tree.remove("home/api");
    EXPECT_EQ(b.run({"--bench-scroll"}, &out, &err), 1);
    EXPECT_EQ(err, "Varnel found no task to benchmark.\nVarnel could not run its scroll benchmark\n");
    EXPECT_EQ(out, "");
}

// Calls the parser directly, without starting the program. With fewer than three sizes even valid
// ones are dropped: 800 and 600 alone give 1280 and 760.
TEST(Bench, SizeArgumentsFallBackOneByOne) {
    struct Case {
        const char* name;
        std::vector<std::string_view> args;
        int64_t width, height;
        float scale;
    };
    // The prefixed numbers work out to plain sizes: 0x320 is 800, 0b1001011000 is 512 + 64 + 16 +
    // 8 = 600, and 0z568 is 5 * 144 + 6 * 12 + 8 = 800. A scale of 8 is accepted and 9 is not.
    const Case cases[] = {
        {"none", {}, 1280, 760, 2},
        {"all three", {"800", "600", "1"}, 800, 600, 1},
        {"each below or above its range", {"300", "200", "9"}, 1280, 760, 2},
        {"only two", {"800", "600"}, 1280, 760, 2},
        {"the smallest accepted", {"400", "300", "0.5"}, 400, 300, 0.5f},
        {"prefixes and underscores", {"0x320", "0b1001011000", "8"}, 800, 600, 8},
        {"base twelve and explicit decimal", {"0z568", "0d1_000", "1.25"}, 800, 1000, 1.25f},
        {"not numbers", {"wide", "600px", "2x"}, 1280, 760, 2},
        {"negative", {"-800", "-600", "-1"}, 1280, 760, 2},
        {"a fourth is ignored", {"900", "700", "1.5", "--demo"}, 900, 700, 1.5f},
    };
    for (const Case& c : cases) {
        // The parser gets the full command line, so the sizes start at the third entry.
        std::vector<std::string_view> args = {"varnel", "--bench-views"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        varnel::Bench_Size size = varnel::bench_size_parse(args);
        EXPECT_EQ(size.width, c.width) << c.name;
        EXPECT_EQ(size.height, c.height) << c.name;
        // Exact comparison works because 0.5, 1.25, 1.5 and the whole scales have exact binary
        // forms.
        EXPECT_EQ(size.scale, c.scale) << c.name;
    }
    EXPECT_NE(varnel::bench_option_find("--bench-search"), nullptr);
    // An option has to match in full; the beginning shared by all the modes finds nothing.
    EXPECT_EQ(varnel::bench_option_find("--bench"), nullptr);
}

}  // namespace
