// tests/base/json_test.cpp: the JSON5 reader against the JSON5 test suite, reader and writer
// cases, and the field table reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/json.h"
#include "base/path.h"

namespace {

using base::Json_Error;

// Walks the folder tree depth first and appends to out, which is not cleared. ASSERT_EQ returns
// from the function it stands in, so this must return void, and a folder that can't be listed
// fails the test but lets the caller go on with the files found so far.
void collect_files(const std::string& folder, std::vector<base::File_Info>* out) {
    std::vector<base::File_Info> entries;
    ASSERT_EQ(base::list_folder(folder, &entries), 0) << folder;
    for (auto& e : entries) {
        // Entries that are neither folder nor file are skipped. Moving e out is fine because
        // entries is local and not read again.
        if (e.kind == base::File_Kind::Folder)
            collect_files(e.full_path, out);
        else if (e.kind == base::File_Kind::File)
            out->push_back(std::move(e));
    }
}

// Puts both outcomes of a read into one string, so a table can hold good and bad texts side by
// side. "[1,2,]" gives "[1,2]" and "[,]" gives "error Invalid_Data". No JSON text begins with
// "error", so the two can't be confused.
std::string compact(std::string_view text) {
    base::Json_Value v;
    base::Json_Status st = base::json_parse(text, &v);
    return st.ok() ? base::json_text(v) : "error " + base::json_status_text(st);
}

// Files ending ".json" or ".json5" must read, ".js" and ".txt" must be refused. What reads
// is written as plain JSON, which must read back to the same text.
TEST(Json, Json5TestSuite) {
    std::vector<base::File_Info> files;
    collect_files(VARNEL_FIXTURES "/json5-tests", &files);
    int checked = 0;
    for (const auto& f : files) {
        std::string_view ext = base::path_ext(f.name);
        bool must_read = ext == ".json" || ext == ".json5";
        bool must_fail = ext == ".js" || ext == ".txt";
        // Files with other extensions are passed over before the count, so they don't help reach
        // the minimum at the end.
        if (!must_read && !must_fail) continue;
        SCOPED_TRACE(f.full_path);
        std::string text;
        ASSERT_EQ(base::read_entire_file(f.full_path, &text), 0);
        base::Json_Value value;
        base::Json_Status st = base::json_parse(text, &value);
        checked++;
        if (must_fail) {
            EXPECT_FALSE(st.ok());
            continue;
        }
        ASSERT_TRUE(st.ok()) << base::json_status_text(st) << " at " << st.offset;
        // The round trip goes value, indented text, value, compact text. The result is compared
        // with the compact text of the first value, so a layout that lost or changed something
        // shows up as a difference.
        std::string written = base::json_text(value, {.indent = 2});
        EXPECT_EQ(compact(written), base::json_text(value));
    }
    // With a missing or empty fixture folder the loop would check nothing and pass, so a minimum
    // number of files is required.
    EXPECT_GT(checked, 100);
}

// The standard mode against the same suite: only the ".json" files are standard JSON, and
// each reads to the value the JSON5 reading gives.
TEST(Json, StandardModeTestSuite) {
    std::vector<base::File_Info> files;
    collect_files(VARNEL_FIXTURES "/json5-tests", &files);
    int standard = 0, refused = 0;
    for (const auto& f : files) {
        std::string_view ext = base::path_ext(f.name);
        if (ext != ".json" && ext != ".json5" && ext != ".js" && ext != ".txt") continue;
        SCOPED_TRACE(f.full_path);
        std::string text;
        ASSERT_EQ(base::read_entire_file(f.full_path, &text), 0);
        base::Json_Value value;
        base::Json_Status st = base::json_parse(text, &value, {.standard = true});
        // A ".json5" file counts as refused here although the same file must read in the default
        // mode.
        if (ext != ".json") {
            EXPECT_FALSE(st.ok());
            refused++;
            continue;
        }
        ASSERT_TRUE(st.ok()) << base::json_status_text(st) << " at " << st.offset;
        // compact reads the text again with the default options, so this compares the standard
        // reading with the JSON5 one.
        EXPECT_EQ(base::json_text(value), compact(text));
        standard++;
    }
    // Each group has its own minimum, so a lack of files of one sort can't be hidden by plenty of
    // the other.
    EXPECT_GT(standard, 20);
    EXPECT_GT(refused, 50);
}

TEST(Json, StandardModeRefusesWhatOnlyJson5Allows) {
    // Each text is a whole document and must fail by itself. Doubled backslashes are C++ escapes,
    // so the reader sees a backslash followed by v, x41, 0 or a single quote. "01" and "1e" are
    // refused in the default mode too, as ReaderCases shows.
    const char* refused[] = {
        "\xEF\xBB\xBF{}",          // a byte-order mark
        "{\"a\": \"x\ty\"}",        // a raw tab inside a string
        "\"\\v\"", "\"\\x41\"", "\"\\0\"", "\"\\'\"",
        "01", "-", "1.", ".5", "+1", "0x10", "Infinity", "-NaN", "1e",
        "[1,]", "{\"a\": 1,}", "// c\n{}", "{/* c */}", "'a'", "{a: 1}", "{'a': 1}",
        "\f{}",                      // form feed is JSON5 white space only
    };
    for (const char* text : refused) {
        base::Json_Value value;
        EXPECT_FALSE(base::json_parse(text, &value, {.standard = true}).ok()) << text;
    }
    base::Json_Value value;
    ASSERT_TRUE(base::json_parse(" {\"a\\/\": [-0.5e+3, true, null, \"\\ud83d\\ude00\"]}\r\n", &value,
                                 {.standard = true}).ok());
    EXPECT_EQ(base::json_text(value), "{\"a/\":[-0.5e+3,true,null,\"\xF0\x9F\x98\x80\"]}");
}

// out is what compact returns for text: either the value as compact JSON or "error " and the
// status.
struct Read_Case { const char* name; std::string text; std::string out; };

TEST(Json, ReaderCases) {
    // Some literals are split in two, as in "\xA8" "e'", because a C++ hex escape takes every hex
    // digit that follows it. Numbers that plain JSON can't spell are rewritten: 0x1F becomes 31,
    // .5 becomes 0.5 and 5.e2 becomes 5e2, while 1.50 stays as it was. The huge hex number is
    // 2^64, too big for int64_t. A lone surrogate turns into U+FFFD.
    const Read_Case cases[] = {
        {"comments and trailing commas", "/* a */ {a: 1, // b\n b: [1, 2,],}", R"({"a":1,"b":[1,2]})"},
        {"quoted keys keep order", R"({"z": 1, 'a': 2, $_k9: 3})", R"({"z":1,"a":2,"$_k9":3})"},
        {"escapes", R"('it\'s \x41\u00e9\/\v\0')", "\"it's A\xC3\xA9/\\u000b\\u0000\""},
        {"surrogate pair", R"("\uD83D\uDE00")", "\"\xF0\x9F\x98\x80\""},
        {"lone surrogate", R"("\uD800x")", "\"\xEF\xBF\xBDx\""},
        {"line continuations", "'a\\\nb\\\r\nc\\\rd\\\xE2\x80\xA8" "e'", R"("abcde")"},
        {"escaped identifier key", R"({\u0061b: 1})", R"({"ab":1})"},
        {"unicode white space", "\xEF\xBB\xBF\xC2\xA0[\xE2\x80\xA8" "1\xE3\x80\x80]", "[1]"},
        {"json5 numbers as plain json", "[0x1F, -0X10, .5, -.5, 5., 5.e2, +1, 1e3, 1.50, -0]",
         "[31,-16,0.5,-0.5,5,5e2,1,1e3,1.50,-0]"},
        {"infinity and nan as null", "[Infinity, -Infinity, +NaN]", "[null,null,null]"},
        {"huge hex as double", "0x10000000000000000", "18446744073709551616"},
        {"nested empties", "{a: [], b: {}, c: [[]]}", R"({"a":[],"b":{},"c":[[]]})"},
        {"empty text", "", "error Invalid_Data"},
        {"only a comment", "// nothing", "error Invalid_Data"},
        {"two values", "{} {}", "error Invalid_Data"},
        {"double comma", "[1,,2]", "error Invalid_Data"},
        {"lone comma", "[,]", "error Invalid_Data"},
        {"missing comma", "{a: 1 b: 2}", "error Invalid_Data"},
        {"missing colon", R"({"a" 1})", "error Invalid_Data"},
        {"leading zero", "01", "error Invalid_Data"},
        {"empty hex", "0x", "error Invalid_Data"},
        {"bare exponent", "1e", "error Invalid_Data"},
        {"raw line end in string", "'a\nb'", "error Invalid_Data"},
        {"digit escape", R"("\1")", "error Invalid_Data"},
        {"zero escape before digit", R"("\01")", "error Invalid_Data"},
        {"short unicode escape", R"("\u12")", "error Invalid_Data"},
        {"unterminated string", "'abc", "error Invalid_Data"},
        {"unterminated comment", "[1] /* x", "error Invalid_Data"},
        {"invalid byte outside strings", "[1,\xFF]", "error Invalid_Data"},
        {"key starting with a digit", "{1a: 1}", "error Invalid_Data"},
        {"escaped key that is not an identifier", R"({\u0020: 1})", "error Invalid_Data"},
        {"word prefix", "nul", "error Invalid_Data"},
        {"closing too many", "[1]]", "error Invalid_Data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compact(c.text), c.out);
    }
}

TEST(Json, DepthLimit) {
    // Gives n opening brackets and then n closing ones, so nested(2) is "[[]]", an array two
    // levels deep.
    auto nested = [](int n) { return std::string(size_t(n), '[') + std::string(size_t(n), ']'); };
    // One value serves all the reads. It holds the 128-level array after the first, so the Null
    // check further down shows that a failed read clears an earlier result.
    base::Json_Value v;
    EXPECT_TRUE(base::json_parse(nested(128), &v).ok());
    EXPECT_EQ(base::json_parse(nested(129), &v).error, Json_Error::Max_Depth_Exceeded);
    // Objects and arrays count towards the same limit: the object plus 128 arrays make 129 levels.
    EXPECT_EQ(base::json_parse("{a:" + nested(128) + "}", &v).error, Json_Error::Max_Depth_Exceeded);
    EXPECT_EQ(v.kind, base::Json_Kind::Null);  // a failed read leaves nothing behind
    EXPECT_EQ(base::json_error_name(Json_Error::Max_Depth_Exceeded), "Max_Depth_Exceeded");
    EXPECT_EQ(base::json_error_name(Json_Error::Invalid_Data), "Invalid_Data");
}

TEST(Json, DuplicateKeys) {
    base::Json_Value v;
    // By default a repeated key is not an error. Both members stay in the value and are written
    // back in order; only the lookup prefers the later one.
    ASSERT_TRUE(base::json_parse("{a: 1, a: 2}", &v).ok());
    ASSERT_NE(base::json_find(v, "a"), nullptr);
    EXPECT_EQ(base::json_find(v, "a")->text, "2");  // the last one counts
    EXPECT_EQ(base::json_text(v), R"({"a":1,"a":2})");

    const base::Json_Options refuse{.refuse_duplicate_keys = true};
    struct Row { const char* text; const char* where; };
    // The status text is the error name and then the path to the repeated key: object keys are
    // joined with dots and list positions, counted from 0, stand in brackets. The second item of
    // list therefore gives list[1].c.
    const Row rows[] = {
        {"{a: 1, 'a': 2}", "Duplicate_Key: a"},
        {"{x: {b: 1, b: 2}}", "Duplicate_Key: x.b"},
        {"{list: [{}, {c: 1, c: 1}]}", "Duplicate_Key: list[1].c"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(base::json_status_text(base::json_parse(r.text, &v, refuse)), r.where);
    }
    // More keys than the pairwise comparison handles.
    std::string many = "{";
    // The text is left open after "k39: 0, ", so each use below closes it. Adding "}" relies on
    // the trailing comma being allowed, and adding "k7: 1}" repeats a key from early in the
    // object.
    for (int i = 0; i < 40; i++) many += "k" + std::to_string(i) + ": 0, ";
    EXPECT_TRUE(base::json_parse(many + "}", &v, refuse).ok());
    EXPECT_EQ(base::json_status_text(base::json_parse(many + "k7: 1}", &v, refuse)), "Duplicate_Key: k7");
}

TEST(Json, NumberValues) {
    // i counts only when is_int is true, while d is checked for every row.
    struct Row { const char* text; bool is_int; int64_t i; double d; };
    // What makes an integer is the value and not the spelling: 1e3 and 7.0 pass, 7.5 does not.
    // 9223372036854775808 is one more than INT64_MAX, so it is refused as an integer but still
    // reads as a double. INT64_MAX itself has no exact double and rounds to that same 2^63. 1e400
    // overflows to infinity, and the read still succeeds.
    const Row rows[] = {
        {"7", true, 7, 7},
        {"-0x10", true, -16, -16},
        {"1e3", true, 1000, 1000},
        {"7.0", true, 7, 7},
        {"+.5", false, 0, 0.5},
        {"5.", true, 5, 5},
        {"7.5", false, 0, 7.5},
        {"9223372036854775807", true, INT64_MAX, 9223372036854775807.0},
        {"-9223372036854775808", true, INT64_MIN, -9223372036854775808.0},
        {"9223372036854775808", false, 0, 9223372036854775808.0},
        {"1e400", false, 0, INFINITY},
        {"1e-400", true, 0, 0},  // rounds to zero
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        base::Json_Value v;
        ASSERT_TRUE(base::json_parse(r.text, &v).ok());
        int64_t i = 0;
        EXPECT_EQ(base::json_number_int64(v, &i), r.is_int);
        if (r.is_int) {
            EXPECT_EQ(i, r.i);
        }
        // No row expects -1, so a call that returned true without storing a result would be
        // noticed, even in the rows that expect 0.
        double d = -1;
        EXPECT_TRUE(base::json_number_double(v, &d));
        EXPECT_EQ(d, r.d);
    }
    int64_t i;
    // A string of digits is not a number: the kind of the value decides, not its text.
    EXPECT_FALSE(base::json_number_int64(base::json_string("7"), &i));
}

// Has a field for each sort of target the table takes: single values, lists, a raw Json_Value, and
// roots, which is filled through a reader function. The initial values are what a key that is not
// in the text leaves behind.
struct Record {
    int64_t id = 0;
    std::string title;
    double zoom = 0;
    bool open = false;
    std::vector<std::string> tags;
    std::vector<int64_t> blocked_by;
    struct Root { std::string path; bool project = false; };
    std::vector<Root> roots;
    base::Json_Value extra;
};

// Maps each key to the address of a field of r and lets json_read fill them. For roots,
// json_read_list hands the items to the root function, and an error in an item comes back with its
// place in front, as in roots[1].path.
base::Json_Status read_record(std::string_view text, Record* r) {
    base::Json_Reader root = [r](const base::Json_Value& v) {
        // Each item starts from a new Root, so a missing project is false and not the value of the
        // item before. It is added only when all its fields have read, so roots holds no
        // half-filled item.
        Record::Root one;
        base::Json_Status st = base::json_read_fields(v, {{"path", &one.path}, {"project", &one.project}});
        if (st.ok()) r->roots.push_back(one);
        return st;
    };
    return base::json_read(text, {
        {"id", &r->id}, {"title", &r->title}, {"zoom", &r->zoom}, {"open", &r->open},
        {"tags", &r->tags}, {"blocked_by", &r->blocked_by}, {"extra", &r->extra},
        {"roots", [&](const base::Json_Value& v) { return base::json_read_list(v, root); }},
    });
}

TEST(Json, FieldsFilled) {
    Record r;
    // The old values show that reading replaces: null empties the title, and tags ends up with
    // just the new items instead of adding to the old one.
    r.title = "old";
    r.tags = {"old"};
    // Covers the lenient side of field reading. The keys unknown and other have no field and are
    // skipped, 0x2A fills an integer with 42, and 1e1 is accepted as the integer 10.
    const char* text = R"({
        id: 0x2A, unknown: {deep: [1]}, title: null, zoom: 1.25, open: true,
        tags: ['a', null], blocked_by: [3, 1e1], extra: {k: [1]},
        roots: [{path: '/p', project: true}, {path: '/q', other: 1}],
    })";
    ASSERT_TRUE(read_record(text, &r).ok());
    EXPECT_EQ(r.id, 42);
    EXPECT_EQ(r.title, "");  // null reads as empty
    EXPECT_EQ(r.zoom, 1.25);
    EXPECT_TRUE(r.open);
    EXPECT_EQ(r.tags, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(r.blocked_by, (std::vector<int64_t>{3, 10}));
    EXPECT_EQ(base::json_text(r.extra), R"({"k":[1]})");
    ASSERT_EQ(r.roots.size(), 2u);
    EXPECT_EQ(r.roots[0].path, "/p");
    EXPECT_TRUE(r.roots[0].project);
    EXPECT_FALSE(r.roots[1].project);

    Record empty;
    // Both null and an empty object are valid records that set nothing.
    EXPECT_TRUE(read_record("null", &empty).ok());
    EXPECT_TRUE(read_record("{}", &empty).ok());
    EXPECT_EQ(empty.id, 0);
}

TEST(Json, FieldErrors) {
    struct Row { const char* text; const char* status; };
    // The status names the first place that didn't fit. When the outermost value itself has the
    // wrong kind there is no path, and text that is not JSON5 gives Invalid_Data without a key.
    // 1e19 is a whole number but larger than INT64_MAX (about 9.22e18), so it has the wrong type
    // for id.
    const Row rows[] = {
        {R"({id: "7"})", "Wrong_Type: id"},
        {"{id: 7.5}", "Wrong_Type: id"},
        {"{id: 1e19}", "Wrong_Type: id"},
        {"{title: 3}", "Wrong_Type: title"},
        {"{open: 1}", "Wrong_Type: open"},
        {"{tags: 'a'}", "Wrong_Type: tags"},
        {"{tags: ['a', 2]}", "Wrong_Type: tags[1]"},
        {"{blocked_by: [1, '2']}", "Wrong_Type: blocked_by[1]"},
        {"{roots: [{path: '/p'}, {path: 1}]}", "Wrong_Type: roots[1].path"},
        {"{roots: {}}", "Wrong_Type: roots"},
        {"[1]", "Wrong_Type"},
        {"7", "Wrong_Type"},
        {"{id: 1,", "Invalid_Data"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        Record rec;
        EXPECT_EQ(base::json_status_text(read_record(r.text, &rec)), r.status);
    }
    Record untouched;
    // The text breaks off after two complete, valid fields, so an id of 5 here would mean that
    // fields were filled during parsing.
    read_record("{id: 5, title: 'x',", &untouched);
    EXPECT_EQ(untouched.id, 0);  // nothing is filled before the whole text has read
}

// json_read_direct fills the fields straight from the text; its oracle is json_read, which
// reads through a Json_Value (json_parse, then json_read_fields). Both must give the same
// status (error, key, offset) and on success the same record, over the suite's files, a table
// of field cases and every one-character change of a task header.
struct Oracle_Record {
    int64_t id = 0;
    std::string title;
    double zoom = 0;
    bool open = false;
    std::vector<std::string> tags;
    std::vector<int64_t> blocked_by;
    base::Json_Value extra;
    std::vector<std::string> seen;  // what the reader target was handed, as JSON

    // Flattens the whole record into one string, so a single comparison covers every field and a
    // failure prints them all. The marks t:, b: and r: keep the lists apart, so an item that
    // landed in the wrong list still shows. std::to_string gives zoom six decimals: 1.25 becomes
    // 1.250000.
    std::string text() const {
        std::string out = std::to_string(id) + "|" + title + "|" + std::to_string(zoom) + "|" + (open ? "1" : "0");
        for (const auto& t : tags) out += "|t:" + t;
        for (int64_t b : blocked_by) out += "|b:" + std::to_string(b);
        out += "|" + base::json_text(extra);
        for (const auto& v : seen) out += "|r:" + v;
        return out;
    }
};

// The table points into *r, which must outlive it. Each way of reading therefore gets a table
// built for its own record.
std::vector<base::Json_Field> oracle_fields(Oracle_Record* r) {
    return {
        {"id", &r->id}, {"title", &r->title}, {"zoom", &r->zoom}, {"open", &r->open}, {"tags", &r->tags},
        {"blocked_by", &r->blocked_by}, {"extra", &r->extra},
        {"reader", base::Json_Reader([r](const base::Json_Value& v) {
             // The value is noted before it is judged, so seen also holds values that are then
             // refused. An array is accepted as it is; anything else is read into title, and the
             // outcome of that is the status of the field.
             r->seen.push_back(base::json_text(v));
             return v.kind == base::Json_Kind::Array ? base::Json_Status{} : base::json_read_value(v, &r->title);
         })},
        {"title", &r->title},  // a second field of a key is never reached
    };
}

void expect_same_as_value_reading(std::string_view text, const base::Json_Options& options = {}) {
    Oracle_Record direct, oracle;
    // Both records start with the same text that is not a default, so a field that one way clears
    // and the other leaves alone makes them differ.
    direct.title = oracle.title = "before";
    direct.tags = oracle.tags = {"before"};
    const base::Json_Status st = base::json_read_direct(text, oracle_fields(&direct), options);
    const base::Json_Status expected = base::json_read(text, oracle_fields(&oracle), options);
    // Status and offset are joined into one string, so an error of the right name reported at
    // another position still fails.
    EXPECT_EQ(base::json_status_text(st) + " @" + std::to_string(st.offset),
              base::json_status_text(expected) + " @" + std::to_string(expected.offset))
        << "text: " << text;
    // Only a successful read has to give equal records; after a failure the comparison ends with
    // the status.
    if (expected.ok()) {
        EXPECT_EQ(direct.text(), oracle.text()) << "text: " << text;
    }
}

TEST(Json, ReadingIntoFieldsEqualsReadingThroughAValue) {
    std::vector<base::File_Info> files;
    collect_files(VARNEL_FIXTURES "/json5-tests", &files);
    // Unlike the suite tests above, this takes files of every extension: for text that is refused,
    // the two ways must still agree on the error and its offset.
    for (const auto& f : files) {
        std::string text;
        ASSERT_EQ(base::read_entire_file(f.full_path, &text), 0);
        expect_same_as_value_reading(text);
        expect_same_as_value_reading(text, {.standard = true});
    }
    // Many of these are about which error is reported when there is more than one candidate, or
    // about repeated keys: in "{tags: ['a', 2], id: 'late'}" two fields have the wrong type, and
    // in {"id": "7", "id": 2} a bad value is followed by a good one for the same key.
    const char* cases[] = {
        "{}", "null", "[]", "7", "'x'", " {id: 7} ", "{id: 7} x", "{id: 7,}", "{id: 7,,}",
        R"({"id": 1, "id": 2})", R"({"id": "7", "id": 2})", "{id: 7.5}", "{id: 1e3}", "{id: -0x10}", "{id: NaN}",
        "{id: null, title: null, tags: null, blocked_by: null, open: null, zoom: null}",
        "{title: 'a\\nb\\u00e9', tags: ['x', null, 'y'], blocked_by: [1, 2,], zoom: Infinity}",
        "{tags: ['a', 2], id: 'late'}", "{tags: 'a'}", "{tags: [[1]]}", "{blocked_by: [1, 2.5]}",
        "{blocked_by: [1, '2'], id: 3}", "{open: 1}", "{open: true, zoom: .5}", "{extra: {k: [1, {m: null}]}}",
        "{reader: [1, 2], reader: 'text'}", "{reader: 5}", "{unknown: {deep: [1, {x: 'y'}]}, id: 4}",
        "{id: 1 /* c */, // line\n title: 'x'}", "{\"id\": 1, 'title': \"q\"}", "{id: 1", "{id: }", "{: 1}",
        "{id 1}", "{title: 'unterminated}", "{tags: [1, }", "\xEF\xBB\xBF{id: 9}", "{id: 0x}", "{id: 01}",
        "{title: \"tab\there\"}", "{$a_b: 1, id: 2}", "{id: +5}",
    };
    for (const char* text : cases) {
        expect_same_as_value_reading(text);
        expect_same_as_value_reading(text, {.standard = true});
    }
    // Nesting at the depth limit and one beyond it, inside a field and outside one.
    for (int depth : {base::json_max_depth - 1, base::json_max_depth}) {
        // The object around the field adds a level, so json_max_depth - 1 arrays just reach the
        // limit and json_max_depth arrays pass it. The key other has no field, so the second text
        // tests the depth of a value that is skipped.
        const std::string nest = std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
        expect_same_as_value_reading("{tags: " + nest + "}");
        expect_same_as_value_reading("{other: " + nest + "}");
    }
    // Every one-character deletion and a few insertions in a task header.
    const std::string header =
        "{\n  \"id\": 49,\n  \"title\": \"Task 49 \\\"of\\\" the build\",\n  \"tags\": [\n    \"t0\",\n    \"common\"\n  ],\n"
        "  \"order\": 5,\n  \"blocked_by\": [3, 4],\n  \"open\": false,\n  \"zoom\": 1.5e2\n}\n";
    // Each position gives eight texts, one deletion and seven insertions. Some stay valid, such as
    // a 1 put into 49, and others break the syntax or change a type, so both success and failure
    // are compared. At the last position substr(i + 1) starts at the end of the string, which is
    // allowed and gives an empty string.
    for (size_t i = 0; i < header.size(); i++) {
        expect_same_as_value_reading(header.substr(0, i) + header.substr(i + 1));
        for (char c : {'"', ',', '[', '{', '1', 'x', '}'})
            expect_same_as_value_reading(header.substr(0, i) + c + header.substr(i));
    }
}

TEST(Json, WriterLayout) {
    base::Json_Value v = base::json_object();
    base::json_add(&v, "z", base::json_int(-3));
    // json_add returns a reference to the member it added. The list is filled through it before v
    // gets further members, so the test doesn't depend on the reference staying valid after that.
    base::Json_Value& list = base::json_add(&v, "list", base::json_array());
    base::json_push(&list, base::json_string("a"));
    base::json_push(&list, base::json_object());
    base::json_add(&v, "empty", base::json_array());
    base::json_add(&v, "ok", base::json_bool(false));
    base::json_add(&v, "none", base::json_null());

    EXPECT_EQ(base::json_text(v), R"({"z":-3,"list":["a",{}],"empty":[],"ok":false,"none":null})");
    // An indent puts each member and item on its own line and a space after the colon, but an
    // empty list or object stays closed on one line.
    EXPECT_EQ(base::json_text(v, {.indent = 4}),
              "{\n"
              "    \"z\": -3,\n"
              "    \"list\": [\n"
              "        \"a\",\n"
              "        {}\n"
              "    ],\n"
              "    \"empty\": [],\n"
              "    \"ok\": false,\n"
              "    \"none\": null\n"
              "}");
    // Written one level deep, as a value after a key at two spaces.
    base::Json_Value inner;
    ASSERT_TRUE(base::json_parse("{b: [1, {c: 2}]}", &inner).ok());
    // The opening brace is not indented, since it would follow a key. With indent 2 and level 1
    // the members start at 2 * (1 + 1) = 4 spaces and the closing brace at 2 * 1 = 2.
    EXPECT_EQ(base::json_text(inner, {.indent = 2, .level = 1}),
              "{\n"
              "    \"b\": [\n"
              "      1,\n"
              "      {\n"
              "        \"c\": 2\n"
              "      }\n"
              "    ]\n"
              "  }");
    EXPECT_EQ(base::json_text(base::json_array(), {.indent = 2}), "[]");
}

TEST(Json, NumberForms) {
    // source is what the default options write, shortest is the same number written from its
    // double value.
    struct Row { const char* text; const char* source; const char* shortest; };
    // The default keeps a spelling that plain JSON allows, so 1.50 and 1e21 come back unchanged,
    // while 0x10 has to become 16. The shortest form drops the spelling: whole numbers get .0,
    // 1e20 is written out in full and 1e21 keeps an exponent, and at the small end 0.000001 stays
    // plain while the next power down becomes 1e-07.
    const Row rows[] = {
        {"3", "3", "3.0"},
        {"1.50", "1.50", "1.5"},
        {"0.1", "0.1", "0.1"},
        {"-0", "-0", "-0.0"},
        {"1e21", "1e21", "1e+21"},
        {"1e20", "1e20", "100000000000000000000.0"},
        {"0.000001", "0.000001", "0.000001"},
        {"0.0000001", "0.0000001", "1e-07"},
        {"0x10", "16", "16.0"},
        {"NaN", "null", "null"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        base::Json_Value v;
        ASSERT_TRUE(base::json_parse(r.text, &v).ok());
        EXPECT_EQ(base::json_text(v), r.source);
        EXPECT_EQ(base::json_text(v, {.numbers = base::Json_Number_Form::Shortest_Double}), r.shortest);
    }
    // These values are built in code and not read from text. An infinite double and a text that is
    // no number are both written as null, so the output remains valid JSON.
    EXPECT_EQ(base::json_text(base::json_double(0.3)), "0.3");
    EXPECT_EQ(base::json_text(base::json_double(INFINITY)), "null");
    EXPECT_EQ(base::json_text(base::json_number("not a number")), "null");
}

TEST(Json, Quoting) {
    struct Row { const char* name; std::string in; std::string out; };
    const Row rows[] = {
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"short escapes", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"other controls", std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {"nul", std::string("\0", 1), R"("\u0000")"},
        {"graphic characters", "\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \xE3\x80\x80", "\"\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80 \xE3\x80\x80\""},
        {"line separator and format characters", "\xE2\x80\xA8\xE2\x80\x8B", R"("\u2028\u200b")"},
        {"private use above U+FFFF", "\xF3\xB0\x80\x80", R"("\udb80\udc00")"},
        {"invalid bytes", "a\xFF\xC3", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"slash stays", "a/b", R"("a/b")"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A new string for each row, so the comparison sees the quoted text of that row alone.
        std::string out;
        base::json_quote(&out, r.in);
        EXPECT_EQ(out, r.out);
    }
}

}  // namespace
