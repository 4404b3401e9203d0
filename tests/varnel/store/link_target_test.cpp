// tests/varnel/store/link_target_test.cpp: link destinations and inline-code paths turned into
// clean relative paths or refused; percent decoding; Markdown documents found inside a root.
#include <algorithm>
#include <cctype>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/path.h"
#include "base/percent.h"
#include "base/text.h"

#include "tests/varnel/store/store_tree.h"
#include "varnel/store/link_target.h"

namespace {

using varnel::link_target_resolve;

// The text is a std::string because one case holds a NUL byte, where a C string would end. link
// tells a link's destination from a path in inline code, which follows stricter rules.
struct Resolve_Case {
    const char* name;
    const char* base;
    std::string text;
    bool link;
    const char* out;  // nullptr: refused
};

// Several texts appear in pairs that differ in one point: extensions of 10 and 11 letters, or a
// blank that is allowed in a link but not in code. The raw NUL case passes its length, 11, since
// the literal would otherwise stop after docs/a.
const Resolve_Case resolve_cases[] = {
    {"beside the task", "docs/tasks", "0007-login.md", true, "docs/tasks/0007-login.md"},
    {"up one folder", "docs/tasks", "../archive/0003-old.md", true, "docs/archive/0003-old.md"},
    {"out of the tree", "docs/tasks", "../../../x/y.md", true, nullptr},
    {"leading ./ and a fragment", "docs/tasks", " ./0007-login.md#notes ", true, "docs/tasks/0007-login.md"},
    {"a query", "docs/tasks", "0007-login.md?plain=1", true, "docs/tasks/0007-login.md"},
    {"web address", "docs/tasks", "https://example.com/a.md", true, nullptr},
    {"mail", "docs/tasks", "mailto:me@example.com", true, nullptr},
    {"code with a scheme", "", "https://example.com/a.md", false, nullptr},
    {"percent-encoded blank", "", "My%20Notes.md", true, "My Notes.md"},
    {"blank in code", "", "docs/My Notes.md", false, nullptr},
    {"code without a slash", "", "notes.md", false, nullptr},
    {"code with a line", "proj", "src/layout.cfg:120", false, "proj/src/layout.cfg"},
    {"code with line and column", "", "src/app.go:12:5", false, "src/app.go"},
    {"code with a line range", "", "src/app.go:12-20", false, "src/app.go"},
    {"a colon inside the path", "", "a:b/c.md", false, nullptr},
    {"colon in a link", "", "a:b/c.md", true, nullptr},
    {"trailing slash", "", "docs/", false, nullptr},
    {"no extension", "", "docs/README", false, nullptr},
    {"two extensions", "", "docs/a.tar.gz", false, "docs/a.tar.gz"},
    {"extension of 10", "", "docs/a.abcdefghij", false, "docs/a.abcdefghij"},
    {"extension of 11", "", "docs/a.abcdefghijk", false, nullptr},
    {"hyphen in the extension", "", "docs/a.t-z", false, nullptr},
    {"hidden file", "", "docs/.env", false, nullptr},
    {"dot at the end", "", "docs/a.", false, nullptr},
    {"absolute", "", "/etc/passwd.txt", true, nullptr},
    {"home", "", "~/notes.md", true, nullptr},
    {"decoded to absolute", "", "%2Fetc/a.md", true, nullptr},
    {"only a fragment", "", "#top", true, nullptr},
    {"link punctuation", "", "it's (draft) & more, v2.md", true, "it's (draft) & more, v2.md"},
    {"punctuation in code", "", "src/it's.md", false, nullptr},
    {"non-ASCII name", "", "docs/\xc3\xa9t\xc3\xa9.md", false, "docs/\xc3\xa9t\xc3\xa9.md"},
    {"a decoded NUL names nothing", "", "docs/a%00b.md", true, nullptr},
    {"a raw NUL names nothing", "", std::string("docs/a\0b.md", 11), true, nullptr},
    {"other bytes", "", "docs/a%22b.md", true, nullptr},
    {"absolute base", "/srv/other/proj", "0007.md", true, "/srv/other/proj/0007.md"},
};

TEST(Link_Target, Resolve) {
    for (const auto& c : resolve_cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that a refusal that leaves the old text in place fails the check:
        // out must be empty whenever the answer is false.
        std::string out = "stale";
        const bool ok = link_target_resolve(c.base, c.text, c.link, &out);
        EXPECT_EQ(ok, c.out != nullptr);
        EXPECT_EQ(out, c.out ? c.out : "");
    }
}

// Joining and cleaning element by element gives what path_join gives.
TEST(Link_Target, JoinAgreesWithPathJoin) {
    const char* bases[] = {"", ".", "a", "a/b", "a/b/c", "/srv/p", "/", "../up", "a//b/./c"};
    const char* parts[] = {"..", ".", "x", "y", "", "z.d"};
    // A fixed seed gives the same texts on each run, so a failure comes back when the test is run
    // again.
    std::mt19937 random(11);
    for (int round = 0; round < 5000; round++) {
        std::string value;
        // Up to four elements, each with its slash; the empty one yields a double slash, or a
        // leading one when it comes first. The file name added after them passes the byte and
        // extension checks, so only the path itself can lead to a refusal.
        for (int n = int(random() % 5); n > 0; n--) value += std::string(parts[random() % std::size(parts)]) + "/";
        value += "f.md";
        const std::string base = bases[random() % std::size(bases)];
        std::string expected = base::path_join(base, value);
        // An empty expected text stands for a refusal. From a, ../../f.md joins to ../f.md and is
        // refused, while from a/b, ../x/f.md gives a/x/f.md.
        if (expected == "." || expected == ".." || expected.starts_with("../") || value[0] == '/') expected.clear();
        std::string out;
        link_target_resolve(base, value, true, &out);
        EXPECT_EQ(out, expected) << base << " + " << value;
    }
}

// The resolve written plainly: each byte asked of the allowed lists, the elements and the
// extension found by the path helpers, and the value always joined and cleaned element by
// element. The library's one pass must give the same for every text.
bool resolve_plain(std::string_view base, std::string_view text, bool from_link, std::string* out) {
    out->clear();
    // When the character is missing, find gives npos and the minimum turns that into the full
    // length, so the text stays whole.
    const auto cut_at = [](std::string_view t, char c) { return t.substr(0, std::min(t.find(c), t.size())); };
    std::string_view value = cut_at(base::trim_ascii(text), '#');
    // value becomes a view into this string once a link is decoded, so it has to outlive the block
    // below.
    std::string decoded;
    if (from_link) {
        if (value.find("://") != std::string_view::npos || value.starts_with("mailto:")) return false;
        // Fragment and query are cut before decoding, so an escaped # or ? does not cut the text;
        // it turns up as a byte of the path and is refused below.
        value = cut_at(value, '?');
        if (value.find('%') != std::string_view::npos) value = decoded = base::percent_decode(value);
    } else {
        if (value.find('/') == std::string_view::npos) return false;
        // One round takes off the column and the next the line: src/app.go:12:5 becomes
        // src/app.go:12 and then src/app.go. A third number stays, and its colon is refused with
        // the other bytes.
        for (int round = 0; round < 2; round++) {
            const size_t colon = value.rfind(':');
            if (colon == std::string_view::npos || colon + 1 == value.size()) break;
            // The hyphen lets a range such as :12-20 go as one suffix. Anything else after the
            // colon ends the loop and leaves the colon for the byte check.
            if (value.substr(colon + 1).find_first_not_of("0123456789-") != std::string_view::npos) break;
            value = value.substr(0, colon);
        }
    }
    // Checked after decoding, so %2Fetc/a.md counts as absolute. The test for empty comes first
    // because the others read the first byte.
    if (value.empty() || value[0] == '/' || value[0] == '~') return false;
    // The limit of 0x80 keeps the answer to ASCII whatever the locale says, and the unsigned type
    // keeps isalnum within the values it accepts.
    const auto alnum = [](unsigned char c) { return std::isalnum(c) != 0 && c < 0x80; };
    // Bytes from 0x80 up pass without a look at whether they form valid UTF-8. A NUL, a colon, a
    // percent sign or a backslash is refused in links and in code alike.
    for (unsigned char c : value) {
        const bool ok = alnum(c) || c >= 0x80 || std::string_view("+-./@_").find(char(c)) != std::string_view::npos ||
                        (from_link && std::string_view(" &'(),").find(char(c)) != std::string_view::npos);
        if (!ok) return false;
    }
    const std::string_view name = base::path_base(value);
    const size_t dot = name.rfind('.');
    // A dot at the start is a hidden file's and not an extension's, and 1 to 10 bytes have to
    // follow the last dot. For a.tar.gz only gz is looked at.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size() || name.size() - dot - 1 > 10) return false;
    for (unsigned char c : name.substr(dot + 1))
        if (!alnum(c)) return false;
    *out = base::path_join(base, value);
    // The value may climb with .. as long as the joined path stays inside; the check is made on
    // the cleaned result, and out is emptied again because it has already been written.
    if (*out == "." || *out == ".." || out->starts_with("../")) {
        out->clear();
        return false;
    }
    return true;
}

// Texts made of the pieces the checks look at (every kind of element, the allowed and
// refused bytes of links and code, fragments, queries, escapes, line suffixes, extensions
// long and short), under clean and unclean folders, read as links and as code.
TEST(Link_Target, ResolveAgreesWithThePlainChecks) {
    // The unclean folders matter here: a//b/./c and a/b/ have to be cleaned in the result even
    // when the text itself needs no cleaning.
    const char* bases[] = {"", ".", "a", "proj/docs/tasks", "/srv/p", "/", "../up", "a//b/./c", "a/b/"};
    const char* names[] = {"/", "..", ".", "x", "0007-login", "-", "@", "+", "_", "\xc3\xa9", " ", "(", "'"};
    const char* others[] = {"&", ",", "%20", "%2F", "%00", "%2e", "#f", "?q=1", ":", ":12", ":3-4", "~", "\"", "\t",
                            "://", "mailto:", "*", "\\"};
    const char* ends[] = {".md", ".go", ".abcdefghij", ".abcdefghijk", ".", ".t-z", "", ".md:12", ".md#a", ".MD"};
    std::mt19937 random(52);
    // Counted because two functions that refused every text would agree as well. 40000 rounds read
    // in two ways give 80000 answers.
    int refused = 0, resolved = 0;
    for (int round = 0; round < 40000; round++) {
        std::string text;
        // One to seven pieces, five in six of them drawn from the names, since a single refused
        // byte is enough to lose a text and too few would resolve otherwise.
        for (int n = 1 + int(random() % 7); n > 0; n--)
            text += random() % 6 ? names[random() % std::size(names)] : others[random() % std::size(others)];
        text += ends[random() % std::size(ends)];
        const std::string base = bases[random() % std::size(bases)];
        // The same text is read both ways, since a blank, a query or a line suffix is judged
        // differently in each.
        for (const bool link : {true, false}) {
            std::string out = "stale", expected = "stale";
            const bool ok = link_target_resolve(base, text, link, &out);
            const bool expected_ok = resolve_plain(base, text, link, &expected);
            EXPECT_EQ(ok, expected_ok) << base << " + " << text << (link ? " (link)" : " (code)");
            EXPECT_EQ(out, expected) << base << " + " << text << (link ? " (link)" : " (code)");
            (ok ? resolved : refused) += 1;
        }
    }
    // The pieces reach both answers often.
    EXPECT_GT(resolved, 5000);
    EXPECT_GT(refused, 5000);
}

TEST(Link_Target, PercentDecode) {
    struct Case {
        const char* in;
        std::string out;
    };
    // An escape without two hex digits stays as written. In 100%%41 the first percent sign is
    // followed by another, so it is kept, and %41 after it becomes A. The expected value is a
    // std::string so that a decoded zero byte can be compared.
    const Case cases[] = {
        {"plain", "plain"},      {"%41%42", "AB"},     {"a%", "a%"},    {"a%4", "a%4"},
        {"%zz%4g", "%zz%4g"},    {"%e2%80%a6", "\xe2\x80\xa6"},        {"%00", std::string("\0", 1)},
        {"100%%41", "100%A"},
    };
    for (const auto& c : cases) EXPECT_EQ(base::percent_decode(c.in), c.out) << c.in;
    // Dropped paths end at a decoded zero byte instead.
    EXPECT_EQ(base::percent_decode("/a%00b", true), "/a");
}

// Unlike the resolve above, this one looks at the disk: the file has to exist, be a Markdown
// document of limited size and have a path inside the root.
TEST(Link_Target, DocumentsInsideTheRoot) {
    store_tree::Tree tree;
    tree.file("proj/README.md", "# Read me\n");
    tree.file("proj/docs/guide.md", "beside\n");
    tree.file("proj/guide.md", "at the root\n");
    tree.file("proj/docs/NOTES.MD", "upper case\n");
    tree.folder("proj/docs/folder.md");
    // One byte over 1 MiB is refused, while exact.md with 1 MiB to the byte is still accepted, so
    // the limit includes its own value.
    tree.file("proj/docs/big.md", std::string((1 << 20) + 1, 'x'));
    tree.file("proj/docs/exact.md", std::string(1 << 20, 'x'));
    tree.file("outside.md", "not in the root\n");
    // The link's own path is inside the root and its target outside.
    tree.link("proj/docs/away.md", tree.path("outside.md"));
    const std::string root = tree.path("proj"), docs = tree.path("proj/docs");

    struct Case {
        const char* text;
        const char* found;  // relative to the tree; nullptr: refused
    };
    // guide.md exists in both places, so finding the one in docs shows which is tried first;
    // README.md exists only at the root and shows the second try.
    const Case cases[] = {
        {"guide.md", "proj/docs/guide.md"},       // beside the document first
        {"README.md#intro", "proj/README.md"},    // then at the root
        {"NOTES.MD", "proj/docs/NOTES.MD"},
        {"folder.md", nullptr},
        {"big.md", nullptr},
        {"exact.md", "proj/docs/exact.md"},
        {"../../outside.md", nullptr},
        {"away.md", "proj/docs/away.md"},         // the root is checked on the path as written
        {"guide.txt", nullptr},
        {"https://example.com/a.md", nullptr},
        {"missing.md", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        const bool ok = varnel::document_link_resolve(root, docs, c.text, &out);
        EXPECT_EQ(ok, c.found != nullptr);
        if (c.found) {
            EXPECT_EQ(out, tree.path(c.found));
        }
    }
    std::string out;
    // An absolute path is accepted here when it lies under the root, though link_target_resolve
    // refuses absolute texts. The existing file outside the root is refused because of where it
    // lies.
    EXPECT_TRUE(varnel::document_link_resolve(root, docs, tree.path("proj/guide.md"), &out));
    EXPECT_FALSE(varnel::document_link_resolve(root, docs, tree.path("outside.md"), &out));
}

}  // namespace
