// tests/varnel/skills/skills_pack_test.cpp: the pack's zip reader, every message from a zip with
// one fault, and the pack step: the digest first, then the zip, then the comparison with the
// index.
#include <gtest/gtest.h>

#include <functional>

#include "tests/varnel/skills/skills_fixture.h"
#include "varnel/skills/skills_index.h"
#include "varnel/skills/skills_pack.h"
#include "varnel/skills/skills_zip.h"

namespace {

using namespace varnel;
using skills_test::Zip_Entry;
using skills_test::Zip_Layout;
using skills_test::zip_build;

// The smallest base for the fault cases: with two entries a fault can sit in the second, after a
// good first one, and one name can repeat the other.
std::vector<Zip_Entry> two_entries() {
    return {skills_test::stored("varnel-a/SKILL.md", "alpha"), skills_test::stored("varnel-a/b.md", "beta")};
}

// Builds a zip from fresh entries and a fresh layout after the edit has changed them, so each case
// carries its own fault and nothing from the one before.
std::string with(const std::function<void(std::vector<Zip_Entry>&, Zip_Layout&)>& edit) {
    std::vector<Zip_Entry> entries = two_entries();
    Zip_Layout layout;
    edit(entries, layout);
    return zip_build(entries, layout);
}

TEST(SkillsZip, ReadsStoredEntriesInDirectoryOrder) {
    std::string zip = zip_build(two_entries());
    std::vector<Skills_Pack_Entry> entries;
    ASSERT_EQ(skills_zip_read(zip, &entries), "");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, "varnel-a/SKILL.md");
    EXPECT_EQ(entries[0].data, "alpha");
    EXPECT_EQ(entries[1].data, "beta");
    // The entries refer into the body: nothing is copied.
    EXPECT_GE(entries[1].data.data(), zip.data());
    EXPECT_LT(entries[1].data.data(), zip.data() + zip.size());
    // Without a comment the end record is the last 22 bytes of a zip. Its signature is stored low
    // byte first, as "PK" followed by 5 and 6.
    EXPECT_EQ(skills_zip_u32(zip, zip.size() - 22), 0x06054b50u);
}

