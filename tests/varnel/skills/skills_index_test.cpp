// tests/varnel/skills/skills_index_test.cpp: the names and paths both the index and the pack
// check, and the index step: every message once, in the order of its checks.
#include <gtest/gtest.h>

#include <functional>

#include "base/json.h"
#include "tests/varnel/skills/skills_fixture.h"
#include "varnel/skills/skills_index.h"
#include "varnel/skills/skills_names.h"

namespace {

using namespace varnel;

// Each rule is tried directly with inputs at its edges, so a failure here points at the rule
// itself. The index cases further down show which message the same rule leads to.
TEST(SkillsNames, HexNamesAndPaths) {
    // The second argument is an exact length, not a minimum: with 4, three and five digits are
    // both refused. "09ag" has the right length, so its last letter alone fails it, and upper-case
    // hex is refused too.
    EXPECT_TRUE(skills_hex_ok("09af", 4));
    EXPECT_FALSE(skills_hex_ok("09AF", 4));
    EXPECT_FALSE(skills_hex_ok("09a", 4));
    EXPECT_FALSE(skills_hex_ok("09afe", 4));
    EXPECT_FALSE(skills_hex_ok("09ag", 4));

    // After the prefix at least one character must follow. "varnel--" passes because a dash counts
    // as such a character wherever it stands, while the two bytes of a UTF-8 letter do not.
    const std::pair<const char*, bool> names[] = {
        {"varnel-start", true}, {"varnel-a-9", true}, {"varnel--", true},
        {"varnel-", false},     {"varnel-Start", false}, {"varnel-a_b", false}, {"Varnel-a", false},
        {"other-a", false},     {"varnel-\xC3\xA9", false}, {"varnel-a b", false},
    };
    for (const auto& [name, ok] : names) EXPECT_EQ(skills_name_ok(name), ok) << name;

    // The NUL case needs its explicit length of 3: built from the bare literal, the string would
    // stop at "a", which is a valid path. The dot rule looks at whole components, so "a/.hidden"
    // passes while "a/./b" fails. A trailing or doubled slash fails as an empty component. The
    // length limit is inclusive: 200 bytes pass, 201 do not.
    const std::pair<std::string, bool> paths[] = {
        {"varnel-a/SKILL.md", true}, {"README.md", true}, {"a/b/c", true}, {"a/.hidden", true},
        {"", false}, {"/abs", false}, {"a\\b", false}, {std::string("a\0b", 3), false}, {"c:x", false},
        {"a//b", false}, {"a/", false}, {"./a", false}, {"a/./b", false}, {"a/../b", false}, {"..", false},
        {std::string(200, 'a'), true}, {std::string(201, 'a'), false},
    };
    for (const auto& [path, ok] : paths) EXPECT_EQ(skills_path_ok(path), ok) << path;

    std::string_view skill;
    EXPECT_TRUE(skills_path_skill("varnel-a/SKILL.md", &skill));
    EXPECT_EQ(skill, "varnel-a");
    // A path without a slash belongs to no skill, and neither does one whose first component is
    // empty, as in "/x".
    EXPECT_FALSE(skills_path_skill("README.md", &skill));
    EXPECT_FALSE(skills_path_skill("/x", &skill));
}

using Edit = std::function<void(base::Json_Value&)>;

// Gives the first member with this key, or adds one holding null, so an edit can use the same call
// for keys the index has and keys it lacks, such as "mirror". The pointer is into v and is meant
// to be used at once.
base::Json_Value* member(base::Json_Value& v, const char* key) {
    for (auto& m : v.members)
        if (m.key == key) return &m.value;
    return &base::json_add(&v, key, base::json_null());
}

// The value is captured by copy because the edit runs long after the case table is built. The key
// is kept as a bare pointer, so pass a string literal or something else that outlives the edit.
Edit set(const char* key, base::Json_Value value) {
    return [key, value](base::Json_Value& v) { *member(v, key) = value; };
}

// The default digest has the right form, 64 lower-case hex digits, but is the hash of no
// particular content. That is enough here, since the index step sees no file contents, and it
// keeps a case about a path free of a second fault.
Edit add_file(const std::string& path, const std::string& digest = std::string(64, 'a')) {
    return [path, digest](base::Json_Value& v) {
        base::Json_Value file = base::json_object();
        base::json_add(&file, "path", base::json_string(path));
        base::json_add(&file, "sha256", base::json_string(digest));
        base::json_push(member(v, "files"), std::move(file));
    };
}

// Adds the name without a file for it. A well-formed new name such as "varnel-bare" therefore gets
// as far as the missing SKILL.md.
Edit add_skill(const std::string& name) {
    return [name](base::Json_Value& v) { base::json_push(member(v, "skills"), base::json_string(name)); };
}

// Calls make with 0 to n - 1, so 513 skills become varnel-0 to varnel-512: distinct, well-formed
// names that leave the count as the first thing to complain about.
base::Json_Value strings(size_t n, const std::function<std::string(size_t)>& make) {
    base::Json_Value list = base::json_array();
    for (size_t i = 0; i < n; i++) base::json_push(&list, base::json_string(make(i)));
    return list;
}

TEST(SkillsIndex, EveryRuleInItsOrder) {
    skills_test::Pack pack = skills_test::pack_make();
    using base::json_string;
    struct Case {
        const char* name;
        Edit edit;
        // Empty when the edited index must be accepted.
        std::string message;
    };
    // Limits are tried on both sides: 92 + 4 bytes of archive name make 96 and pass, 93 + 4 make
    // 97 and fail. The date check looks at length and dashes, not digits, so "abcd-ef-gh" passes.
    // The 513 files are the pack's own 3 plus 510 added ones. Several edits break more than one
    // rule, such as 513 skills of which none has a SKILL.md, and the expected text is that of the
    // earlier check.
    const Case cases[] = {
        {"a valid index", [](base::Json_Value&) {}, ""},
        {"other keys are ignored", set("mirror", json_string("x")), ""},
        {"an upper-case commit", set("commit", json_string("0123456789ABCDEF0123456789abcdef01234567")),
         "The skills index has no git commit."},
        {"a commit of 39 digits", set("commit", json_string(std::string(39, 'a'))), "The skills index has no git commit."},
        {"a commit of 41 digits", set("commit", json_string(std::string(41, 'a'))), "The skills index has no git commit."},
        {"no date", set("date", json_string("2025-03-1")), "The skills index has no date."},
        {"a date without its second dash", set("date", json_string("2025-03/01")), "The skills index has no date."},
        {"a date of letters with both dashes", set("date", json_string("abcd-ef-gh")), ""},
        {"an archive of just .zip", set("archive", json_string(".zip")), ""},
        {"an archive ending in .ZIP", set("archive", json_string("pack.ZIP")), "The skills index names an unsafe archive."},
        {"an archive with a slash", set("archive", json_string("a/pack.zip")), "The skills index names an unsafe archive."},
        {"an archive with a backslash", set("archive", json_string("a\\pack.zip")), "The skills index names an unsafe archive."},
        {"an archive with two dots", set("archive", json_string("a..b.zip")), "The skills index names an unsafe archive."},
        {"an archive of 97 bytes", set("archive", json_string(std::string(93, 'a') + ".zip")),
         "The skills index names an unsafe archive."},
        {"an archive of 96 bytes", set("archive", json_string(std::string(92, 'a') + ".zip")), ""},
        {"no checksum", set("sha256", json_string("")), "The skills index has no checksum."},
        {"size 0", set("size", base::json_int(0)), "The skills index names an empty or oversized pack."},
        {"size one over", set("size", base::json_int(4194305)), "The skills index names an empty or oversized pack."},
        {"size at the limit", set("size", base::json_int(4194304)), ""},
        {"no skills", set("skills", base::json_array()), "The skills index lists no skills."},
        {"513 skills", set("skills", strings(513, [](size_t i) { return "varnel-" + std::to_string(i); })),
         "The skills index lists 513 skills, more than the 512 it may list."},
        {"no files", set("files", base::json_array()), "The skills index lists no files."},
        {"513 files", [](base::Json_Value& v) { for (int i = 0; i < 510; i++) add_file("varnel-init/f" + std::to_string(i))(v); },
         "The skills index lists 513 files, more than the 512 it may list."},
        {"the bare prefix", add_skill("varnel-"), "The skills index names an unsafe skill: varnel-"},
        {"an underscore", add_skill("varnel-a_b"), "The skills index names an unsafe skill: varnel-a_b"},
        {"a skill twice", add_skill("varnel-init"), "The skills index repeats varnel-init."},
        {"a dot component", add_file("varnel-init/./x"), "The skills index names an unsafe file: varnel-init/./x"},
        {"a doubled slash", add_file("varnel-init//x"), "The skills index names an unsafe file: varnel-init//x"},
        {"a trailing slash", add_file("varnel-init/x/"), "The skills index names an unsafe file: varnel-init/x/"},
        {"a file without a digest", add_file("varnel-init/x", "abc"), "The skills index has no checksum for varnel-init/x."},
        {"README.md listed", add_file("README.md"), "The skills index names a file outside a skill: README.md"},
        {"a file of an unknown skill", add_file("varnel-other/SKILL.md"),
         "The skills index names a file outside a skill: varnel-other/SKILL.md"},
        {"a file twice", add_file("varnel-init/SKILL.md"), "The skills index repeats varnel-init/SKILL.md."},
        {"a skill without SKILL.md", add_skill("varnel-bare"), "The pack has no varnel-bare/SKILL.md."},
    };
    for (const auto& c : cases) {
        base::Json_Value value;
        // Parsed anew for each case, so that edits do not pile up.
        ASSERT_TRUE(base::json_parse(pack.index, &value).ok());
        c.edit(value);
        Skills_Index index;
        // A marker that no valid commit can equal, to show below whether the call wrote to the
        // index.
        index.commit = "kept";
        // The edited value goes back to text first, so the reader takes the same way in as for a
        // downloaded body.
        std::string message = skills_index_read(true, base::json_text(value), "site.example", &index);
        EXPECT_EQ(message, c.message) << c.name;
        if (c.message.empty()) {
            EXPECT_EQ(index.commit, skills_test::test_commit) << c.name;
        } else {
            EXPECT_EQ(index.commit, "kept") << c.name;  // a refused index replaces nothing
        }
    }
}

TEST(SkillsIndex, ReadingFailures) {
    skills_test::Pack pack = skills_test::pack_make();
    Skills_Index index;
    // The body passed here is a valid index, yet the failed fetch decides the message. The host is
    // shown as given, port included.
    EXPECT_EQ(skills_index_read(false, pack.index, "site.example:8443", &index),
              "Could not reach site.example:8443.\nCheck your connection, or download the zip.");
    // The site answered, with more than an index may hold.
    EXPECT_EQ(skills_index_read(false, "", "site.example", &index, true),
              "The website's skills index is too large: it has more than the 262144 bytes an index may have.");
    const std::string invalid = "The website's skills index is not valid JSON.";
    // Dropping the index's opening brace and putting a new one with a commit in front leaves two
    // "commit" keys in one object.
    std::string twice = "{\"commit\": \"a\", " + pack.index.substr(1);
    // Cuts the last two bytes, which must include the closing brace, and closes the object again
    // after a trailing comma. The byte-order mark and the line comment go in front.
    std::string json5 = "\xEF\xBB\xBF// the pack\n" + pack.index.substr(0, pack.index.size() - 2) + ",\n}";
    // Types are checked before the index rules: the object with a string as its size also lacks a
    // commit, but is reported as invalid. "{}" is well-formed, so it reaches the first rule.
    const std::pair<std::string, std::string> cases[] = {
        {"{", invalid},
        {twice, invalid},                           // a key given twice
        {R"({"size": "12"})", invalid},             // a value of the wrong type
        {R"({"files": [{"path": 1}]})", invalid},
        {std::string(200, '[') + std::string(200, ']'), invalid},  // deeper than the reader allows
        {json5, ""},                                // JSON5 with a byte-order mark reads
        {"{}", "The skills index has no git commit."},
    };
    for (const auto& [body, message] : cases) EXPECT_EQ(skills_index_read(true, body, "h", &index), message) << body;
}

}  // namespace
