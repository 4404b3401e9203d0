// tests/markdown/markdown_oracle_test.cpp: the parser's remembered searches against plain
// readings of the same rules, the pathological inputs, and the md_dump golden files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/fs.h"
#include "markdown/inline_internal.h"
#include "markdown/markdown.h"
#include "tests/markdown/md_check.h"
#include "tests/markdown/md_inputs.h"
#include "tests/markdown/md_json.h"
#include "tests/markdown/md_render.h"

namespace {

using markdown::Block_Kind;

// ---- emphasis: a plain backward walk over every node, flags added node by node ----

struct Plain_Node {
    std::string text;
    // Zero marks an ordinary character, which never opens or closes anything.
    char delimiter = 0;
    // count is what pairing has left of the run, while length keeps its original size, because the
    // multiple-of-three rule judges runs by their original length.
    int64_t count = 0, length = 0;
    bool can_open = false, can_close = false;
    // Bits added by each enclosing pair: 1 for a single delimiter, 2 for a double one, 8 for
    // tildes.
    uint8_t flags = 0;
};

bool plain_space(char c) { return c == ' '; }
bool plain_punct(char c) { return markdown::is_ascii_punct(uint8_t(c)); }

// Emphasis of a text made only of letters, spaces, "." and delimiter runs, read straight from
// the pairing rules. Returns the visible text with one flag byte per visible byte.
std::pair<std::string, std::vector<uint8_t>> plain_emphasis(const std::string& text) {
    // First step: cut the text into nodes, one for each whole delimiter run and one for each other
    // character.
    std::vector<Plain_Node> nodes;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        size_t j = i + 1;
        Plain_Node node;
        if (c == '*' || c == '_' || c == '~') {
            while (j < text.size() && text[j] == c) j++;
            // Both ends of the text count as spaces, so in "*a" the run sees a space before and a
            // letter after: it can open but not close.
            char before = i == 0 ? ' ' : text[i - 1];
            char after = j >= text.size() ? ' ' : text[j];
            // A run beside punctuation leans away from it unless its other side is a space or
            // punctuation too. In "a*.b" the star is not left-flanking but is right-flanking, so
            // it can only close.
            bool left = !plain_space(after) && (!plain_punct(after) || plain_space(before) || plain_punct(before));
            bool right = !plain_space(before) && (!plain_punct(before) || plain_space(after) || plain_punct(after));
            node.delimiter = c;
            node.count = node.length = int64_t(j - i);
            // Underscores inside a word do nothing: in "a_b" the run flanks both ways with no
            // punctuation beside it, so it neither opens nor closes, while the star in "a*b" may
            // do both.
            node.can_open = c == '_' ? left && (!right || plain_punct(before)) : left;
            node.can_close = c == '_' ? right && (!left || plain_punct(after)) : right;
            // Three or more tildes stay literal text.
            if (c == '~' && node.length >= 3) node.can_open = node.can_close = false;
        }
        node.text = text.substr(i, j - i);
        nodes.push_back(node);
        i = j;
    }
    // Second step: take closers from left to right, each looking back for its nearest fitting
    // opener. The vector does not grow here, so the references into it stay valid.
    for (size_t i = 0; i < nodes.size(); i++) {
        Plain_Node& closer = nodes[i];
        // One run may close several times. In "***a***" the first pass uses two delimiters of each
        // run and the second pass the last one, which leaves "a" with flags 2 | 1 = 3.
        while (closer.delimiter && closer.can_close && closer.count > 0) {
            int64_t found = -1;
            for (int64_t j = int64_t(i) - 1; j >= 0; j--) {
                Plain_Node& o = nodes[size_t(j)];
                if (o.delimiter != closer.delimiter || !o.can_open || o.count <= 0) continue;
                if (closer.delimiter == '~') {
                    // Tilde runs pair only when equally long, so "~~a~" stays as written.
                    if (o.count != closer.count) continue;
                } else if ((o.can_close || closer.can_open) && (o.length + closer.length) % 3 == 0 &&
                           !(o.length % 3 == 0 && closer.length % 3 == 0)) {
                    // In "*a**b*" the middle run can both open and close, and 1 + 2 is a multiple
                    // of three, so it pairs with neither star. The outer stars then pair with each
                    // other around "a**b".
                    continue;
                }
                found = j;
                break;
            }
            if (found < 0) break;
            Plain_Node& o = nodes[size_t(found)];
            int64_t used = closer.delimiter == '~' ? closer.count : (o.count >= 2 && closer.count >= 2 ? 2 : 1);
            uint8_t flag = closer.delimiter == '~' ? 8 : used == 2 ? 2 : 1;
            for (size_t k = size_t(found) + 1; k < i; k++) {
                // Unused delimiters between the pair get the flag as well, since they remain
                // visible text inside it.
                nodes[k].flags |= flag;
                // Pairs may nest but not cross. In "*a _b* c_" the first underscore lies inside
                // the finished star pair, so the last one finds no opener and both stay literal.
                nodes[k].can_open = nodes[k].can_close = false;
            }
            o.count -= used;
            closer.count -= used;
        }
    }
    std::string visible;
    std::vector<uint8_t> flags;
    for (const Plain_Node& n : nodes) {
        // What pairing did not use stays visible. A run repeats one character, so a prefix of the
        // right length serves whichever end was used, and a fully used run vanishes.
        std::string v = n.delimiter ? n.text.substr(0, size_t(n.count)) : n.text;
        visible += v;
        flags.insert(flags.end(), v.size(), n.flags);
    }
    return {visible, flags};
}