TEST(SkillsZip, EveryFaultHasItsMessage) {
    using E = std::vector<Zip_Entry>;
    using L = Zip_Layout;
    std::string valid = zip_build(two_entries());
    struct Case {
        const char* name;
        std::string zip;
        std::string message;
    };
    // An end record takes 22 bytes, so 21 cannot hold one. Its comment length has 16 bits, so the
    // search may go back over 65535 bytes of comment, and 65536 bytes behind the record put it out
    // of reach. Offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and look valid, so
    // the bounds check must not add them in that width. A directory size may be larger than the
    // headers need, but not smaller.
    std::vector<Case> cases = {
        {"21 bytes", std::string(21, 'P'), "The skills pack is not a zip file."},
        {"no end record", std::string(100, 'x'), "The skills pack has no zip index."},
        {"a 65535-byte comment is searched over", with([](E&, L& l) { l.comment = std::string(65535, 'c'); }), ""},
        {"an end record further back than any comment",
         with([](E&, L& l) { l.after = std::string(65536, 'z'); }), "The skills pack has no zip index."},
        {"bytes after the comment", with([](E&, L& l) { l.comment = "hi"; l.after = "tail"; }), ""},
        {"a comment longer than the file", with([](E&, L& l) { l.comment_length = 10; }),
         "The skills pack's zip index is cut short."},
        {"no entries", with([](E&, L& l) { l.count = 0; }), "The skills pack has an unexpected number of files."},
        {"513 entries", with([](E&, L& l) { l.count = 513; }), "The skills pack has an unexpected number of files."},
        {"a directory past the end", with([](E&, L& l) { l.directory_size = 0xFFFFFF00; }),
         "The skills pack's zip index is out of bounds."},
        {"a directory offset near 4 GiB", with([](E&, L& l) { l.directory_offset = 0xFFFFFFF0; l.directory_size = 0x20; }),
         "The skills pack's zip index is out of bounds."},
        {"a header cut short", with([](E&, L& l) { l.count = 3; }), "The skills pack's zip index is cut short."},
        {"a bad directory signature", with([](E& e, L&) { e[1].central_signature = 0x02014b51; }),
         "The skills pack's zip index is malformed."},
        {"an encrypted entry", with([](E& e, L&) { e[0].flags = 1; }), "The skills pack is encrypted."},
        {"a deflated entry", with([](E& e, L&) { e[0].method = 8; }),
         "The skills pack is compressed; this Varnel only reads stored entries."},
        {"sizes that disagree", with([](E& e, L&) { e[1].compressed_size = 3; }), "The skills pack's entry sizes disagree."},
        {"a file comment past the end", with([](E& e, L&) { e[1].comment_length = 0xFFFF; }),
         "The skills pack's zip index is cut short."},
        {"a directory size of 0", with([](E&, L& l) { l.directory_size = 0; }),
         "The skills pack's zip index is malformed."},
        {"a folder entry", with([](E& e, L&) { e[0].name = "varnel-a/"; e[0].data = ""; }),
         "The skills pack has an unsafe path: varnel-a/"},
        {"a climbing path", with([](E& e, L&) { e[1].name = "varnel-a/../../x"; }),
         "The skills pack has an unsafe path: varnel-a/../../x"},
        {"a local header past the end", with([](E& e, L&) { e[1].local_offset = 0xFFFFFFF0; }),
         "The skills pack's entry header is malformed."},
        {"a bad local signature", with([](E& e, L&) { e[1].local_signature = 0; }),
         "The skills pack's entry header is malformed."},
        {"a local extra field running past the end", with([](E& e, L&) { e[1].local_extra_length = 0xFFFF; }),
         "The skills pack's entry runs past its end."},
        {"a wrong CRC", with([](E& e, L&) { e[1].crc = 1; }), "The skills pack's varnel-a/b.md does not match its checksum."},
        {"a name twice", with([](E& e, L&) { e[1].name = e[0].name; e[1].data = e[0].data; }),
         "The skills pack repeats varnel-a/SKILL.md."},
        {"a larger directory size is accepted", with([](E&, L& l) { l.directory_size = 500; l.after = std::string(500, 'p'); }),
         ""},
    };
    // The directory size counted short of the headers it holds.
    {
        // Added apart from the table because the true directory size has to be read from a
        // finished zip first.
        std::vector<Zip_Entry> entries = two_entries();
        std::string zip = zip_build(entries);
        Zip_Layout short_directory;
        // The directory size stands 12 bytes into the end record, which starts 22 bytes before the
        // end. One less than the true size puts the end of the last header just outside.
        short_directory.directory_size = skills_zip_u32(zip, zip.size() - 22 + 12) - 1;
        cases.push_back({"a smaller directory size", zip_build(entries, short_directory),
                         "The skills pack's zip index is malformed."});
    }
    for (const auto& c : cases) {
        std::vector<Skills_Pack_Entry> entries;
        EXPECT_EQ(skills_zip_read(c.zip, &entries), c.message) << c.name;
        if (!c.message.empty()) {
            // Holds also when the fault is in the second entry: the first, already found good,
            // must not be left behind for a caller to use.
            EXPECT_TRUE(entries.empty()) << c.name;
        }
    }
}

TEST(SkillsZip, TheUnpackedTotalIsBounded) {
    // Three entries of 1 MiB each plus a last one of the given size, so the total can be set to
    // the byte.
    auto pack_of = [](size_t last) {
        std::vector<Zip_Entry> entries;
        for (int i = 0; i < 3; i++)
            entries.push_back(skills_test::stored("varnel-a/" + std::to_string(i), std::string(1 << 20, 'a' + i)));
        entries.push_back(skills_test::stored("varnel-a/last", std::string(last, 'z')));
        return zip_build(entries);
    };
    std::vector<Skills_Pack_Entry> entries;
    // 3 x 1048576 + 1048576 is 4194304 bytes, the most that is accepted; one byte more is refused.
    // The zip is a temporary that ends with this statement, so the entries must not be read
    // afterwards and the message alone is compared.
    EXPECT_EQ(skills_zip_read(pack_of(1 << 20), &entries), "");
    EXPECT_EQ(skills_zip_read(pack_of((1 << 20) + 1), &entries), "The skills pack is too large once unpacked.");
}

