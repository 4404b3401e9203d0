// tests/varnel/store/search_test.cpp: task search: words and matching, the order of results across
// projects, the notes under results, highlight ranges and the palette's texts. What choosing a
// result does is the views' (tests/varnel/views/search_choice_test.cpp).
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/format.h"
#include "base/utf8.h"

#include "tests/varnel/store/store_load.h"
#include "tests/varnel/store/store_tree.h"
#include "varnel/store/discovery.h"
#include "varnel/store/search.h"
#include "varnel/store/search_marks.h"

namespace {

using store_tree::task;
using Words = std::vector<std::string>;

// The results as one text: each task with its title mark and first body match.
std::string results_key(const std::vector<varnel::Search_Result>& results) {
    std::string out;
    for (const auto& r : results)
        out += base::format("%lld:%lld%s@%lld ", (long long)r.project, (long long)r.task, r.in_title ? "*" : "",
                            (long long)r.body_at);
    return out;
}

TEST(Search, Words) {
    struct Case {
        const char* query;
        Words words;
    };
    const Case cases[] = {
        {"Dark  theme", {"dark", "theme"}},
        {"   ", {}},
        {"--", {}},
        {"\xc3\x89" "cole caf\xc3\xa9", {"\xc3\xa9" "cole", "caf\xc3\xa9"}},  // École café
        {"x\xc2\xb2y x\xc2\xbdy", {"x\xc2\xb2y", "x", "y"}},                   // ² joins, ½ separates
        {"a\xff" "b", {"a", "b"}},                                             // invalid UTF-8
        {"\xce\x91\xce\x92", {"\xce\xb1\xce\xb2"}},                            // ΑΒ lower-cased
        {"v\xd9\xa1\xd9\xa2", {"v\xd9\xa1\xd9\xa2"}},                          // Arabic-Indic digits
        {"dark dark", {"dark", "dark"}},
        {"0012", {"0012"}},
    };
    for (const auto& c : cases) EXPECT_EQ(varnel::search_words(c.query), c.words) << c.query;
}

TEST(Search, Find) {
    struct Case {
        const char* text;
        const char* word;
        int64_t start;
        int64_t found;
        int64_t end;
    };
    const Case cases[] = {
        {"Darker days", "dark", 0, 0, 4},
        {"undark", "dark", 0, -1, -1},
        {"un-dark", "dark", 0, 3, 7},
        {"dark and DARK", "dark", 1, 9, 13},
        {"\xc3\x89" "cole", "\xc3\xa9", 0, 0, 2},    // École
        {"caf\xc3\xa9", "\xc3\xa9", 0, -1, -1},      // café: not at a word start
        {"the item", "item", 4, 4, 8},               // a start right after a blank
        {"x\xc2\xb9" "dark", "dark", 0, -1, -1},     // ¹ is part of the word
        {"", "dark", 0, -1, -1},
        {"\xe2\x84\xaa" "elvin", "kelvin", 0, 0, 8},  // the Kelvin sign lower-cases to k
        {"\xc3\xa9" "dark \xc3\xa9 Dark", "dark", 0, 10, 14},  // after a letter is inside a word
        {"x darkdark", "dark", 3, -1, -1},
    };
    for (const auto& c : cases) {
        const auto m = varnel::search_find(c.text, c.word, c.start);
        EXPECT_EQ(m.start, c.found) << c.text << " / " << c.word;
        if (c.found >= 0) {
            EXPECT_EQ(m.end, c.end) << c.text;
        }
    }
}

// The fast matcher against a plain walk over every character of the text.
TEST(Search, FindAgreesWithAPlainWalk) {
    const char* pieces[] = {"a", "b", "K", "k", "\xe2\x84\xaa", "\xc3\xa9", "\xc3\x89", " ", "-", "1", "\xff", "\xc4\xb0", "i"};
    const auto word_char = [](char32_t c) {
        const auto words = varnel::search_words(base::utf8_encode(c));
        return !words.empty();
    };
    std::mt19937 random(7);
    for (int round = 0; round < 3000; round++) {
        std::string text, query;
        for (int n = int(random() % 24); n > 0; n--) text += pieces[random() % std::size(pieces)];
        for (int n = 1 + int(random() % 3); n > 0; n--) query += pieces[random() % std::size(pieces)];
        for (const std::string& word : varnel::search_words(query)) {
            std::u32string w;
            for (size_t i = 0; i < word.size();) {
                const auto d = base::utf8_decode(word, i);
                w.push_back(d.code);
                i += size_t(d.width);
            }
            int64_t expected = -1;
            bool previous_word = false;
            for (size_t i = 0; i < text.size() && expected < 0;) {
                const auto d = base::utf8_decode(text, i);
                if (!previous_word) {
                    size_t j = i, k = 0;
                    while (k < w.size() && j < text.size()) {
                        const auto e = base::utf8_decode(text, j);
                        if (base::to_lower(e.code) != w[k]) break;
                        j += size_t(e.width);
                        k++;
                    }
                    if (k == w.size()) expected = int64_t(i);
                }
                previous_word = word_char(d.code);
                i += size_t(d.width);
            }
            EXPECT_EQ(varnel::search_find(text, word, 0).start, expected) << text << " / " << word;
        }
    }
}

TEST(Search, RunAndRanking) {
    store_tree::Tree tree;
    // "home" is the selected project; its tasks match only in their bodies.
    tree.file("home/docs/tasks/0003-notes.md", task(R"("id": 3, "status": "ready", "title": "Notes")",
                                                    "Dark colours for the theme.\n"));
    tree.file("home/docs/tasks/0012-ids.md", task(R"("id": 12, "status": "ready", "title": "Numbers")",
                                                  "Nothing here.\n"));
    tree.file("work/docs/tasks/0001-dark.md", task(R"("id": 1, "status": "ready", "title": "Dark mode")",
                                                   "It follows the themes of the system.\n"));
    tree.file("work/docs/tasks/0002-other.md", task(R"("id": 2, "status": "done", "title": "Other")",
                                                    "A darker theme, later.\n"));
    tree.file("work/docs/tasks/0005-dark-theme.md", task(R"("id": 5, "status": "ready")", "theme\n"));
    tree.file("work/docs/tasks/0120-about-12.md", task(R"("id": 120, "status": "ready", "title": "Version 12")"));
    store_load::Store s;
    store_load::load(s, tree.root());
    const int64_t home = store_load::project_index(s.store, "home"), work = store_load::project_index(s.store, "work");
    const auto run = [&](const char* query, bool all) {
        std::vector<varnel::Search_Result> results;
        varnel::search_run(s.store.snapshot, query, all, home, &results);
        std::vector<std::string> out;
        for (const auto& r : results)
            out.push_back(s.store.snapshot.projects[size_t(r.project)].name + ":" +
                          std::to_string(s.store.snapshot.projects[size_t(r.project)].tasks[size_t(r.task)].fields.id) +
                          (r.in_title ? "*" : ""));
        return out;
    };
    // A project with a title hit comes first even before the selected one; title hits first
    // inside a project; an untitled task is found by its file name.
    EXPECT_EQ(run("dark theme", true), (Words{"work:5*", "work:1", "work:2", "home:3"}));
    EXPECT_EQ(run("dark theme", false), Words{"home:3"});
    EXPECT_EQ(run("12", true), (Words{"home:12*", "work:120*"}));  // both have title hits: the selected first
    EXPECT_EQ(run("0012", true), Words{"home:12*"});
    EXPECT_EQ(run("  ", true), Words{});
    EXPECT_EQ(run("--", true), Words{});

    std::vector<varnel::Search_Result> results;
    varnel::search_run(s.store.snapshot, "theme", true, home, &results);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[1].project, work);
    const auto& second = s.store.snapshot.projects[size_t(work)].tasks[size_t(results[1].task)];
    EXPECT_EQ(second.text.substr(size_t(results[1].body_at), 6), "themes");

