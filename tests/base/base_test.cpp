// tests/base/base_test.cpp: paths, error names, FNV-1a, UTF-8 and graphemes, folder listings,
// arenas and the built-in fonts.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/arena.h"
#include "base/error.h"
#include "base/fnv.h"
#include "base/fonts.h"
#include "base/fs.h"
#include "base/number.h"
#include "base/pages.h"
#include "base/parallel.h"
#include "base/path.h"
#include "base/short_text.h"
#include "base/text.h"
#include "base/utf8.h"

namespace {

// `kept`: a path path_is_clean tells clean, which cleaning must give back as it is.
struct Clean_Case { const char* in; const char* out; bool kept = false; };
// The flag is false for some paths that cleaning returns unchanged too, such as "../a", "/", "."
// and "..": path_is_clean may say no to a clean path, but a yes promises that cleaning would
// change nothing.
constexpr Clean_Case clean_cases[] = {
    {"", "."},           {"a//b/../c/.", "a/c"}, {"/..", "/"},      {"../a", "../a"},
    {"a/../..", ".."},   {"/a/b/", "/a/b"},      {"./", "."},       {"a/./b", "a/b"},
    {"../../x/..", "../.."}, {"/a/../b/..", "/"},   {"a/b/../../..", ".."}, {"//x//y/", "/x/y"},
    // Names that only begin or end like "." and "..".
    {".hidden/x", ".hidden/x", true}, {"a/..b", "a/..b", true}, {"/a/b..", "/a/b..", true},
    {"/.../b", "/.../b", true},       {"/a", "/a", true},        {"a", "a", true},
    {"/", "/"},          {".", "."},             {"..", ".."},      {"a/", "a"},
    {"a/.", "a"},        {"a/..", "."},          {"a//", "a"},      {"./a", "a"},
    {"/./a", "/a"},      {"a/b/..", "a"},        {"//", "/"},       {"a/.b/./c", "a/.b/c"},
};

TEST(Path, Clean) {
    for (const auto& c : clean_cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(base::path_clean(c.in), c.out);
        EXPECT_EQ(base::path_is_clean(c.in), c.kept);
        // An empty first part adds no slash, and two empty parts join to an empty text, not to
        // ".".
        EXPECT_EQ(base::path_join("", c.in), c.in[0] ? c.out : "");
        // The "x/.." cancels itself, so joining it must give the same as cleaning the first part
        // alone; with an empty first part only "x/.." is left, which cleans to ".".
        EXPECT_EQ(base::path_join(c.in, "x/.."), c.in[0] ? c.out : ".");
    }
}

TEST(Path, JoinBaseDirExt) {
    EXPECT_EQ(base::path_join("/p", "docs/tasks"), "/p/docs/tasks");
    // The join is cleaned as a whole: "docs/../x.md" loses the folder together with the "..".
    EXPECT_EQ(base::path_join("docs", "../x.md"), "x.md");
    EXPECT_EQ(base::path_join("", ""), "");
    EXPECT_EQ(base::path_base("a/b/c.md"), "c.md");
    EXPECT_EQ(base::path_base("c.md"), "c.md");
    EXPECT_EQ(base::path_dir("a/b/c.md"), "a/b");
    EXPECT_EQ(base::path_dir("c.md"), ".");
    EXPECT_EQ(base::path_dir("/c.md"), "/");
    // Only the last dot of the last name counts, so the dot in the folder "a.b" gives no
    // extension, as the next case shows.
    EXPECT_EQ(base::path_ext("a.b/c.tar.gz"), ".gz");
    EXPECT_EQ(base::path_ext("a.b/c"), "");
}

TEST(Error, Names) {
    struct Row { int e; const char* name; };
    // Two errno values may share one name, as EPERM and EACCES do, so a name cannot be turned back
    // into its number. ENOTDIR and EISDIR come back as their own symbols.
    const Row rows[] = {
        {ENOENT, "Not_Exist"}, {EPERM, "Permission_Denied"}, {EACCES, "Permission_Denied"},
        {EEXIST, "Exist"}, {EBADF, "Invalid_File"}, {EPIPE, "Broken_Pipe"},
        {ETIMEDOUT, "Timeout"}, {ENOMEM, "Out_Of_Memory"}, {ENOSYS, "Unsupported"},
        {ENOTDIR, "ENOTDIR"}, {EISDIR, "EISDIR"},
    };
    for (const auto& r : rows) EXPECT_EQ(base::error_name(r.e), r.name);
}

TEST(Fnv, KnownVectors) {
    // With no byte to mix in, the hash is the 64-bit FNV-1a starting value itself.
    EXPECT_EQ(base::fnv1a(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(base::fnv1a("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(base::fnv1a("foobar"), 0x85944171f73967e8ull);
    // Keeps the hash usable in constant expressions: the build fails if it stops being constexpr.
    static_assert(base::fnv1a("a") == 0xaf63dc4c8601ec8cull);
}

TEST(Utf8, DecodeInvalidAsReplacementOfWidthOne) {
    struct Row { const char* name; std::string text; char32_t code; int width; };
    // Each malformed input reports a width of 1, whatever its lead byte announced, so a loop that
    // steps by the width always moves on and picks up the next good character. The last three rows
    // have well-formed bit patterns with forbidden values: a slash spelled in two bytes, U+D800,
    // and U+110000, one past the largest code point.
    const Row rows[] = {
        {"ascii", "A", U'A', 1},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2},
        {"em dash", "\xE2\x80\x94", U'\u2014', 3},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"lone continuation", "\x80", base::replacement_char, 1},
        {"truncated", "\xE2\x80", base::replacement_char, 1},
        {"overlong", "\xC0\xAF", base::replacement_char, 1},
        {"surrogate", "\xED\xA0\x80", base::replacement_char, 1},
        {"above max", "\xF4\x90\x80\x80", base::replacement_char, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto d = base::utf8_decode(r.text, 0);
        EXPECT_EQ(d.code, r.code);
        EXPECT_EQ(d.width, r.width);
    }
    // The second argument is the end to look back from: before offset 4 lies the dash in bytes 1
    // to 3, hence a width of 3. A stray continuation byte counts as one character of its own.
    EXPECT_EQ(base::utf8_decode_last("a\xE2\x80\x94", 4).width, 3);
    EXPECT_EQ(base::utf8_decode_last("a\x80", 2).width, 1);
    EXPECT_EQ(base::utf8_encode(U'\u2014'), "\xE2\x80\x94");
    EXPECT_TRUE(base::utf8_valid("h\xC3\xA9llo"));
    // C3 announces a second byte, but the "l" after it is no continuation byte.
    EXPECT_FALSE(base::utf8_valid("h\xC3llo"));
}

TEST(Utf8, GraphemeClusters) {
    // e + combining acute, a family emoji joined by ZWJ, a flag of two regional indicators.
    const std::string e_acute = "e\xCC\x81";
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
    const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    // The clusters take 3, 11, 8 and 1 bytes, so the boundaries fall at 3, 14, 22 and 23. Stepping
    // forward must find each one, and stepping back must land on the same places.
    const std::string text = e_acute + family + flag + "x";
    size_t a = base::grapheme_next(text, 0);
    EXPECT_EQ(a, e_acute.size());
    size_t b = base::grapheme_next(text, a);
    EXPECT_EQ(b, a + family.size());
    size_t c = base::grapheme_next(text, b);
    EXPECT_EQ(c, b + flag.size());
    EXPECT_EQ(base::grapheme_next(text, c), text.size());
    EXPECT_EQ(base::grapheme_prev(text, text.size()), c);
    EXPECT_EQ(base::grapheme_prev(text, c), b);
    EXPECT_EQ(base::grapheme_prev(text, a), 0u);
    // A carriage return and line feed are one cluster, so a caret never stops between them.
    EXPECT_EQ(base::grapheme_next("\r\n", 0), 2u);
}

TEST(Utf8, CategoriesAndCase) {
    EXPECT_TRUE(base::is_letter(U'\u00E9'));
    // An Arabic-Indic digit: the test for digits goes by Unicode, not by the ASCII range.
    EXPECT_TRUE(base::is_digit(U'\u0663'));
    EXPECT_FALSE(base::is_letter(U'-'));
    EXPECT_TRUE(base::is_space(U'\u00A0'));
    EXPECT_EQ(base::utf8_to_lower("\xC3\x89T\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    // A byte that is not valid UTF-8 passes through as it is; it does not become the replacement
    // character.
    EXPECT_EQ(base::utf8_to_lower("A\xFF"), "a\xFF");
}

TEST(Utf8, FloorNeverSplitsASequence) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\x80z";  // a, e-acute, euro sign, a stray byte, z
    // Indexed by the offset asked for. The e-acute fills bytes 1 and 2, so 2 goes back to 1; the
    // euro sign fills 3 to 5, so 4 and 5 go back to 3. The stray byte at 6 belongs to no sequence
    // and stays its own boundary.
    const size_t want[] = {0, 1, 1, 3, 3, 3, 6, 7, 8};
    for (size_t at = 0; at < std::size(want); at++) EXPECT_EQ(base::utf8_floor(text, at), want[at]) << at;
    // An offset beyond the end is brought back to the size of the text.
    EXPECT_EQ(base::utf8_floor(text, 99), text.size());
}

TEST(Utf8, GraphemeContinuationAndNumericDigits) {
    // A combining accent, a spacing vowel sign, the zero-width joiner, a skin tone and a variation
    // selector: the kinds of character that attach to the one before.
    for (char32_t c : {U'\u0301', U'\u0903', U'\u200D', U'\U0001F3FB', U'\uFE0F'})
        EXPECT_TRUE(base::is_grapheme_continuation(c)) << uint32_t(c);
    // U+02FF is the last code point before the combining marks that begin at U+0300, so it catches
    // a range that starts one too early.
    for (char32_t c : {U'a', U'\u00E9', U'\U0001F468', U'\u02FF'}) EXPECT_FALSE(base::is_grapheme_continuation(c));
    // Superscripts and circled digits count here because they stand for a single digit. The next
    // line holds characters that have a number but are no digit: a half, a circled ten and a Roman
    // numeral.
    for (char32_t c : {U'7', U'\u00B2', U'\u00B9', U'\u2460', U'\u0663'}) EXPECT_TRUE(base::is_numeric_digit(c));
    for (char32_t c : {U'\u00BD', U'\u2469', U'x', U'\u2170'}) EXPECT_FALSE(base::is_numeric_digit(c));
}

TEST(Number, IntegerSyntaxes) {
    using base::Underscores;
    const base::Integer_Syntax plain{}, hex{.radix = 16}, signed_field{.plus = true, .minus = true,
                                                                       .underscores = Underscores::Between_Digits};
    const base::Integer_Syntax entity{.radix = 16, .plus = true, .underscores = Underscores::Anywhere};
    struct Case {
        const char* name;
        std::string_view text;
        const base::Integer_Syntax* syntax;
        bool ok;
        int64_t value;
    };
    // The limits come in pairs, the last value that fits and the first that does not. The
    // magnitude 9223372036854775808 is refused as a positive number but is INT64_MIN after a
    // minus, so a parser that builds the positive value in an int64 first would fail there.
    const Case cases[] = {
        {"decimal", "0042", &plain, true, 42},
        {"no digit", "", &plain, false, 0},
        {"a sign the syntax refuses", "+1", &plain, false, 0},
        {"the largest int64", "9223372036854775807", &plain, true, INT64_MAX},
        {"one past it", "9223372036854775808", &plain, false, 0},
        {"the smallest int64", "-9223372036854775808", &signed_field, true, INT64_MIN},
        {"one below it", "-9223372036854775809", &signed_field, false, 0},
        {"hex of either case", "fF", &hex, true, 255},
        {"a digit above the radix", "g", &hex, false, 0},
        {"underscore between digits", "1_0", &signed_field, true, 10},
        {"two underscores", "1__0", &signed_field, false, 0},
        {"trailing underscore", "10_", &signed_field, false, 0},
        {"leading underscore", "_10", &signed_field, false, 0},
        {"underscores anywhere", "+_1_", &entity, true, 1},
        {"a sign alone", "+", &entity, false, 0},
    };
    for (const Case& c : cases) {
        int64_t value = 0;
        EXPECT_EQ(base::parse_int(c.text, *c.syntax, &value), c.ok) << c.name;
        // The value is compared only after a success; what a refused text leaves in the output is
        // not fixed by this test.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
    uint64_t big = 0;
    EXPECT_TRUE(base::parse_uint("18446744073709551615", {}, &big));
    EXPECT_EQ(big, UINT64_MAX);
    EXPECT_FALSE(base::parse_uint("18446744073709551616", {}, &big));
    // An unsigned number refuses the minus sign even when the syntax allows one.
    EXPECT_FALSE(base::parse_uint("-1", {.minus = true}, &big));
    EXPECT_EQ(base::leading_digits("0012-x"), 4u);
    // Halves move away from zero, so -2.5 becomes -3 and not the even neighbour -2.
    EXPECT_EQ(base::round_half_away(-2.5), -3);
    EXPECT_EQ(base::round_half_away(1e300), 0);  // beyond int64: no overflow
}

TEST(Number, PrefixedIntegersOfTheCommandLine) {
    struct Case {
        const char* name;
        std::string_view text;
        bool ok;
        int64_t value;
    };
    // The letter after the zero chooses the radix, and the first six rows spell the same 800: in
    // base twelve, 568 is 5 * 144 + 6 * 12 + 8. The prefix must be lower case, while hex digits
    // may be of either case. The last two rows show that 2 to the 63rd fits only with a minus.
    const Case cases[] = {
        {"decimal", "800", true, 800},
        {"binary", "0b1100100000", true, 800},
        {"octal", "0o1440", true, 800},
        {"explicit decimal", "0d800", true, 800},
        {"base twelve", "0z568", true, 800},
        {"hex", "0x320", true, 800},
        {"hex upper digits", "0xFF", true, 255},
        {"underscores anywhere", "1_2_8_0_", true, 1280},
        {"underscore after a prefix", "0x_20", true, 32},
        {"a sign", "-0x10", true, -16},
        {"a digit above the radix", "0b102", false, 0},
        {"a prefix alone", "0x", false, 0},
        {"an upper-case prefix", "0X10", false, 0},
        {"a unit after it", "800px", false, 0},
        {"a leading blank", " 800", false, 0},
        {"empty", "", false, 0},
        {"too large", "0x8000000000000000", false, 0},
        {"the smallest", "-0x8000000000000000", true, INT64_MIN},
    };
    for (const Case& c : cases) {
        int64_t value = 0;
        EXPECT_EQ(base::parse_int_prefixed(c.text, &value), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
    float f = 0;
    EXPECT_TRUE(base::parse_float("1.5", &f));
    EXPECT_EQ(f, 1.5f);
    // The whole text must be one finite number: leading blanks, trailing letters, nan and inf are
    // refused, though the C library's strtof would take them.
    for (std::string_view refused : {"", " 2", "2x", "nan", "inf", "x"}) EXPECT_FALSE(base::parse_float(refused, &f)) << refused;
}

TEST(Text, TrimRules) {
    EXPECT_EQ(base::trim_ascii(" \t\v\f a b \r\n"), "a b");
    EXPECT_EQ(base::trim_ascii("\u00A0a\u00A0"), "\u00A0a\u00A0");  // not ASCII white space
    EXPECT_EQ(base::trim_ascii_end("  a  "), "  a");
    // The Unicode trims also take the ideographic space, the no-break space, the paragraph
    // separator and the next-line control, which trim_ascii leaves in place.
    EXPECT_EQ(base::trim_space("\u3000\u00A0 a\u2029\u0085"), "a");
    EXPECT_EQ(base::trim_space_start("\u2003a "), "a ");
    EXPECT_EQ(base::trim_space_end(" a\u2028"), " a");
    EXPECT_EQ(base::trim_space("\u200Ba"), "\u200Ba");  // a zero-width space is not white space
    EXPECT_EQ(base::trim_space(" \t "), "");
}

TEST(Fs, ListingNeverFollowsLinks) {
    char tmpl[] = "/tmp/varnel-base-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a pointer to a literal.
    ASSERT_TRUE(mkdtemp(tmpl));
    std::string dir = tmpl;
    ASSERT_EQ(base::write_entire_file(dir + "/a.md", "hello"), 0);
    ASSERT_EQ(base::make_folder(dir + "/sub"), 0);
    // The target is relative to the link's own folder, so the link leads to a real folder. A
    // listing that followed it would report a Folder below, not a Symlink.
    ASSERT_EQ(symlink("sub", (dir + "/link").c_str()), 0);
    std::vector<base::File_Info> entries;
    ASSERT_EQ(base::list_folder(dir, &entries), 0);
    // The file, the folder and the link; "." and ".." are not listed.
    ASSERT_EQ(entries.size(), 3u);
    std::string real;
    // Full paths are built on the resolved folder, so the expected ones must be as well, or the
    // test would fail where /tmp is itself a link.
    ASSERT_EQ(base::real_path(dir, &real), 0);
    for (const auto& e : entries) {
        EXPECT_EQ(e.full_path, real + "/" + e.name);
        if (e.name == "a.md") {
            EXPECT_EQ(e.kind, base::File_Kind::File);
            EXPECT_EQ(e.size, 5);
            EXPECT_GT(e.mtime_ns, 0);
        }
        if (e.name == "sub") { EXPECT_EQ(e.kind, base::File_Kind::Folder); }
        if (e.name == "link") { EXPECT_EQ(e.kind, base::File_Kind::Symlink); }
    }
    EXPECT_EQ(base::list_folder(dir + "/missing", &entries), ENOENT);
    EXPECT_EQ(base::list_folder(dir + "/a.md", &entries), ENOTDIR);
    std::string text;
    EXPECT_EQ(base::read_entire_file(dir + "/sub", &text), EISDIR);
    // Nobody writes to this pipe, so a plain blocking open for reading would wait for ever. The
    // read has to refuse it with EINVAL, and losing that refusal shows as a test that hangs.
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    EXPECT_EQ(base::read_entire_file(dir + "/fifo", &text), EINVAL);
    // Makes the missing parents x and y along with z.
    EXPECT_EQ(base::make_folders(dir + "/x/y/z"), 0);
    EXPECT_TRUE(base::is_folder(dir + "/x/y/z"));
    // The tree now holds a link, a pipe and nested folders besides the plain file, and the removal
    // must cope with each.
    EXPECT_EQ(base::remove_tree(dir), 0);
    EXPECT_FALSE(base::path_exists(dir));
}

// Whole and prefix reads around the sizes where the reads change pieces; a whole read keeps
// no more room than the file needs, and a file that reports size 0 still reads whole.
TEST(Fs, WholeAndPrefixReads) {
    char tmpl[] = "/tmp/varnel-read-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = tmpl;
    struct Read_Case { size_t size; size_t limit; };
    // Sizes one below, at and one above 65536, then limits that fall inside the first 65536 bytes,
    // at their end and past it. A limit of 0 succeeds with an empty text.
    constexpr Read_Case cases[] = {
        {0, SIZE_MAX},      {1, SIZE_MAX},      {435, SIZE_MAX},     {65535, SIZE_MAX},
        {65536, SIZE_MAX},  {65537, SIZE_MAX},  {200000, SIZE_MAX},  {435, 100},
        {200000, 65536},    {200000, 70000},    {10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        std::string content(c.size, '\0');
        // The period of 23 does not divide 65536, so a piece repeated or put in the wrong place
        // shows: byte 0 is "a", while byte 65536 is "j", since 65536 % 23 is 9.
        for (size_t i = 0; i < c.size; i++) content[i] = char('a' + i % 23);
        const std::string path = dir + "/f";
        ASSERT_EQ(base::write_entire_file(path, content), 0);
        // The read must replace what the text held, even when the file is empty or the limit is 0.
        std::string text = "left over";
        ASSERT_EQ(base::read_file_prefix(path, c.limit, &text), 0);
        EXPECT_EQ(text, content.substr(0, std::min(c.size, c.limit)));
        if (c.limit == SIZE_MAX) {
            // At most 64 bytes of slack, so a buffer grown by doubling and never trimmed would
            // fail for the larger files.
            EXPECT_LE(text.capacity(), c.size + 64);
        }
    }
    std::string status;
    ASSERT_EQ(base::read_entire_file("/proc/self/status", &status), 0);
    // The leading line break keeps the search from matching the end of "PPid:" or "TracerPid:".
    EXPECT_NE(status.find("\nPid:"), std::string::npos);
    EXPECT_EQ(base::remove_tree(dir), 0);
}

// Every job runs once, and what runs beside them runs once, whether the jobs are spread over
// threads or run on the calling thread alone.
TEST(Parallel, EveryJobOnceAndBesideOnce) {
    // With no jobs at all the function beside them must still run once; 1, 3 and 200 go from a
    // single job to more than most machines have cores.
    for (size_t count : {size_t(0), size_t(1), size_t(3), size_t(200)}) {
        SCOPED_TRACE(count);
        // Atomic, since the jobs may run on different threads; a job run twice then shows as 2 and
        // is not lost in a race.
        std::vector<std::atomic<int>> runs(count);
        std::atomic<int> beside{0};
        base::parallel_for(count, 1, [&](size_t i) { runs[i]++; }, [&] { beside++; });
        // Read straight after the call, so this also needs parallel_for to return only when the
        // work beside the jobs is done.
        EXPECT_EQ(beside.load(), 1);
        for (size_t i = 0; i < count; i++) EXPECT_EQ(runs[i].load(), 1) << i;
    }
}

// A call runs on no more threads than it asks for, the calling thread included: one alone
// runs every job on the calling thread.
TEST(Parallel, NoMoreThreadsThanAskedFor) {
    for (const unsigned max_threads : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(max_threads);
        std::mutex lock;
        std::set<std::thread::id> threads;
        base::parallel_for(
            400, 1,
            [&](size_t) {
                // Inserting into a std::set from several threads at once is a data race, so each
                // job takes the lock first.
                const std::lock_guard<std::mutex> hold(lock);
                threads.insert(std::this_thread::get_id());
            },
            {}, max_threads);
        EXPECT_GE(threads.size(), 1u);
        // Only the upper bound is firm: with jobs this short, a few threads may finish all 400
        // before the others start, so the test does not ask for exactly max_threads.
        EXPECT_LE(threads.size(), max_threads);
        if (max_threads == 1) {
            EXPECT_TRUE(threads.contains(std::this_thread::get_id()));
        }
    }
}

TEST(Arena, ZeroedAndReset) {
    // The arena holds 8 MiB, which is why the request for 9 MiB below must come back null.
    base::Arena arena(size_t(8) << 20, size_t(1) << 20);
    auto* a = static_cast<unsigned char*>(arena.alloc(3 << 20));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[(3 << 20) - 1], 0);
    // Dirties a byte that the 16-byte allocation after the reset covers again: the address must be
    // the same and byte 10 must read 0, so reused memory is zeroed and not just handed out.
    a[10] = 7;
    EXPECT_GE(arena.committed(), size_t(3) << 20);
    arena.reset();
    auto* b = static_cast<unsigned char*>(arena.alloc(16));
    EXPECT_EQ(b, a);
    EXPECT_EQ(b[10], 0);
    EXPECT_EQ(arena.alloc(size_t(9) << 20), nullptr);
    // A refused request leaves the arena usable: the small copy after it still succeeds.
    EXPECT_EQ(arena.copy("abc"), "abc");
}

TEST(Fonts, SixFacesInEightSlots) {
    auto fonts = base::builtin_fonts();
    int filled = 0;
    for (const auto& f : fonts)
        if (!f.data.empty()) {
            filled++;
            // TrueType files begin with version 1.0.
            EXPECT_EQ(f.data[0], 0);
            EXPECT_EQ(f.data[1], 1);
        }
    EXPECT_EQ(filled, 6);
    // The empty slots are fixed by their index, not just their number, so a font moved to another
    // slot fails here even though six are still filled.
    EXPECT_TRUE(fonts[3].data.empty());
    EXPECT_TRUE(fonts[7].data.empty());
    EXPECT_EQ(base::builtin_font(base::Font_Slot::Mono_Bold).name, "IBMPlexMono_700Bold.ttf");
    // The licence text has to come along with the embedded fonts.
    EXPECT_NE(base::builtin_fonts_license().find("SIL Open Font License"), std::string_view::npos);
}

}  // namespace

// Texts on both sides of the inline limit, a NUL inside one among them: each reads back byte
// for byte with a NUL after it, copies are their own, a move leaves the source empty, and a
// text given a piece of itself keeps the piece.
TEST(ShortText, KeepsEveryLengthAcrossTheInlineLimit) {
    // The text with a NUL is given its length of 10, as a bare literal would end at the NUL after
    // three bytes. The runs of 14, 15 and 16 step across the inline limit one byte at a time.
    const std::string texts[] = {"", "a", std::string("nul\0inside", 10), std::string(14, 'x'), std::string(15, 'y'),
                                 std::string(16, 'z'), "a title long enough to need a heap block of its own"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        base::Short_Text t(text);
        EXPECT_EQ(t.view(), text);
        EXPECT_EQ(t.size(), text.size());
        EXPECT_EQ(t.empty(), text.empty());
        EXPECT_EQ(t.c_str()[text.size()], '\0');
        base::Short_Text copy = t;
        EXPECT_EQ(copy, t);
        if (!text.empty()) {
            // A copy that shared its bytes would change or dangle with the original; the empty
            // text has no bytes to share and is left out.
            EXPECT_NE(copy.data(), t.data());
        }
        base::Short_Text moved = std::move(copy);
        EXPECT_EQ(moved.view(), text);
        // Reading the source after the move is deliberate: Short_Text promises it empty and still
        // ended by a NUL, where most types promise only some valid state.
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(copy.c_str()[0], '\0');
        // Every text is assigned over every other, 49 pairs, so short replaces long, long replaces
        // short and each length replaces itself.
        for (const std::string& other : texts) {
            base::Short_Text assigned(other);
            assigned = t;
            EXPECT_EQ(assigned.view(), text);
            EXPECT_EQ(t < base::Short_Text(other), text < other);
            EXPECT_EQ(t == other, text == other);
        }
        // A piece of itself: the tail, then the whole.
        base::Short_Text self(text);
        // The argument points into the storage being assigned to, so the assignment must not free
        // or overwrite its old bytes before it has taken the new ones. For the 16 z's the last 8
        // remain.
        self = self.substr(text.size() / 2);
        EXPECT_EQ(self.view(), std::string_view(text).substr(text.size() / 2));
        self = self.view();
        EXPECT_EQ(self.view(), std::string_view(text).substr(text.size() / 2));
        self.clear();
        EXPECT_TRUE(self.empty());
        // After all the copies and assignments made from it, the source still reads as it did.
        EXPECT_EQ(std::string(t), text);
    }
}

// A text's head is cut between whole characters and clusters.
TEST(Text, TheHeadOfATextEndsBetweenWholeCharacters) {
    const std::string acute = "e\u0301";  // a cluster of three bytes
    // Limits and heads are in bytes. In "ab" and the cluster, a limit of 3 falls between the e and
    // its accent, a fine place between characters but not between clusters, so the head goes back
    // to 2. The e with three accents is one cluster of 7 bytes: going back would leave nothing, so
    // it is cut at 3, as 4 would split the second accent.
    const struct {
        const char* what;
        std::string text;
        size_t limit;
        size_t head;
    } cases[] = {
        {"a text within the limit is whole", "abc", 3, 3},
        {"an ASCII text is cut at the limit", "abcdef", 4, 4},
        {"a character of two bytes is not split", "a\u00e9b", 2, 1},
        {"a cluster is not split", "ab" + acute, 3, 2},
        {"a cluster ending at the limit stays", "ab" + acute + "c", 5, 5},
        {"a first cluster longer than the limit is cut between code points", "e\u0301\u0301\u0301", 4, 3},
        {"no limit, no head", "abc", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(base::text_head(c.text, c.limit).size(), c.head) << c.what;
}

// Pages mapped whole-huge-page aligned and zeroed, resident only where written.
TEST(Pages, MappedAlignedAndMadeWhereWritten) {
    constexpr size_t huge = size_t(2) << 20;
    // mincore fills one byte per page, whose lowest bit tells whether the page is in memory. If
    // the call fails, the result is the largest size_t, which fails both the check for 0 and the
    // upper bound below.
    const auto resident = [](void* data, size_t bytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> in(bytes / page);
        if (mincore(data, bytes, in.data()) != 0) return size_t(-1);
        size_t n = 0;
        for (unsigned char c : in) n += c & 1;
        return n * page;
    };
    size_t mapped = 0;
    auto* data = static_cast<unsigned char*>(base::pages_map(3 * huge + 1, &mapped));
    ASSERT_NE(data, nullptr);
    // One byte more than three huge pages of 2 MiB rounds up to four, and the caller learns the
    // real size through mapped.
    EXPECT_EQ(mapped, 4 * huge);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % huge, 0u);
    EXPECT_EQ(resident(data, mapped), 0u);
    data[huge + 5] = 1;
    EXPECT_GT(resident(data, mapped), 0u);
    // One written byte brings in a small page or a whole huge page, as the kernel chooses, so any
    // amount above 0 and up to 2 MiB is right.
    EXPECT_LE(resident(data, mapped), huge);
    // Reading can bring pages in too, so the zero check comes after the resident counts. The sum
    // is 0 only when both bytes are.
    EXPECT_EQ(data[0] + data[mapped - 1], 0);
    // Takes the rounded size that pages_map reported, not the size that was asked for.
    base::pages_unmap(data, mapped);
}