// Calls the inline parser directly, with no block parsing, and spreads each span's flags over its
// half-open byte range so that the result compares byte by byte with plain_emphasis. Bytes outside
// every span keep 0.
std::pair<std::string, std::vector<uint8_t>> parsed_emphasis(const std::string& text) {
    markdown::Document doc;
    markdown::Inline_State state;
    markdown::parse_inlines(&state, &doc, text);
    std::vector<uint8_t> flags(doc.text.size(), 0);
    for (const markdown::Span& s : doc.spans)
        for (int64_t k = s.start; k < s.end; k++) flags[size_t(k)] = s.flags;
    return {std::string(doc.text), flags};
}

TEST(MarkdownOracle, EmphasisPairsAsThePlainWalk) {
    std::mt19937 random(12345);
    // Repeated characters weight the draw: 9 of the 14 are delimiters, so runs and adjoining runs
    // are common. Characters with another inline meaning, such as backslashes and backticks, must
    // stay out, because the plain walk does not know them.
    constexpr char alphabet[] = "***___~~~  a.b";
    for (int round = 0; round < 30000; round++) {
        std::string text(1 + random() % 28, ' ');
        // The subtraction leaves out the string's terminating zero.
        for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
        auto expected = plain_emphasis(text);
        auto got = parsed_emphasis(text);
        ASSERT_EQ(got.first, expected.first) << "input: \"" << text << "\"";
        ASSERT_EQ(got.second, expected.second) << "input: \"" << text << "\"";
    }
}

// ---- link destinations: the one-pass index against the plain scan ----

TEST(MarkdownOracle, DestinationIndexAgreesWithTheScan) {
    std::mt19937 random(777);
    constexpr char alphabet[] = "((())\\\\ a\n]";
    for (int round = 0; round < 5000; round++) {
        std::string text(random() % 40, ' ');
        for (char& c : text) c = alphabet[random() % (sizeof alphabet - 1)];
        markdown::Inline_State state;
        state.text = text;
        state.destination_scanned = -(int64_t(1) << 40);  // never switch to the index
        std::vector<int64_t> plain;
        // Asks from each position except those right after a backslash. The answers are stored
        // without gaps, so their order is the only link to their positions.
        for (size_t q = 0; q < text.size(); q++)
            if (q == 0 || text[q - 1] != '\\') plain.push_back(markdown::destination_end(&state, int64_t(q)));
        // From here the same state answers from the index, and the same questions are asked again.
        markdown::index_destinations(&state);
        size_t k = 0;
        for (size_t q = 0; q < text.size(); q++) {
            // Must skip exactly the positions skipped above, or k would point at another
            // position's answer.
            if (q != 0 && text[q - 1] == '\\') continue;
            ASSERT_EQ(markdown::destination_end(&state, int64_t(q)), plain[k++])
                << "input: \"" << text << "\" from " << q;
        }
    }
}

// ---- pathological inputs ----

TEST(MarkdownPathological, ParseIntoBoundedTrees) {
    for (const md_test::Generated& g : md_test::pathological_inputs(size_t(256) << 10)) {
        SCOPED_TRACE(g.name);
        markdown::Document doc = markdown::parse(g.text);
        EXPECT_EQ(md_test::check_document(doc, g.text), "");
        // The bound grows linearly with the input plus a fixed allowance: for a text of exactly
        // 256 KiB it is 2 * 262144 + 70000 = 594288 blocks and cells.
        EXPECT_LT(doc.blocks.size() + doc.cells.size(), 2 * g.text.size() + 70000);
        EXPECT_LE(doc.text.size(), 2 * g.text.size());
    }
}

// Counts the ancestors below the root. The walk stops at block 0, so a direct child of the root
// has depth 0.
int64_t depth_of(const markdown::Document& doc, int64_t i) {
    int64_t depth = 0;
    for (int64_t a = doc.blocks[size_t(i)].parent; a > 0; a = doc.blocks[size_t(a)].parent) depth++;
    return depth;
}