    // The search state runs again only when the query, scope or project changed.
    s.store.selected_project = home;
    varnel::search_refresh(s.store, "theme");
    EXPECT_TRUE(s.store.search.results_valid);
    EXPECT_EQ(s.store.search.results.size(), 1u);
    s.store.search.results.clear();
    varnel::search_refresh(s.store, "theme");
    EXPECT_TRUE(s.store.search.results.empty());
    s.store.search.scope = varnel::Search_Scope::All;
    varnel::search_refresh(s.store, "theme");
    EXPECT_EQ(s.store.search.results.size(), 4u);
}

TEST(Search, Notes) {
    const std::string header = "---\n{}\n---\n";
    const auto note = [&](const std::string& body, const std::string& word) {
        const std::string text = header + body;
        const int64_t at = varnel::search_find(text, word, int64_t(header.size())).start;
        return varnel::search_note(text, int64_t(header.size()), at);
    };
    EXPECT_EQ(note("- [x] Done: see [docs](docs/a.md) and **b**\n", "done"), "Done: see docs and b");
    EXPECT_EQ(note("Intro.\n\nFirst line of it\nand the second `code` line.\n\nNext.\n", "second"),
              "First line of it and the second code line.");
    EXPECT_EQ(note("## Heading words\nBody under it.\n", "body"), "Heading words Body under it.");
    EXPECT_EQ(note("## Heading words\n", "words"), "Heading words");
    EXPECT_EQ(note("1. step one\n   more of it\n", "more"), "step one more of it");
    EXPECT_EQ(note("> quoted text\n", "quoted"), "quoted text");
    // Deep in a long paragraph: cut in front at a word, with an ellipsis.
    const std::string deep = "alpha bravo charlie delta echo foxtrot golf hotel india juliet target kilo\n";
    EXPECT_EQ(note(deep, "target"), "\u2026golf hotel india juliet target kilo");
    // Without a blank close enough before the match nothing is cut.
    const std::string solid = std::string(60, 'x') + " target\n";
    EXPECT_EQ(note(solid, "target"), solid.substr(0, solid.size() - 1));
    // Collecting stops a little over 400 bytes past the match.
    std::string long_line = "target";
    while (long_line.size() < 2000) long_line += " word";
    EXPECT_EQ(note(long_line + "\n", "target").size(), 401u);
    EXPECT_EQ(varnel::search_note(header + "x", int64_t(header.size()), -1), "");
}

