// tests/varnel/skills/skills_install_test.cpp: installing into a skills folder (fresh, up to date,
// kept, replaced with a backup, links and files left alone, failures and what they leave), the
// summary texts and how paths are shown.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include "base/fs.h"
#include "base/path.h"
#include "tests/varnel/skills/skills_fixture.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/skills/skills_install.h"
#include "varnel/skills/skills_install_internal.h"
#include "varnel/skills/skills_pack.h"
#include "varnel/store/roots.h"

namespace {

using namespace varnel;

// A verified pack and a folder tree to install it into; HOME is the tree's root, so the
// messages show paths as "~/...".
struct Install : ::testing::Test {
    store_tree::Tree tree;
    // Declared before the entries and left unchanged by the tests, because the entries' data
    // refers into this zip's bytes instead of owning a copy.
    skills_test::Pack pack = skills_test::pack_make();
    Skills_Index index;
    std::vector<Skills_Pack_Entry> entries;
    std::string old_home;

    void SetUp() override {
        // The index comes first, since the pack check compares the zip with it. Both must succeed
        // before a test body runs, so an install failure is never a bad fixture in disguise.
        ASSERT_EQ(skills_index_read(true, pack.index, "h", &index), "");
        ASSERT_EQ(skills_pack_check(true, pack.zip, index, &entries), "");
        // Copied into a string before HOME is overwritten, as the pointer from getenv may not
        // survive the setenv.
        if (const char* h = std::getenv("HOME")) old_home = h;
        ::setenv("HOME", tree.root().c_str(), 1);
    }
    void TearDown() override {
        ::setenv("HOME", old_home.c_str(), 1);
        // The hook is global, so one left in place would also run in the installs of later tests.
        skills_install_before_rename = nullptr;
    }