TEST(MarkdownPathological, MebibyteLines) {
    const size_t size = size_t(1) << 20;
    {
        std::string quotes(size, '>');
        markdown::Document doc = markdown::parse(quotes);
        ASSERT_EQ(md_test::check_document(doc, quotes), "");
        ASSERT_EQ(doc.blocks.size(), 34u);  // the root, 32 quotes, one paragraph
        const markdown::Block& last = doc.blocks.back();
        EXPECT_EQ(last.kind, Block_Kind::Paragraph);
        EXPECT_EQ(depth_of(doc, 33), 32);
        // Nesting ends at 32 quotes, each taking one byte, and the remaining 1048544 signs are the
        // paragraph's plain text.
        EXPECT_EQ(last.text_end - last.text_start, int64_t(size - 32));
    }
    {
        std::string dashes;
        for (size_t i = 0; i < size / 2; i++) dashes += "- ";
        markdown::Document doc = markdown::parse(dashes);
        ASSERT_EQ(md_test::check_document(doc, dashes), "");
        // With nothing but dashes and spaces the line is one thematic break, not a nest of lists.
        EXPECT_EQ(md_test::tree(doc), "Rule");

        // A single letter at the far end rules out the thematic break, so the same dashes now have
        // to be read as list markers.
        dashes += "x";
        doc = markdown::parse(dashes);
        ASSERT_EQ(md_test::check_document(doc, dashes), "");
        ASSERT_EQ(doc.blocks.size(), 34u);  // 16 lists of one item each, then the paragraph
        // Lists and items alternate after the root, so lists sit at the odd indexes 1, 3 and so
        // on, and 31 is the sixteenth.
        EXPECT_EQ(doc.blocks[31].kind, Block_Kind::List);
        EXPECT_EQ(doc.blocks[31].level, 16);
        EXPECT_EQ(doc.blocks.back().kind, Block_Kind::Paragraph);
        // Sixteen markers of two bytes are consumed, and the added letter accounts for the + 1.
        EXPECT_EQ(doc.blocks.back().text_end - doc.blocks.back().text_start, int64_t(size - 32 + 1));
    }
}

// ---- a document parsed into again against fresh parses ----

// Texts of every size spliced from the fuzzer's seeds and the golden fixtures, as the fuzzer
// mutates them: pieces of random files, now and then a long text of many whole files, so that
// small texts follow large ones into the same document.
std::vector<std::string> spliced_texts(int count) {
    std::vector<std::string> files;
    for (const char* folder : {"/markdown-seeds", "/markdown"}) {
        // The order of directory entries is unspecified, so the fixed seed below repeats the same
        // texts only while that order stays the same.
        for (const auto& entry : std::filesystem::directory_iterator(std::string(VARNEL_FIXTURES) + folder)) {
            std::string text;
            if (entry.path().extension() == ".md" && base::read_entire_file(entry.path().string(), &text) == 0)
                files.push_back(text);
        }
    }
    std::mt19937 random(2024);
    std::vector<std::string> out(files);
    for (int n = 0; n < count; n++) {
        std::string text;
        int pieces = n % 97 == 0 ? 40 : 1 + int(random() % 6);
        for (int k = 0; k < pieces; k++) {
            // Needs at least one file to have been read, since a remainder by zero is undefined.
            const std::string& f = files[random() % files.size()];
            if (n % 97 == 0) {
                text += f;
                continue;
            }
            // The start may equal the file's size, which gives an empty piece, and substr shortens
            // a piece that would run past the end.
            size_t start = random() % (f.size() + 1);
            text += f.substr(start, random() % 400);
        }
        out.push_back(text);
    }
    return out;
}

// A parse must not depend on what the thread parsed before: its working memory and a
// destroyed document's arrays are kept and reused. The dumps to match are made on a thread of
// their own, which parses the texts in the opposite order.
TEST(MarkdownReuse, ADocumentParsedIntoAgainIsAFreshParse) {
    std::vector<std::string> sources = spliced_texts(3000);
    for (const md_test::Generated& g : md_test::pathological_inputs(size_t(8) << 10)) sources.push_back(g.text);
    std::vector<std::string> expected(sources.size());
    std::thread other([&] {
        // The index is tested before it is decremented, so the unsigned countdown covers the last
        // text down to text 0 and stops.
        for (size_t k = sources.size(); k-- > 0;) {
            markdown::Document doc = markdown::parse(sources[k]);
            expected[k] = md_test::document_json(doc);
            markdown::destroy(&doc);
        }
    });
    // The join comes before any read of the expected dumps, so they need no lock.
    other.join();
    markdown::Document reused;
    for (size_t k = 0; k < sources.size(); k++) {
        const std::string& source = sources[k];
        markdown::parse(source, &reused);
        ASSERT_EQ(md_test::check_document(reused, source), "") << "input: \"" << source << "\"";
        ASSERT_EQ(md_test::document_json(reused), expected[k]) << "input: \"" << source << "\"";
        // Also checks a new document on this thread, whose working memory has just served the
        // reused one.
        markdown::Document fresh = markdown::parse(source);
        ASSERT_EQ(md_test::document_json(fresh), expected[k]) << "input: \"" << source << "\"";
        markdown::destroy(&fresh);
    }
    markdown::destroy(&reused);
}