TEST(Search, PlainMarkersRangesAndTexts) {
    EXPECT_EQ(varnel::search_plain("`a` **b** *c* _d_ [e](f) [g] h)"), "a b *c* _d_ e [g] h)");
    EXPECT_EQ(varnel::search_plain("[x](y"), "x");

    const struct {
        const char* line;
        bool marker;
    } lines[] = {{"# h", true},  {"  > q", true},   {"```", true}, {"| a |", true}, {"- a", true},
                 {"* a", true},  {"+ a", true},     {"12. a", true}, {"3) a", true}, {"-a", false},
                 {"12.a", false}, {"plain", false}, {"", false}};
    for (const auto& l : lines) EXPECT_EQ(varnel::search_line_marker(l.line), l.marker) << l.line;

    const auto ranges = varnel::search_ranges("dark darker theme, the dark", {"dark", "darker", "the"});
    const std::vector<varnel::Search_Range> expected = {{0, 4}, {5, 11}, {12, 15}, {19, 22}, {23, 27}};
    EXPECT_EQ(ranges, expected);

    EXPECT_EQ(varnel::search_count_text("  ", 0), "");
    EXPECT_EQ(varnel::search_count_text("--", 0), "0 tasks");
    EXPECT_EQ(varnel::search_count_text("x", 1), "1 task");
    EXPECT_EQ(varnel::search_count_text("x", 250), "250 tasks, first 200 shown");
    EXPECT_EQ(varnel::search_empty_text(" "), "Type words from a task's title or text.");
    EXPECT_EQ(varnel::search_empty_text("--"), "No task has all these words.");
}

TEST(Search, TwoHundredAndFiftyResults) {
    store_tree::Tree tree;
    for (int i = 1; i <= 250; i++)
        tree.file("p/docs/tasks/" + std::to_string(1000 + i) + "-t.md",
                  task("\"id\": " + std::to_string(1000 + i) + R"(, "status": "ready", "title": "Common word")"));
    store_load::Store s;
    store_load::load(s, tree.root());
    varnel::search_refresh(s.store, "common");
    EXPECT_EQ(s.store.search.results.size(), 250u);
    EXPECT_EQ(varnel::search_count_text("common", s.store.search.results.size()), "250 tasks, first 200 shown");
}

