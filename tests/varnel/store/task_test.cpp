// tests/varnel/store/task_test.cpp: task files: splitting at the "---" lines, the readers over the
// fixtures in tests/fixtures/tasks, the id and title fallbacks, and files that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/folder_scan.h"
#include "base/fs.h"
#include "tests/varnel/store/store_print.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/id_index.h"
#include "varnel/store/task.h"

namespace {

// Checks how the bytes of a task file become a `varnel::Task`, step by step: splitting off the
// header, parsing it, falling back on the file name, and reading from disk whole or up to the
// header's end, by path or from an open folder. Most tests walk a table of rows and name the row
// with `SCOPED_TRACE`, so a failure tells which one it was. Expected body offsets count the bytes
// of the fixtures, so editing a fixture's header means changing its number here. Entries such as
// pipes and links are made in a scratch folder while the test runs. Where two readers must agree,
// their printed JSON is compared.
const std::string fixtures = VARNEL_FIXTURES "/tasks/";

// `body` is the offset just behind the closing line and `header` the bytes between the two rule
// lines, line ends included. A text that does not split gives 0 and an empty header.
struct Split_Case { const char* name; std::string text; bool ok; int64_t body; std::string header; };

TEST(Frontmatter, Split) {
    // The offsets add up line by line. "empty header" is 4 + 3 + 4 = 11 bytes, "crlf" is 5 + 4 + 5
    // = 14, and without the last newline the first becomes 10. Carriage returns may follow the
    // three dashes in any number shown here, but a blank before or after them makes the line no
    // rule.
    const Split_Case cases[] = {
        {"empty header", "---\n{}\n---\n", true, 11, "{}\n"},
        {"no newline after close", "---\n{}\n---", true, 10, "{}\n"},
        {"body kept after close", "---\n{}\n---\nbody\n---\n", true, 11, "{}\n"},
        {"crlf", "---\r\n{}\r\n---\r\nb", true, 14, "{}\r\n"},
        {"several carriage returns", "---\r\r\n{}\n---\r\r", true, 14, "{}\n"},
        {"empty header lines", "---\n---\n", true, 8, ""},
        {"trailing blank on open", "--- \n{}\n---\n", false, 0, ""},
        {"trailing blank on close", "---\n{}\n--- \n", false, 0, ""},
        {"leading blank", " ---\n{}\n---\n", false, 0, ""},
        {"byte-order mark", "\xEF\xBB\xBF---\n{}\n---\n", false, 0, ""},
        {"no closing line", "---\n{}\n", false, 0, ""},
        {"opening line only", "---", false, 0, ""},
        {"empty text", "", false, 0, ""},
        {"four dashes", "----\n{}\n---\n", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        varnel::Frontmatter fm = varnel::split_frontmatter(c.text);
        EXPECT_EQ(fm.ok, c.ok);
        EXPECT_EQ(fm.body, c.body);
        EXPECT_EQ(fm.header, c.header);
    }
}

// An empty `title` or an `id` of 0 stands for a value the header does not give, which the label
// then takes from the file name.
struct Name_Case { const char* name; const char* title; int64_t id; const char* label; };

// A project's ids counted into place (ids that span a few times their count) or sorted come
// out as a sort of the (id, index) pairs: duplicates by index, negative ids, a few ids, ids far
// apart and ids at the ends of the range.
TEST(Task, IdsInTheOrderOfASortOfThePairs) {
    // Mixes the ids by a fixed rule, so a failure comes back the same on the next run. Swapping
    // keeps each value as often as it was: with 500 ids the first step swaps places 0 and 13.
    const auto shuffled = [](std::vector<int64_t> ids) {
        for (size_t i = 0; i < ids.size(); i++) std::swap(ids[i], ids[(i * 7919 + 13) % ids.size()]);
        return ids;
    };
    std::vector<int64_t> dense, doubled, spread, edge;
    for (int64_t i = 1; i <= 500; i++) dense.push_back(i);
    // The values run from -20 to 99; those up to 39 come three times and the others twice.
    for (int64_t i = 0; i < 300; i++) doubled.push_back(i % 120 - 20);  // duplicates, negatives, 0
    for (int64_t i = 0; i < 200; i++) spread.push_back(i * 100'000);
    // Even places count up from the lowest int64 and odd ones down from near the highest, so the
    // distance between the smallest and largest id does not fit into an int64.
    for (int64_t i = 0; i < 100; i++) edge.push_back(i % 2 ? INT64_MAX - i : INT64_MIN + i);
    std::vector<int64_t> at_bound = dense;
    // With this one there are 501 ids, from 1 to 3029, and 3029 - 1 is 3028 = 4 * 501 + 1024.
    // Adding ids to `dense` moves the bound, and the 501 must follow.
    at_bound.push_back(1 + 4 * 501 + 1024);  // a span of 4n + 1024: still counted
    const struct {
        const char* name;
        std::vector<int64_t> ids;
    } cases[] = {{"dense", shuffled(dense)}, {"duplicates", shuffled(doubled)}, {"far apart", shuffled(spread)},
                 {"the range's ends", shuffled(edge)}, {"a few", {5, 3, 5, 1, 9, 3}}, {"at the bound", shuffled(at_bound)},
                 {"none", {}}};
    for (const auto& c : cases) {
        varnel::Project project;
        std::vector<std::pair<int64_t, int64_t>> expected;
        for (size_t t = 0; t < c.ids.size(); t++) {
            project.tasks.emplace_back().fields.id = c.ids[t];
            // The archived list gets the same ids in reverse, so an index taken from the wrong
            // list generally names another id and shows up below.
            project.archived.emplace_back().fields.id = c.ids[c.ids.size() - 1 - t];
            expected.push_back({c.ids[t], int64_t(t)});
        }
        // Pairs compare by id and then by index, which is the order wanted for duplicates. The row
        // "a few" becomes (1,3), (3,1), (3,5), (5,0), (5,2), (9,4).
        std::sort(expected.begin(), expected.end());
        const varnel::Task_Ids ids = varnel::task_ids_make(project);
        EXPECT_EQ(ids.live, expected) << c.name;
        ASSERT_EQ(ids.archived.size(), c.ids.size()) << c.name;
        // The archived ids are checked by their properties instead of against a second sorted
        // list: each pair names a task that has that id, and the pairs are in order.
        for (size_t i = 0; i < ids.archived.size(); i++)
            EXPECT_EQ(ids.archived[i].first, project.archived[size_t(ids.archived[i].second)].fields.id) << c.name;
        EXPECT_TRUE(std::is_sorted(ids.archived.begin(), ids.archived.end())) << c.name;
    }
}

// A header without id and title: both come from the file name.
TEST(Task, LabelFromName) {
    // The number is the header's id if it is not 0, otherwise the digits that begin the file name,
    // filled up to four places. The rest of the name loses one ".md" and the dashes, underscores
    // and blanks after the digits, so "0005-.md.md" leaves ".md". A name of digits alone keeps
    // them as its title, and a number too large for an int64 counts as 0.
    const Name_Case cases[] = {
        {"0007-fix-login.md", "", 0, "0007 \xE2\x80\x94 fix-login"},
        {"0042.md", "", 0, "0042 \xE2\x80\x94 0042"},
        {"notes.md", "", 0, "0000 \xE2\x80\x94 notes"},
        {"12-_ under score.md", "", 0, "0012 \xE2\x80\x94 under score"},
        {"0003-x.md", "Own title", 0, "0003 \xE2\x80\x94 Own title"},
        {"0003-x.md", "", 12345, "12345 \xE2\x80\x94 x"},
        {"0003-x.md", "", -5, "-005 \xE2\x80\x94 x"},  // the zeros come after the sign
        {"0003-x.md", "", INT64_MIN, "-9223372036854775808 \xE2\x80\x94 x"},
        {".md", "", 0, "0000 \xE2\x80\x94 "},
        {"md", "", 0, "0000 \xE2\x80\x94 md"},
        {"0005-.md.md", "", 0, "0005 \xE2\x80\x94 .md"},
        {"99999999999999999999-huge.md", "", 0, "0000 \xE2\x80\x94 huge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both members are written in each row, so "title": "" and "id": 0 are shown to count as
        // not given.
        std::string header = std::string("{\"title\": \"") + c.title + "\", \"id\": " + std::to_string(c.id) + "}";
        // The path serves for the name alone here; the text is passed in, so no folder /p has to
        // exist.
        varnel::Task t = varnel::parse_task(std::string("/p/") + c.name, "---\n" + header + "\n---\n");
        EXPECT_EQ(t.label, c.label);
        EXPECT_EQ(varnel::task_name(t), c.name);
        EXPECT_EQ(t.fields.title, c.title);  // the display title goes into the label only
        EXPECT_EQ(t.error, "");
    }
}

// `body` tells how far reading came: it is 0 where the text did not split, but keeps its offset
// where the split worked and the JSON failed, as the 20 of 0011-not-json.md shows.
struct Fixture_Case { const char* file; int64_t id; const char* label; int64_t body; const char* error; };

TEST(Task, ReadFixtures) {
    const Fixture_Case cases[] = {
        {"0001-full.md", 1, "0001 \xE2\x80\x94 Full header", 372, ""},
        {"0004-empty-header.md", 4, "0004 \xE2\x80\x94 empty-header", 11, ""},
        {"0005-no-final-newline.md", 5, "0005 \xE2\x80\x94 Ends at the rule", 37, ""},
        {"0006-trailing-blank.md", 6, "0006 \xE2\x80\x94 trailing-blank", 0, "The file has no --- frontmatter."},
        {"0007-fix-login.md", 7, "0007 \xE2\x80\x94 fix-login", 28, ""},
        {"0008-bom.md", 8, "0008 \xE2\x80\x94 bom", 0, "The file has no --- frontmatter."},
        {"0009-big-id.md", 12345, "12345 \xE2\x80\x94 Big id", 41, ""},
        {"0010-no-closing.md", 10, "0010 \xE2\x80\x94 no-closing", 0, "The file has no --- frontmatter."},
        {"0011-not-json.md", 11, "0011 \xE2\x80\x94 not-json", 20,
         "The frontmatter is not valid JSON (Invalid_Data)."},
        {"0012-too-deep.md", 12, "0012 \xE2\x80\x94 too-deep", 272,
         "The frontmatter is not valid JSON (Max_Depth_Exceeded)."},
        {"0013-wrong-type.md", 13, "0013 \xE2\x80\x94 wrong-type", 44,
         "The frontmatter is not valid JSON (Wrong_Type: id)."},
        {"0014-json5.md", 14, "0014 \xE2\x80\x94 Hand written", 92, ""},
        {"0015-empty.md", 15, "0015 \xE2\x80\x94 empty", 0, "The file has no --- frontmatter."},
        {"0042.md", 42, "0042 \xE2\x80\x94 0042", 28, ""},
        {"notes.md", 0, "0000 \xE2\x80\x94 notes", 11, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        varnel::Task t = varnel::read_task(fixtures + c.file);
        // The number from the file name goes into the field itself, even when the header is
        // broken: 0011-not-json.md has id 11. The title from the name goes into the label and
        // leaves `fields.title` empty.
        EXPECT_EQ(t.fields.id, c.id);
        EXPECT_EQ(t.label, c.label);
        EXPECT_EQ(t.body, c.body);
        EXPECT_EQ(t.error, c.error);
        EXPECT_EQ(t.path, fixtures + c.file);
        EXPECT_EQ(varnel::task_name(t), c.file);
        EXPECT_EQ(t.goal, 0);
        EXPECT_FALSE(t.is_goal);
        if (*c.error) {  // a header that fails leaves nothing half read
            EXPECT_EQ(t.fields.title, "");
            EXPECT_EQ(t.fields.status, "");
        }
    }
}

TEST(Task, AllFieldsAndCrlf) {
    varnel::Task t = varnel::read_task(fixtures + "0001-full.md");
    const varnel::Task_Fields& f = t.fields;
    EXPECT_EQ(f.title, "Full header");
    EXPECT_EQ(f.status, "in-progress");
    EXPECT_EQ(f.hardness, "medium");
    EXPECT_EQ(f.area, "store");
    EXPECT_EQ(f.tags, (std::vector<base::Short_Text>{"io", "json"}));
    EXPECT_EQ(f.order, -2);
    EXPECT_EQ(f.blocked_by, (std::vector<int64_t>{3, 4}));
    EXPECT_EQ(f.created, "2024-03-01");
    EXPECT_EQ(f.started, "2024-03-02");
    EXPECT_EQ(f.finished, "");  // null
    EXPECT_EQ(f.running, "agent-1");
    EXPECT_EQ(f.branch, "task/1");
    // The first rule line after the opening one closes the header, so a later "---" is ordinary
    // body text.
    EXPECT_EQ(t.text.substr(size_t(t.body)), "# Full header\n\nThe body keeps its bytes.\n---\nEven a rule line.\n");

    // The same file with "\r\n" line ends reads the same fields; its body keeps the "\r".
    varnel::Task lf = varnel::read_task(fixtures + "0002-lf.md");
    varnel::Task crlf = varnel::read_task(fixtures + "0002-crlf.md");
    EXPECT_EQ(crlf.error, "");
    // Comparing the printed form covers all the header fields at once, and a failure shows both
    // texts.
    EXPECT_EQ(store_print::print(store_print::task_fields(crlf.fields)),
              store_print::print(store_print::task_fields(lf.fields)));
    EXPECT_NE(crlf.text.substr(size_t(crlf.body)).find("bytes.\r\n---\r\n"), std::string::npos);
    // Makes sure that the fixture still has its "\r\n" line ends. If they were lost, the two files
    // would agree without testing anything.
    EXPECT_NE(varnel::split_frontmatter(crlf.text).header.find("\r\n"), std::string::npos);

    varnel::Task json5 = varnel::read_task(fixtures + "0014-json5.md");
    EXPECT_EQ(json5.fields.tags, (std::vector<base::Short_Text>{"a", "b"}));
    EXPECT_EQ(json5.fields.order, 3);
}

TEST(Task, HeaderOnlyRead) {
    // Stops at the closing line: the text ends there and the body is empty.
    varnel::Task whole = varnel::read_task(fixtures + "0001-full.md");
    varnel::Task head = varnel::read_task_header(fixtures + "0001-full.md");
    EXPECT_EQ(head.error, "");
    EXPECT_EQ(head.body, whole.body);
    // `body` is also the length of the text here, since the read ends right behind the closing
    // line.
    EXPECT_EQ(head.text, whole.text.substr(0, size_t(whole.body)));
    // The printed task leaves the text out, so the two agree although one holds the whole file and
    // the other its header.
    EXPECT_EQ(store_print::print(store_print::task(head)), store_print::print(store_print::task(whole)));

    // A closing line beyond the first 64 KiB is not found by the header-only read.
    varnel::Task long_whole = varnel::read_task(fixtures + "0016-long-header.md");
    EXPECT_EQ(long_whole.error, "");
    EXPECT_EQ(long_whole.fields.title, "Long");
    varnel::Task long_head = varnel::read_task_header(fixtures + "0016-long-header.md");
    EXPECT_EQ(long_head.error, "The file has no --- frontmatter.");
    // At least 64 KiB were read, but not the whole file; the exact amount is left open, so the
    // reader may change the size of its steps.
    EXPECT_GE(long_head.text.size(), 65536u);
    EXPECT_LT(long_head.text.size(), long_whole.text.size());
    // No header was parsed, so the title "Long" that the whole read finds is missing and the label
    // falls back on the name.
    EXPECT_EQ(long_head.label, "0016 \xE2\x80\x94 long-header");

    varnel::Task empty = varnel::read_task_header(fixtures + "0015-empty.md");
    EXPECT_EQ(empty.error, "The file has no --- frontmatter.");
    EXPECT_EQ(empty.text, "");
}

// Gives an empty folder by deleting what an earlier run left, because `mkfifo` and `symlink` fail
// on a name that exists. The path is the same for each caller, so a new call wipes the folder of
// the one before, and tests that use it must not run at the same time.
std::string scratch_folder() {
    std::string folder = VARNEL_TEST_OUTPUT "/task_test";
    base::remove_tree(folder);
    // Not an ASSERT, which returns without a value and so cannot stand in a function that gives
    // back a string.
    EXPECT_EQ(base::make_folders(folder), 0);
    return folder;
}

// Files that cannot be read are still tasks: label from the name, the error named.
TEST(Task, Unreadable) {
    std::string folder = scratch_folder();
    std::string fifo = folder + "/0020-fifo.md";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);  // opening it for reading must never block
    struct Row { std::string path; const char* error; const char* label; };
    // Three ways to fail: nothing there, a pipe and a folder. The folder's own name, task_test,
    // has no leading digits, so its label starts with 0000.
    const Row rows[] = {
        {folder + "/0021-missing.md", "Could not read the file: Not_Exist", "0021 \xE2\x80\x94 missing"},
        {fifo, "Could not read the file: EINVAL", "0020 \xE2\x80\x94 fifo"},
        {folder, "Could not read the file: EISDIR", "0000 \xE2\x80\x94 task_test"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        for (const varnel::Task& t : {varnel::read_task(r.path), varnel::read_task_header(r.path)}) {
            EXPECT_EQ(t.error, r.error);
            EXPECT_EQ(t.label, r.label);
            EXPECT_EQ(t.text, "");
            EXPECT_EQ(t.body, 0);
        }
    }
}

// Read from an open folder, a task is what the read by path gives, stamped with the status the
// folder reports; a link put in place of a file is followed unstamped, and what cannot be read
// says why as the read by path does.
TEST(Task, ReadFromAnOpenFolder) {
    base::Folder_Scan scan;
    ASSERT_EQ(scan.open(fixtures), 0);
    base::Folder_Entry entry;
    std::vector<std::string> names;
    // The names are copied out before any file is read, since `entry` is filled anew by each step.
    // The reads below then go through the same scan, which stays open.
    while (scan.next(&entry))
        if (entry.kind == base::File_Kind::File && entry.name.ends_with(".md")) names.emplace_back(entry.name);
    // With no names the loop below would pass without checking anything.
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        base::Entry_Status status;
        ASSERT_EQ(scan.status(name, &status), 0);
        for (bool header_only : {false, true}) {
            varnel::Task_Stamp stamp;
            const varnel::Task t = varnel::read_task_in(scan, name, fixtures + name, header_only, &stamp);
            const varnel::Task by_path = header_only ? varnel::read_task_header(fixtures + name) : varnel::read_task(fixtures + name);
            EXPECT_EQ(store_print::print(store_print::task(t)), store_print::print(store_print::task(by_path)));
            // Compared apart from the rest, because the printed task does not contain the text.
            EXPECT_EQ(t.text, by_path.text);
            // Besides size and times the stamp records whether only the header was read, so the
            // two passes over one file expect different stamps.
            EXPECT_EQ(stamp, (varnel::Task_Stamp{status.size, status.mtime_ns, status.ctime_ns, header_only, true}));
        }
    }

    const std::string folder = scratch_folder();
    ASSERT_EQ(base::write_entire_file(folder + "/0001-real.md", "---\n{\"title\": \"Real\"}\n---\nBody\n"), 0);
    ASSERT_EQ(symlink("0001-real.md", (folder + "/0002-link.md").c_str()), 0);
    ASSERT_EQ(mkfifo((folder + "/0003-fifo.md").c_str(), 0644), 0);
    base::Folder_Scan open;
    ASSERT_EQ(open.open(folder), 0);
    struct Row { const char* name; const char* title; const char* error; bool stamped; };
    // The link gives the title of the file it points to but no stamp. The pipe and the missing
    // name give an error, and neither is stamped.
    const Row rows[] = {
        {"0001-real.md", "Real", "", true},
        {"0002-link.md", "Real", "", false},
        {"0003-fifo.md", "", "Could not read the file: EINVAL", false},
        {"0004-missing.md", "", "Could not read the file: Not_Exist", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new stamp for each row, so that `taken` cannot be left over from the row before.
        varnel::Task_Stamp stamp;
        const varnel::Task t = varnel::read_task_in(open, r.name, folder + "/" + r.name, false, &stamp);
        EXPECT_EQ(t.fields.title, r.title);
        EXPECT_EQ(t.error, r.error);
        // The path is the one passed in, also for the link, whose target is not put in its place.
        EXPECT_EQ(t.path, folder + "/" + r.name);
        EXPECT_EQ(stamp.taken, r.stamped);
    }
}

// Without read permission. Root reads anything, so as root the reads run in a child that
// has given up root for the nobody user.
TEST(Task, PermissionDenied) {
    char folder[] = "/tmp/varnel-task-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // `mkdtemp` makes a folder that its owner alone may enter. Opened up, it lets the nobody user
    // reach the file, so the refusal comes from the file's own mode 0000 and not from the folder.
    chmod(folder, 0755);
    std::string path = std::string(folder) + "/0030-locked.md";
    ASSERT_EQ(base::write_entire_file(path, "---\n{\"title\": \"Locked\"}\n---\n", 0000), 0);
    // Gives a bool instead of using EXPECT, since as root it runs in a forked child whose recorded
    // failures would not reach this process.
    auto check = [&] {
        bool ok = true;
        for (const varnel::Task& t : {varnel::read_task(path), varnel::read_task_header(path)})
            ok = ok && t.error == "Could not read the file: Permission_Denied" &&
                 t.label == "0030 \xE2\x80\x94 locked" && t.fields.title.empty();
        return ok;
    };
    store_tree::expect_unprivileged(check);
    // Removing the file works in spite of its mode, because deleting takes write permission on the
    // folder.
    base::remove_tree(folder);
}

TEST(Task, StoreDumpGolden) {
    // Runs the built `store_dump` program, which therefore has to exist before this test runs.
    std::string command = VARNEL_BUILD_DIR "/tests/store_dump --task " + fixtures + "0007-fix-login.md";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // 0 means that the program ended by itself with status 0. `pclose` waits for it, after the
    // loop has read its output to the end.
    EXPECT_EQ(pclose(pipe), 0);
    // The text is compared whole, so key order, indentation and the last newline count too. The id
    // 7 comes from the file name, while the title stays empty.
    EXPECT_EQ(out,
              "{\n"
              "  \"fields\": {\n"
              "    \"id\": 7,\n"
              "    \"title\": \"\",\n"
              "    \"status\": \"ready\",\n"
              "    \"hardness\": \"\",\n"
              "    \"area\": \"\",\n"
              "    \"tags\": [],\n"
              "    \"order\": 0,\n"
              "    \"blocked_by\": [],\n"
              "    \"created\": \"\",\n"
              "    \"started\": \"\",\n"
              "    \"finished\": \"\",\n"
              "    \"reason\": \"\",\n"
              "    \"running\": \"\",\n"
              "    \"branch\": \"\"\n"
              "  },\n"
              "  \"label\": \"0007 \xE2\x80\x94 fix-login\",\n"
              "  \"name\": \"0007-fix-login.md\",\n"
              "  \"body\": 28,\n"
              "  \"error\": \"\"\n"
              "}\n");
}

TEST(Task, Destroy) {
    varnel::Snapshot s;
    s.root = "/r";
    // The project is filled by position, so a change in the order of its fields has to be carried
    // over to this line.
    s.projects.push_back({"p", "/r/p", {varnel::read_task(fixtures + "0001-full.md")}, {}, {"todo"}, ""});
    varnel::destroy_snapshot(&s);
    EXPECT_TRUE(s.root.empty());
    EXPECT_TRUE(s.projects.empty());

    varnel::Task t = varnel::read_task(fixtures + "0001-full.md");
    varnel::destroy_task_fields(&t.fields);
    EXPECT_EQ(t.fields.id, 0);
    EXPECT_TRUE(t.fields.tags.empty());
    // The fields were already reset above, so this also runs `destroy_task` over a task that is
    // partly empty.
    varnel::destroy_task(&t);
    EXPECT_TRUE(t.text.empty() && t.label.empty() && t.path.empty());
}

}  // namespace