TEST(SkillsPack, TheDigestComesFirstThenTheZipThenTheIndex) {
    skills_test::Pack pack = skills_test::pack_make();
    Skills_Index index;
    ASSERT_EQ(skills_index_read(true, pack.index, "h", &index), "");

    // Re-packs the files with one change, with the index's file list and the new zip's digest.
    auto repacked = [&](const std::function<void(std::vector<Zip_Entry>&)>& edit) {
        // README.md takes position 0, so the pack's files start at 1: e[1] in the cases is
        // varnel-start/SKILL.md, and pop_back removes varnel-init/SKILL.md.
        std::vector<Zip_Entry> entries{skills_test::stored("README.md", "r")};
        for (const auto& [path, content] : pack.files) entries.push_back(skills_test::stored(path, content));
        edit(entries);
        return zip_build(entries);
    };
    struct Case {
        const char* name;
        std::string zip;
        std::string message;
    };
    std::string changed = pack.zip;
    // Flips a single bit and keeps the length, so nothing but the digest has to notice it.
    changed[changed.size() / 2] ^= 1;
    // The changed file gets a matching CRC when the zip is built, so the zip reader accepts it and
    // the index's digest for that file is what catches it. README.md and LICENSE may be in the
    // pack without being listed; other top-level files may not. An unknown folder is named as a
    // folder, while an extra file in a known skill is named by its full path.
    const Case cases[] = {
        {"the pack", pack.zip, ""},
        {"one byte changed", changed, "The pack does not match the website's checksum."},
        {"a missing file", repacked([](auto& e) { e.pop_back(); }), "The pack is missing varnel-init/SKILL.md."},
        {"a listed file changed with its CRC", repacked([](auto& e) { e[1].data += "!"; }),
         "varnel-start/SKILL.md does not match its checksum."},
        {"a LICENSE besides", repacked([](auto& e) { e.push_back(skills_test::stored("LICENSE", "MIT")); }), ""},
        {"another top-level file", repacked([](auto& e) { e.push_back(skills_test::stored("NOTES.md", "n")); }),
         "The pack has an unexpected file: NOTES.md"},
        {"an unknown folder", repacked([](auto& e) { e.push_back(skills_test::stored("varnel-x/SKILL.md", "x")); }),
         "The pack has an unexpected folder: varnel-x"},
        {"an unlisted file", repacked([](auto& e) { e.push_back(skills_test::stored("varnel-init/extra.md", "x")); }),
         "The pack has an unlisted file: varnel-init/extra.md"},
        {"a zip fault", repacked([](auto& e) { e[0].method = 8; }),
         "The skills pack is compressed; this Varnel only reads stored entries."},
    };
    for (const auto& c : cases) {
        // A copy, because the digest is set per case and must not carry over to the next.
        Skills_Index checked = index;
        // Each repacked zip gets its own digest, or it would stop at the first check and never
        // reach the one it is meant for. The changed pack keeps the digest from the index, and
        // that mismatch is its case.
        if (c.zip != changed) checked.sha256 = skills_test::sha256_hex(c.zip);
        std::vector<Skills_Pack_Entry> entries;
        EXPECT_EQ(skills_pack_check(true, c.zip, checked, &entries), c.message) << c.name;
        // Entries come back exactly when there is no message, so a caller cannot install from a
        // refused pack.
        EXPECT_EQ(entries.empty(), !c.message.empty()) << c.name;
    }
    std::vector<Skills_Pack_Entry> entries;
    // The zip and index passed here are good, which shows that a failed download is reported
    // without regard to the body.
    EXPECT_EQ(skills_pack_check(false, pack.zip, index, &entries),
              "Could not download the skills pack.\nTry again, or download the zip.");
}

TEST(SkillsPack, Sha256OfKnownTexts) {
    // The digests are written out instead of computed by the test, so a hashing error cannot
    // cancel out on both sides of the comparison. They are lower-case, the form skills_hex_ok
    // demands.
    EXPECT_EQ(skills_sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(skills_sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