// What the search state shows while a query is typed, kept or narrowed from the last results,
// is at every keystroke what a fresh search gives: the same tasks in the same order. The
// projects hold more tasks than one worker's run, and ids that a growing number reaches only
// at its last digit ("1", "12", "120").
TEST(Search, TypingGivesWhatAFreshSearchGives) {
    store_tree::Tree tree;
    const char* vocabulary[] = {"dark", "darker", "theme", "themes", "the", "preview", "Pre-view", "zone", "12", "\xc3\x89" "cole"};
    std::mt19937 random(11);
    int id = 1;
    for (const char* project : {"home", "work"})
        for (int n = 0; n < 700; n++, id++) {
            std::string title, body;
            for (int w = int(random() % 3); w > 0; w--) title += std::string(vocabulary[random() % std::size(vocabulary)]) + " ";
            for (int w = int(random() % 6); w > 0; w--) body += std::string(vocabulary[random() % std::size(vocabulary)]) + " ";
            tree.file(base::format("%s/docs/tasks/%04d-t.md", project, id),
                      task(base::format(R"("id": %d, "status": "ready", "title": "%s")", id, title.c_str()), body + "\n"));
        }
    store_load::Store s;
    store_load::load(s, tree.root());
    s.store.selected_project = store_load::project_index(s.store, "work");
    const char* typed[] = {"d", "da", "dark", "dark ", "dark t", "dark the", "dark them", "dar", "1", "12", "120",
                           "120 z", "pre", "pre-v", "pre-view", "\xc3\xa9", "\xc3\xa9" "c", "", "t", "th", "the"};
    for (const auto scope : {varnel::Search_Scope::All, varnel::Search_Scope::Project}) {
        s.store.search = {};
        s.store.search.scope = scope;
        for (const char* query : typed) {
            SCOPED_TRACE(query);
            varnel::search_refresh(s.store, query);
            std::vector<varnel::Search_Result> fresh;
            varnel::search_run(s.store.snapshot, query, scope == varnel::Search_Scope::All, s.store.selected_project, &fresh);
            ASSERT_EQ(results_key(s.store.search.results), results_key(fresh));
        }
        // Most keystrokes only grew the query.
        EXPECT_GE(s.store.search.narrowed, 10u);
    }
}

}  // namespace