TEST(MarkdownReuse, ASmallerTextKeepsTheArrays) {
    // The escaped destination is unescaped into a string the document owns.
    std::string large;
    // Each repeat has a heading, a table, a link with an escape and a title, inline code and a
    // fenced block, so that every array compared below gets used.
    for (int i = 0; i < 50; i++) large += "# h\n\n| a | b |\n|---|---|\n| [x](y\\.z \"t\") | `c` |\n\n```go\tx\nz\n```\n";
    markdown::Document doc;
    markdown::parse(large, &doc);
    const void* arrays[] = {doc.text.data(), doc.blocks.records().data(), doc.spans.data(), doc.links.data(),
                            doc.strings.data(), doc.titles.data()};
    std::string small = "a [b](c) `d`\n\n```go\te\n```\n";
    markdown::parse(small, &doc);
    const void* again[] = {doc.text.data(), doc.blocks.records().data(), doc.spans.data(), doc.links.data(),
                           doc.strings.data(), doc.titles.data()};
    // Equal addresses show that the second parse kept the storage and did not allocate anew.
    for (size_t i = 0; i < std::size(arrays); i++) EXPECT_EQ(arrays[i], again[i]) << i;
    EXPECT_EQ(md_test::links(doc), "c|");
    // The tab becomes three spaces, which fits tab stops of four counted from the line's start:
    // the fence and "go" fill five columns, and the tab reaches column eight.
    EXPECT_EQ(markdown::code_info(doc, int64_t(doc.blocks.size()) - 1), "go   e");
    markdown::destroy(&doc);
}

// On a thread of its own, which holds no document's arrays yet.
TEST(MarkdownReuse, ADestroyedDocumentsArraysServeTheNextParse) {
    std::thread([] {
        std::string large;
        for (int i = 0; i < 200; i++) large += "# h\n\n- [x](y) *a* `b`\n";
        markdown::Document doc = markdown::parse(large);
        // These addresses are only compared after the destroy, never read through.
        const void* arrays[] = {doc.text.data(), doc.blocks.records().data(), doc.spans.data(), doc.links.data()};
        markdown::destroy(&doc);
        markdown::Document next = markdown::parse("a [b](c)");
        const void* again[] = {next.text.data(), next.blocks.records().data(), next.spans.data(), next.links.data()};
        for (size_t i = 0; i < std::size(arrays); i++) EXPECT_EQ(arrays[i], again[i]) << i;
        EXPECT_EQ(md_test::links(next), "c|");
        markdown::destroy(&next);
    }).join();
}

// ---- md_dump golden files ----

std::string read_file(const std::string& path) {
    std::string text;
    // A failed read marks the test as failed but lets it go on. The fatal ASSERT form cannot be
    // used in a function that returns a value.
    EXPECT_EQ(base::read_entire_file(path, &text), 0) << path;
    return text;
}

TEST(MarkdownDump, GoldenFiles) {
    std::string folder = std::string(VARNEL_FIXTURES) + "/markdown";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".md") continue;
        SCOPED_TRACE(entry.path().string());
        std::string source = read_file(entry.path().string());
        std::filesystem::path golden = entry.path();
        golden.replace_extension(".json");
        markdown::Document doc = markdown::parse(source);
        EXPECT_EQ(md_test::check_document(doc, source), "");
        EXPECT_EQ(md_test::document_json(doc), read_file(golden.string()));
        count++;
    }
    // Without a minimum, an empty fixture folder would pass with nothing compared.
    EXPECT_GE(count, 3);
}

TEST(MarkdownDump, ToolPrintsTheDocument) {
    std::string fixture = std::string(VARNEL_FIXTURES) + "/markdown/task.md";
    // The single quotes keep a path with spaces as one argument for the shell that popen starts.
    std::string command = std::string(VARNEL_BUILD_DIR) + "/tests/md_dump '" + fixture + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, got);
    // pclose gives the tool's wait status, so 0 means it exited normally with code 0.
    EXPECT_EQ(pclose(pipe), 0);
    // The same golden file is matched against document_json above, so the tool's output must equal
    // that dump byte for byte.
    EXPECT_EQ(out, read_file(std::string(VARNEL_FIXTURES) + "/markdown/task.json"));
}

}  // namespace