    // Installs the checked pack into the tree's "dest". An empty backup_root is passed on as
    // empty, meaning there is no data folder; other values are taken relative to the tree.
    std::string install(bool replace, Skills_Install_Counts* counts, std::string backup_root = "data/skills-backup") {
        return skills_install_into(tree.path("dest"), backup_root.empty() ? "" : tree.path(backup_root), index, replace,
                                   entries, counts);
    }
    // Builds the summary from the counts of a run, the way to check numbers and wording against
    // each other.
    std::string message(const Skills_Install_Counts& c) {
        return skills_result_message(tree.path("dest"), c.backup, c.added, c.replaced, c.up_to_date, c.kept, c.symlinked);
    }
    // The names in a folder, staging folders included.
    std::vector<std::string> names(std::string_view folder) {
        std::vector<base::File_Info> list;
        base::list_folder(tree.path(folder), &list);
        std::vector<std::string> out;
        for (const auto& e : list) out.push_back(e.name);
        // A folder listing comes in no fixed order, so it is sorted to compare with a literal
        // list.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Ends the summary when at least one skill was added or replaced. A run that wrote nothing does
// not ask for a restart.
const char* const restart = "\nRestart or reload your agent,\nthen run /varnel-init in a project.";

TEST_F(Install, AFreshFolderGetsEverySkillAndTheSameRunTwiceWritesNothing) {
    Skills_Install_Counts counts;
    ASSERT_EQ(install(false, &counts), "");
    EXPECT_EQ(counts.added, 2);
    EXPECT_EQ(counts.backup, "");
    EXPECT_EQ(message(counts), std::string("Added 2 skills to ~/dest.") + restart);
    EXPECT_EQ(names("dest"), (std::vector<std::string>{"varnel-init", "varnel-start"}));  // no staging left
    for (const auto& [path, content] : pack.files) EXPECT_EQ(tree.read("dest/" + path), content) << path;
    // A README.md may sit at the top of a pack, but it belongs to no skill and is not installed.
    EXPECT_FALSE(base::path_exists(tree.path("dest/README.md")));
    struct stat st;
    ASSERT_EQ(::stat(tree.path("dest/varnel-init/SKILL.md").c_str(), &st), 0);
    // Asks for no permission bit outside 0644 instead of for 0644 itself, because the umask may
    // take bits away: 0600 passes, while 0755 would leave 0111 and fail.
    EXPECT_EQ(st.st_mode & 0777 & ~0644, 0u);

    // An extra file in a skill folder does not make it differ.
    tree.file("dest/varnel-init/mine.md", "mine");
    // One second after the epoch, in nanoseconds. Writing the file again would give it the current
    // time, so this value still being there proves the skip.
    tree.touch("dest/varnel-start/SKILL.md", 1'000'000'000);
    // Replacing is turned on to show that identical skills are left alone even then.
    ASSERT_EQ(install(true, &counts), "");
    // The same struct held 2 added skills from the first run, so this also shows that the counts
    // start again with each install.
    EXPECT_EQ(counts.added + counts.replaced, 0);
    EXPECT_EQ(counts.up_to_date, 2);
    EXPECT_EQ(message(counts), "The skills in ~/dest are up to date.");
    base::File_Info info;
    ASSERT_EQ(base::stat_path(tree.path("dest/varnel-start/SKILL.md"), &info), 0);
    EXPECT_EQ(info.mtime_ns, 1'000'000'000);  // not written again
    // The backup folder is not created until there is something to put in it.
    EXPECT_FALSE(base::path_exists(tree.path("data/skills-backup")));
}

TEST_F(Install, ADifferingFolderIsKeptOrMovesToTheBackup) {
    Skills_Install_Counts counts;
    tree.file("dest/varnel-start/SKILL.md", "my own edit");
    // The pack's file order matters here: files[0] is varnel-start/SKILL.md and files[2] is
    // varnel-init/SKILL.md. One skill thus differs and the other matches.
    tree.file("dest/varnel-init/SKILL.md", pack.files[2].second);
    ASSERT_EQ(install(false, &counts), "");
    EXPECT_EQ(counts.kept, 1);
    EXPECT_EQ(counts.up_to_date, 1);
    EXPECT_EQ(message(counts), "Nothing was added to ~/dest.\nKept 1 that differ; turn on Replace existing to update them.");
    EXPECT_EQ(tree.read("dest/varnel-start/SKILL.md"), "my own edit");

    // Runs on the same tree as before, so the kept folder is now the one to replace.
    ASSERT_EQ(install(true, &counts), "");
    EXPECT_EQ(counts.replaced, 1);
    ASSERT_FALSE(counts.backup.empty());
    // Each run with replacements gets a folder of its own directly below the backup root, and the
    // count struct names that folder, not the root.
    EXPECT_EQ(base::path_dir(counts.backup), tree.path("data/skills-backup"));
    EXPECT_EQ(tree.read("dest/varnel-start/SKILL.md"), pack.files[0].second);
    // The tree reads paths relative to its root, so the root and the slash after it are cut off,
    // hence the + 1. The next step keeps the slash to get "~/data/...".
    EXPECT_EQ(tree.read(counts.backup.substr(tree.root().size() + 1) + "/varnel-start/SKILL.md"), "my own edit");
    std::string shown_backup = "~" + counts.backup.substr(tree.root().size());
    EXPECT_EQ(message(counts), "Replaced 1 skill in ~/dest.\nThe old copies are in " + shown_backup + "." + restart);
    EXPECT_EQ(names("dest"), (std::vector<std::string>{"varnel-init", "varnel-start"}));
}

TEST_F(Install, LinksAndFilesNamedLikeASkillAreLeftAlone) {
    tree.folder("elsewhere");
    // The link leads to an existing empty folder, so an install that followed it would leave files
    // there.
    tree.link("dest/varnel-start", tree.path("elsewhere"));
    tree.file("dest/varnel-init", "a plain file");
    Skills_Install_Counts counts;
    // Replacing is on, the mode that would otherwise move a differing skill away.
    ASSERT_EQ(install(true, &counts), "");
    EXPECT_EQ(counts.symlinked, 1);
    // The plain file counts as kept, separately from the link, which has its own count and its own
    // line in the summary.
    EXPECT_EQ(counts.kept, 1);
    EXPECT_EQ(counts.added + counts.replaced, 0);
    EXPECT_EQ(message(counts),
              "Nothing was added to ~/dest.\nKept 1 that differ; turn on Replace existing to update them."
              "\nLeft 1 symlinked skill alone.");
    EXPECT_TRUE(names("elsewhere").empty());
    EXPECT_EQ(tree.read("dest/varnel-init"), "a plain file");
}

TEST_F(Install, AFifoInASkillFolderNeverBlocksTheComparison) {
    // Opening a FIFO to read normally waits for a writer, and none ever comes here. A comparison
    // that opened it like a regular file would hang the test instead of failing it.
    tree.fifo("dest/varnel-start/SKILL.md");
    tree.file("dest/varnel-init/SKILL.md", pack.files[2].second);
    Skills_Install_Counts counts;
    ASSERT_EQ(install(false, &counts), "");
    EXPECT_EQ(counts.kept, 1);
    EXPECT_EQ(counts.up_to_date, 1);
}

TEST_F(Install, RefusalsChangeNothing) {
    Skills_Install_Counts counts;
    tree.file("dest", "not a folder");
    EXPECT_EQ(install(false, &counts), "~/dest is not a folder.");
    // Clears the way, so that the next part can have a folder of the same name.
    tree.remove("dest");

    tree.file("dest/varnel-start/SKILL.md", "my own edit");
    EXPECT_EQ(install(true, &counts, ""), "Varnel has no data folder to keep the replaced skills in.");
    // varnel-init is absent too and could have been added without any backup. That it was not
    // shows the refusal comes before the first change, not when the differing skill is reached.
    EXPECT_EQ(names("dest"), std::vector<std::string>{"varnel-start"});
    EXPECT_EQ(tree.read("dest/varnel-start/SKILL.md"), "my own edit");
}

TEST_F(Install, AFailureAfterTheBackupNamesWhereTheOldCopyIs) {
    tree.file("dest/varnel-start/SKILL.md", "my own edit");
    // Something appears where the old folder was, between its move and the new one's rename:
    // the rename never replaces it.
    static store_tree::Tree* the_tree;
    // Static, so that the lambda can reach it without a capture.
    the_tree = &tree;
    skills_install_before_rename = [](std::string_view skill) {
        // Creating the file also creates its folder again, so the rename meets a folder that is
        // not empty and fails.
        if (skill == "varnel-start") the_tree->file("dest/varnel-start/intruder", "x");
    };
    Skills_Install_Counts counts;
    std::string message = install(true, &counts);
    std::vector<std::string> runs = names("data/skills-backup");
    // The run folder's name is not known beforehand, so it is read from disk. More than one would
    // make runs[0] ambiguous.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(message, "Could not install varnel-start: Exist\nThe old copy is in ~/data/skills-backup/" + runs[0] +
                           "/varnel-start.");
    EXPECT_EQ(tree.read("data/skills-backup/" + runs[0] + "/varnel-start/SKILL.md"), "my own edit");
    // The intruder survives as well: neither the old copy nor the new one is forced over it.
    EXPECT_EQ(tree.read("dest/varnel-start/intruder"), "x");
    // Nothing is rolled back, and the staging folder is gone.
    EXPECT_EQ(names("dest"), std::vector<std::string>{"varnel-start"});
}

TEST(SkillsResult, MessageTable) {
    ::setenv("HOME", "/home/u", 1);
    struct Case {
        // In the order of the rows below, which differs from the call's: there the backup comes
        // before the counts.
        int64_t added, replaced, up_to_date, kept, symlinked;
        const char* backup;
        std::string text;
    };
    // The noun follows the total, so 1 added and 1 replaced make "skills". An empty backup drops
    // the line about old copies. Three skills up to date are reported as such on their own, but
    // with 2 links left alone the text turns to "Nothing was added".
    const Case cases[] = {
        {1, 0, 0, 0, 0, "", std::string("Added 1 skill to ~/s.") + restart},
        {1, 1, 0, 0, 0, "/home/u/b", std::string("Added 1 and replaced 1 skills in ~/s.\nThe old copies are in ~/b.") + restart},
        {0, 2, 0, 0, 0, "", std::string("Replaced 2 skills in ~/s.") + restart},
        {0, 0, 3, 0, 0, "", "The skills in ~/s are up to date."},
        {0, 0, 3, 0, 2, "", "Nothing was added to ~/s.\nLeft 2 symlinked skills alone."},
        {0, 0, 0, 0, 0, "", "Nothing was added to ~/s."},
        {2, 0, 0, 3, 1, "", std::string("Added 2 skills to ~/s.\nKept 3 that differ; turn on Replace existing to update them.\nLeft 1 symlinked skill alone.") + restart},
    };
    for (const auto& c : cases)
        EXPECT_EQ(skills_result_message("/home/u/s", c.backup, c.added, c.replaced, c.up_to_date, c.kept, c.symlinked),
                  c.text);
}

TEST(SkillsResult, PathsBelowHomeShowAsTilde) {
    // HOME must match up to a separator or the end of the path: "/home/uv/x" begins with the same
    // characters but names another folder. A backslash counts as a separator and is kept as
    // written.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u", "~"}, {"/home/u/x", "~/x"}, {"/home/u\\x", "~\\x"}, {"/home/uv/x", "/home/uv/x"}, {"/tmp/x", "/tmp/x"},
    };
    // A HOME written with a trailing separator names the same folder, as the folder labels take it.
    for (const char* home : {"/home/u", "/home/u/", "/home/u//"}) {
        ::setenv("HOME", home, 1);
        for (const auto& [path, text] : cases) {
            EXPECT_EQ(skills_path_text(path), text) << home << " " << path;
            // The folder labels have their own function, held to the same table so that one path
            // never shows in two ways.
            EXPECT_EQ(folder_display(path), text) << home << " " << path;
        }
    }
    ::setenv("HOME", "", 1);
    // With HOME empty nothing is shortened; taken as a prefix, it would match any path.
    EXPECT_EQ(skills_path_text("/home/u/x"), "/home/u/x");
}

}  // namespace