namespace {

// The marks that a search rules tasks out by never change what it finds: over a tree of varied
// bodies (ASCII and other letters, a character that lower-cases to an ASCII one, bytes that are
// no UTF-8, words glued by punctuation, a few empty bodies and untitled tasks), random queries
// of whole words, their starts and words from nowhere give the same results, in the same order,
// as a search that matches every task in full.
// The varied tree: 600 tasks in each of "home" and "work", titles and bodies of words from
// the vocabulary.
const char* const varied_vocabulary[] = {
    "render", "rendering", "queue", "latency", "cargo", "test", "tests", "Design", "notes",
    "\xe2\x84\xaa" "elvin", "kelvin", "\xc3\x89" "cole", "\xc3\xa9" "cole", "\xc4\xb0stanbul", "istanbul",
    "x\xffy", "\xff" "abc", "a-b", "pre-view", "42", "4200", "module_4", "`code`", "[link](x.md)",
    "\xe6\x97\xa5\xe6\x9c\xac"};

std::string varied_word(std::mt19937& random) { return varied_vocabulary[random() % std::size(varied_vocabulary)]; }

// Writes the varied tree of two projects, 1,200 tasks, loads it into `s` and gives the index of
// the project "work".
int64_t varied_store_load(store_tree::Tree& tree, std::mt19937& random, store_load::Store& s) {
    int id = 1;
    for (const char* project : {"home", "work"})
        for (int n = 0; n < 600; n++, id++) {
            std::string title, body;
            for (int w = int(random() % 3); w > 0; w--) title += varied_word(random) + " ";
            for (int w = int(random() % 12); w > 0; w--) body += varied_word(random) + (random() % 4 ? " " : ".\n");
            const std::string header = title.empty() || random() % 9 == 0
                                           ? base::format(R"("id": %d, "status": "ready")", id)
                                           : base::format(R"("id": %d, "status": "ready", "title": "%s")", id, title.c_str());
            tree.file(base::format("%s/docs/tasks/%04d-%s.md", project, id, random() % 5 ? "t" : "render-queue"),
                      task(header, body));
        }
    store_load::load(s, tree.root());
    return store_load::project_index(s.store, "work");
}

// A query as people type them: a word cut at a random place, one glued to another, or
// letters from nowhere, sometimes with a second word.
std::string varied_query(std::mt19937& random) {
    std::string word = varied_word(random);
    if (random() % 3 == 0) word = word.substr(0, 1 + random() % word.size());
    if (random() % 4 == 0) word += varied_word(random);
    if (random() % 6 == 0) word = std::string(1, char('a' + random() % 26)) + char('a' + random() % 26);
    return random() % 3 ? word : word + " " + varied_word(random);
}

TEST(Search, TheMarksNeverChangeWhatIsFound) {
    store_tree::Tree tree;
    std::mt19937 random(20261217);
    store_load::Store s;
    const int64_t selected = varied_store_load(tree, random, s);
    std::vector<std::string> queries = {"ren", "render queue", "rendering", "KELVIN", "\xe2\x84\xaa" "el", "\xc3\xa9" "co",
                                        "istan", "i\xcc\x87stanbul", "xy", "abc", "a b", "pre view", "42", "4", "420",
                                        "module", "nothing-like-this", "zz", "\xe6\x97\xa5", "t", "cargo tests", "code link"};
    for (int n = 0; n < 150; n++) queries.push_back(varied_query(random));
    size_t found = 0;
    for (const std::string& query : queries)
        for (const bool all : {true, false}) {
            SCOPED_TRACE(query + (all ? " (all)" : " (project)"));
            std::vector<varnel::Search_Result> marked, plain;
            varnel::search_run(s.store.snapshot, query, all, selected, &marked);
            varnel::search_run_unmarked(s.store.snapshot, query, all, selected, &plain);
            ASSERT_EQ(results_key(marked), results_key(plain));
            found += plain.size();
        }
    EXPECT_GT(found, 1000u) << "the queries find something";
}

// The marks made a block of 64 bytes at a time equal those of the plain walk over every
// character: bodies whose other characters, broken bytes and word starts stand at a block's
// edges, a word start whose next characters lie in the next block or are no ASCII, and random
// mixtures of such pieces.
TEST(Search, MarksMadeByBlocksEqualThePlainWalk) {
    const auto same = [](const varnel::Search_Marks& a, const varnel::Search_Marks& b) {
        return a.made == b.made && a.bits == b.bits && a.first == b.first;
    };
    // `text` at byte `offset` of a body of words, after a blank.
    const auto at = [](size_t offset, std::string_view text) {
        std::string body;
        while (body.size() < offset) body += "abcdefg ";
        body.resize(offset - 1);
        return body + " " + std::string(text) + " tail words";
    };
    struct Case {
        const char* name;
        std::string body;
    };
    const std::string ascii_64(64, 'q');
    const Case cases[] = {
        {"empty", ""},
        {"shorter than a block", "Render the queue"},
        {"exactly a block of one word", ascii_64},
        {"a block and one byte", ascii_64 + "Z"},
        {"a word across two blocks", std::string(60, ' ') + "latency budget"},
        {"a word start at a block's last byte", std::string(63, '.') + "kelvin"},
        {"a word start at a block's first byte", std::string(64, '-') + "kelvin"},
        {"a word ending at a block's edge, another after", std::string(58, ' ') + "queue," + "next"},
        {"an e acute at a block's first byte", at(64, "\xc3\xa9" "cole cafe")},
        {"an e acute at a block's last byte", at(63, "\xc3\xa9" "cole cafe")},
        {"an e acute inside a word at a block's edge", at(62, "ab\xc3\xa9" "cd ef")},
        {"the Kelvin sign split by a block's edge", at(62, "\xe2\x84\xaa" "elvin")},
        {"a word start before a Kelvin sign", at(61, "ab\xe2\x84\xaa" "x")},
        {"ASCII after CJK in one block", at(10, "\xe6\x97\xa5\xe6\x9c\xac" "text \xe6\x97\xa5 more")},
        {"a broken byte after a word start", at(20, "x\xffy z\xff")},
        {"a lone continuation byte", at(40, "ab \x80" "cd \xc3")},
        {"a truncated sequence at the end", at(70, "word \xe2\x84")},
        {"a dotted I", at(30, "\xc4\xb0stanbul istanbul")},
        {"digits and underscores", at(33, "module_4 4200 42_x")},
        {"a word start near 65,535", at(65530, "zebra zone")},
        {"a word start past 65,535", at(65540, "zebra")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(same(varnel::search_marks_make(c.body), varnel::search_marks_make_plain(c.body)));
    }
    const char* const pieces[] = {"a", "Bc", "x9", " ", "  ", ".", "\n", "-", "_", "\xc3\xa9", "\xc3\x89", "\xe2\x84\xaa",
                                  "\xe6\x97\xa5", "\xff", "\x80", "\xc3", "\xf0\x9f\x93\xa6", "render ", "Queue,"};
    std::mt19937 random(64);
    for (int n = 0; n < 400; n++) {
        std::string body;
        const size_t length = random() % 400;
        while (body.size() < length) body += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(n);
        ASSERT_TRUE(same(varnel::search_marks_make(body), varnel::search_marks_make_plain(body)));
    }
}

// The start's readers leave the search marks unmade and say so; filled, they are the marks a
// read that makes them gives, live and archived, for bodies of ASCII, other characters and
// none (no header, a header-only read); and a search before the fill finds what one after it
// finds.
TEST(Search, MarksTheReadersLeaveAreFilledAsAReadMakesThem) {
    store_tree::Tree tree;
    for (int i = 1; i <= 300; i++)  // enough files for the readers of a large project
        tree.file(base::format("big/docs/tasks/%04d-t.md", i),
                  task(base::format(R"("id": %d, "status": "ready")", i),
                       base::format("Render %d the queue\n\xc3\x89t\xc3\xa9 caf\xc3\xa9 token%d", i, i % 7)));
    tree.file("small/docs/tasks/0001-a.md", task(R"("id": 1, "status": "ready")", "Zebra zone kelvin"));
    tree.file("small/docs/tasks/0002-b.md", "no header at all, only words");
    tree.file("small/docs/tasks/archive/0003-c.md", task(R"("id": 3, "status": "done")", "archived body words"));
    const std::vector<varnel::Discovery_Root> roots = {{tree.root(), false}};
    varnel::Snapshot left = varnel::discover_roots(roots, "", nullptr, true);
    const varnel::Snapshot made = varnel::discover_roots(roots, "", nullptr, false);
    EXPECT_TRUE(left.marks_pending);
    EXPECT_FALSE(made.marks_pending);
    for (const varnel::Project& project : left.projects)
        for (const varnel::Task& task : project.tasks) EXPECT_FALSE(task.marks.made) << task.path;
    const char* const queries[] = {"r", "render", "queue tok", "\xc3\xa9t\xc3\xa9", "caf", "zebra", "words", "x"};
    std::vector<std::string> before;
    for (const char* query : queries) {
        std::vector<varnel::Search_Result> results;
        varnel::search_run(left, query, true, 0, &results);
        before.push_back(results_key(results));
    }
    varnel::search_marks_fill(&left);
    EXPECT_FALSE(left.marks_pending);
    ASSERT_EQ(left.projects.size(), made.projects.size());
    size_t tasks = 0;
    for (size_t p = 0; p < made.projects.size(); p++)
        for (const bool archived : {false, true}) {
            const auto& a = archived ? left.projects[p].archived : left.projects[p].tasks;
            const auto& b = archived ? made.projects[p].archived : made.projects[p].tasks;
            ASSERT_EQ(a.size(), b.size());
            for (size_t t = 0; t < a.size(); t++, tasks++) {
                SCOPED_TRACE(a[t].path);
                EXPECT_TRUE(a[t].marks.made);
                EXPECT_EQ(a[t].marks.bits, b[t].marks.bits);
                EXPECT_EQ(a[t].marks.first, b[t].marks.first);
            }
        }
    EXPECT_EQ(tasks, 303u);
    for (size_t q = 0; q < std::size(queries); q++) {
        SCOPED_TRACE(queries[q]);
        std::vector<varnel::Search_Result> after, fresh;
        varnel::search_run(left, queries[q], true, 0, &after);
        varnel::search_run(made, queries[q], true, 0, &fresh);
        EXPECT_EQ(results_key(after), before[q]);
        EXPECT_EQ(results_key(fresh), before[q]);
    }
}

// Where a body's first word of a letter lies is kept only within its first 65,535 bytes: words
// just before, at and past that offset, preceded by the same letter inside words and by a
// character that lower-cases to it, are found where the plain search finds them.
TEST(Search, TheFirstWordOfALetterInALongBody) {
    store_tree::Tree tree;
    const auto body_with = [](size_t at, const std::string& word) {
        std::string body;
        while (body.size() < at) body += "azk\n";  // "z" and "k" only inside words
        body.resize(at - 1);
        return body + " " + word + " tail\n";
    };
    const size_t places[] = {100, 65534, 65535, 65536, 70000};
    int id = 1;
    for (const size_t at : places) {
        tree.file(base::format("work/docs/tasks/%04d-t.md", id), task(base::format(R"("id": %d, "status": "ready")", id), body_with(at, "zebra")));
        id++;
        tree.file(base::format("work/docs/tasks/%04d-t.md", id),
                  task(base::format(R"("id": %d, "status": "ready")", id), body_with(at, "\xe2\x84\xaa" "elvin zone")));
        id++;
    }
    store_load::Store s;
    store_load::load(s, tree.root());
    for (const char* query : {"z", "ze", "zebra", "zone", "k", "ke", "kelvin", "t", "x", "q"}) {
        SCOPED_TRACE(query);
        std::vector<varnel::Search_Result> marked, plain;
        varnel::search_run(s.store.snapshot, query, true, 0, &marked);
        varnel::search_run_unmarked(s.store.snapshot, query, true, 0, &plain);
        EXPECT_EQ(results_key(marked), results_key(plain));
        if (std::string_view(query) == "z") {
            EXPECT_EQ(plain.size(), std::size(places) * 2);
        }
    }
}

// What the palette shows at each keystroke, narrowed from a search kept from an earlier
// keystroke or made afresh, is what a plain search gives, matching every task from the start
// and sorting: over the varied tree, in both scopes, queries typed letter by letter and taken
// back letter by letter (a byte at a time, so that a character is cut in half), changed in
// the middle, pasted whole, and typed on after an outside change of a task file.
TEST(Search, TypingAnySequenceGivesWhatAPlainSearchGives) {
    store_tree::Tree tree;
    std::mt19937 random(5353);
    store_load::Store s;
    s.store.selected_project = varied_store_load(tree, random, s);
    std::vector<std::string> typed;
    for (int n = 0; n < 40; n++) {
        const std::string query = varied_query(random);
        for (size_t i = 1; i <= query.size(); i++) typed.push_back(query.substr(0, i));
        switch (random() % 4) {
            case 0:  // taken back to its first letter
                for (size_t i = query.size(); i-- > 1;) typed.push_back(query.substr(0, i));
                break;
            case 1: {  // a letter taken out of the middle, then put back
                std::string edited = query;
                edited.erase(query.size() / 2, 1);
                typed.push_back(edited);
                typed.push_back(query);
                break;
            }
            case 2:  // another query pasted over it
                typed.push_back(varied_query(random));
                break;
            default:  // a word pasted after it
                typed.push_back(query + " " + varied_word(random));
                break;
        }
    }
    // A word longer than the bytes kept at its place, which matches there only so far.
    for (const std::string long_word = "renderingpipeline"; const size_t i : {9, 12, 15, 16, 17})
        typed.push_back(long_word.substr(0, i));
    size_t found = 0;
    for (const auto scope : {varnel::Search_Scope::All, varnel::Search_Scope::Project}) {
        s.store.search = {};
        s.store.search.scope = scope;
        const bool all = scope == varnel::Search_Scope::All;
        for (size_t k = 0; k < typed.size(); k++) {
            if (k == typed.size() / 2) {  // an agent's rewrite: the kept searches no longer hold
                tree.file("work/docs/tasks/0601-t.md", task(R"("id": 601, "status": "ready", "title": "kelvin")",
                                                            "rendering queue 4200 renderingpipelinx renderingpipeline\n"));
                store_load::reload(s);
            }
            SCOPED_TRACE(typed[k] + (all ? " (all)" : " (project)"));
            varnel::search_refresh(s.store, typed[k]);
            std::vector<varnel::Search_Result> plain;
            varnel::search_run_unmarked(s.store.snapshot, typed[k], all, s.store.selected_project, &plain);
            ASSERT_EQ(results_key(s.store.search.results), results_key(plain));
            found += plain.size();
        }
        EXPECT_GE(s.store.search.narrowed, typed.size() / 2) << "most keystrokes narrow";
    }
    EXPECT_GT(found, 10000u) << "the queries find something";
}

}  // namespace
