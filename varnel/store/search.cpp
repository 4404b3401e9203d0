// varnel/store/search.cpp: task search: words, matching, ranking, notes and highlight ranges, and
// the marks of a body. The search is a scan of titles and bodies, spread over a few threads,
// that skips a task whose body's marks rule a word out; a query that only grew looks only at
// the last results. ASCII text, which bodies are almost
// entirely, takes a table path and only other bytes are decoded.
#include "varnel/store/search.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/format.h"
#include "base/index.h"
#include "base/number.h"
#include "base/parallel.h"
#include "base/text.h"
#include "base/utf8.h"
#include "varnel/store/search_marks.h"
#include "varnel/store/store_state.h"
#include "varnel/store/task.h"

namespace varnel {

namespace {

struct Ascii_Tables {
    std::array<bool, 128> word{};
    std::array<char32_t, 128> lower{};
    constexpr Ascii_Tables() {
        for (int c = 0; c < 128; c++) {
            const bool upper = c >= 'A' && c <= 'Z';
            word[size_t(c)] = upper || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            lower[size_t(c)] = char32_t(upper ? c + 32 : c);
        }
    }
};
constexpr Ascii_Tables ascii;

// Letters, and numbers: ASCII digits, the superscripts two, three and one, and above U+00FF
// every Unicode number.
bool is_word_char(char32_t c) {
    if (c < 0x80) return ascii.word[size_t(c)];
    if (c <= 0xFF) return c == 0xB2 || c == 0xB3 || c == 0xB9 || base::is_letter(c);
    return base::is_letter(c) || base::char_category(c) == base::Char_Category::Number;
}

struct Char {
    char32_t code;
    size_t width;
};

inline Char char_at(std::string_view text, size_t at) {
    const unsigned char b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return {b, 1};
    const base::Decoded d = base::utf8_decode(text, at);
    return {d.code, size_t(d.width)};
}

inline char32_t lower(char32_t c) { return c < 0x80 ? ascii.lower[size_t(c)] : base::to_lower(c); }

std::u32string decode_word(std::string_view word) {
    std::u32string out;
    for (size_t i = 0; i < word.size();) {
        const Char c = char_at(word, i);
        out.push_back(c.code);
        i += c.width;
    }
    return out;
}

// The end of the match when the text's characters from `at` lower-case to the word.
bool match_at(std::string_view text, size_t at, const std::u32string& word, size_t* end) {
    size_t j = at;
    for (char32_t w : word) {
        if (j >= text.size()) return false;
        const Char c = char_at(text, j);
        if (lower(c.code) != w) return false;
        j += c.width;
    }
    *end = j;
    return true;
}

// The first bytes under which a word that begins with an ASCII letter or digit can start:
// the character in both cases, and the lead byte of every other character that lower-cases
// to it (such as the Kelvin sign for "k").
struct First_Bytes {
    std::array<std::string, 128> bytes;
    First_Bytes() {
        for (int c = 0; c < 128; c++)
            if (ascii.word[size_t(c)]) {
                bytes[size_t(c)].push_back(char(c));
                if (c >= 'a' && c <= 'z') bytes[size_t(c)].push_back(char(c - 32));
            }
        for (char32_t code = 0x80; code < 0x10000; code++) {
            const char32_t low = base::to_lower(code);
            if (low >= 0x80 || !ascii.word[size_t(low)]) continue;
            const char lead = base::utf8_encode(code)[0];
            std::string& set = bytes[size_t(low)];
            if (set.find(lead) == std::string::npos) set.push_back(lead);
        }
    }
};

const First_Bytes& first_bytes() {
    static const First_Bytes table;
    return table;
}

bool word_start(std::string_view text, size_t at) {
    if (at == 0) return true;
    const unsigned char b = static_cast<unsigned char>(text[at - 1]);
    if (b < 0x80) return !ascii.word[b];
    return !is_word_char(base::utf8_decode_last(text, at).code);
}

// ---- The marks of a body -------------------------------------------------------------------

// The hash of a word's first characters, lower-cased, as the marks take them; `count` of them.
struct Mark_Hash {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(char32_t c) { h = (h ^ uint64_t(c)) * 0x100000001b3ull; }
    uint64_t of_length(size_t count) const { return (h ^ uint64_t(count)) * 0x9e3779b97f4a7c15ull; }
};

void mark_set(Search_Marks* marks, uint64_t hash) {
    const uint32_t a = uint32_t(hash >> 54), b = uint32_t(hash >> 44) & 1023;
    marks->bits[a >> 6] |= uint64_t(1) << (a & 63);
    marks->bits[b >> 6] |= uint64_t(1) << (b & 63);
}

bool mark_has(const Search_Marks& marks, uint64_t hash) {
    const uint32_t a = uint32_t(hash >> 54), b = uint32_t(hash >> 44) & 1023;
    return (marks.bits[a >> 6] >> (a & 63) & 1) && (marks.bits[b >> 6] >> (b & 63) & 1);
}

constexpr size_t marked_min = 2, marked_max = 4;

// Whether a word may be in the body the marks were made of. Words of one character, and
// words whose first character is not a word character, are not marked: they may be anywhere.
bool marks_may_hold(const Search_Marks& marks, const std::u32string& word) {
    if (!marks.made || word.size() < marked_min || !is_word_char(word[0])) return true;
    Mark_Hash hash;
    const size_t count = std::min(word.size(), marked_max);
    for (size_t k = 0; k < count; k++) hash.add(word[k]);
    return mark_has(marks, hash.of_length(count));
}

// A word that begins with an ASCII character: only the places where one of its first bytes
// stands are looked at, found with memchr.
Search_Match find_ascii_word(std::string_view text, const std::u32string& word, size_t start) {
    const std::string& set = first_bytes().bytes[size_t(word[0])];
    size_t next[8];
    const size_t kinds = std::min(set.size(), std::size(next));
    const auto find = [&](size_t k, size_t from) {
        const void* hit = from < text.size() ? std::memchr(text.data() + from, set[k], text.size() - from) : nullptr;
        return hit ? size_t(static_cast<const char*>(hit) - text.data()) : text.size();
    };
    for (size_t k = 0; k < kinds; k++) next[k] = find(k, start);
    size_t end = 0;
    for (;;) {
        size_t at = text.size();
        for (size_t k = 0; k < kinds; k++) at = std::min(at, next[k]);
        if (at >= text.size()) return {};
        if (word_start(text, at) && match_at(text, at, word, &end)) return {int64_t(at), int64_t(end)};
        for (size_t k = 0; k < kinds; k++)
            if (next[k] == at) next[k] = find(k, at + 1);
    }
}

Search_Match find_word(std::string_view text, const std::u32string& word, size_t start) {
    if (word.empty() || start > text.size()) return {};
    if (word[0] < 0x80) return find_ascii_word(text, word, start);
    bool prev_word = start > 0 && is_word_char(base::utf8_decode_last(text, start).code);
    const char32_t first = word[0];
    size_t i = start, end = 0;
    while (i < text.size()) {
        const Char c = char_at(text, i);
        const bool w = is_word_char(c.code);
        if (w && !prev_word && lower(c.code) == first && match_at(text, i, word, &end))
            return {int64_t(i), int64_t(end)};
        prev_word = w;
        i += c.width;
    }
    return {};
}

// A word of ASCII digits read as an id; false for anything else or a number beyond int64.
bool word_number(std::string_view word, int64_t* out) {
    return word.size() <= 30 && base::parse_int(word, {}, out);
}

bool blank(std::string_view line) { return base::trim_ascii(line).empty(); }

}  // namespace

Search_Marks search_marks_make(std::string_view body) {
    Search_Marks marks;
    marks.made = true;
    bool previous_word = false;
    for (size_t i = 0; i < body.size();) {
        const Char c = char_at(body, i);
        const char32_t low = lower(c.code);
        // A word start as find_word takes it: the character before is no word character. The
        // marks of what follows are set only where a word of the query can begin.
        if (!previous_word && is_word_char(low)) {
            Mark_Hash hash;
            hash.add(low);
            size_t j = i + c.width;
            for (size_t count = 2; count <= marked_max && j < body.size(); count++) {
                const Char next = char_at(body, j);
                hash.add(lower(next.code));
                j += next.width;
                mark_set(&marks, hash.of_length(count));
            }
        }
        previous_word = is_word_char(c.code);
        i += c.width;
    }
    return marks;
}

std::vector<std::string> search_words(std::string_view query) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < query.size();) {
        const Char c = char_at(query, i);
        i += c.width;
        if (is_word_char(c.code)) {
            base::utf8_append(&word, lower(c.code));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

Search_Match search_find(std::string_view text, std::string_view word, int64_t start) {
    if (start < 0) start = 0;
    return find_word(text, decode_word(word), size_t(start));
}

std::string_view search_title(const Task& task) {
    if (!task.fields.title.empty()) return task.fields.title;
    std::string_view name = task.name;
    if (name.ends_with(".md")) name.remove_suffix(3);
    std::string_view rest = name;
    rest.remove_prefix(base::leading_digits(rest));
    while (!rest.empty() && (rest.front() == '-' || rest.front() == '_' || rest.front() == ' ')) rest.remove_prefix(1);
    return rest.empty() ? name : rest;
}

bool search_result_less(const Search_Result& a, const Search_Result& b, const Search_Order& order) {
    if (a.project != b.project) {
        const auto has_title = [&](int64_t p) {
            return p >= 0 && p < int64_t(order.project_has_title.size()) && order.project_has_title[size_t(p)];
        };
        if (has_title(a.project) != has_title(b.project)) return has_title(a.project);
        const bool sa = a.project == order.selected_project, sb = b.project == order.selected_project;
        if (sa != sb) return sa;
        return a.project < b.project;
    }
    if (a.in_title != b.in_title) return a.in_title;
    return a.task < b.task;
}

namespace {

struct Prepared_Word {
    std::u32string chars;
    bool is_number = false;
    int64_t number = 0;
};

std::vector<Prepared_Word> prepare_words(const std::vector<std::string>& words) {
    std::vector<Prepared_Word> prepared;
    for (const std::string& w : words) {
        Prepared_Word word{decode_word(w), false, 0};
        word.is_number = word_number(w, &word.number);
        prepared.push_back(std::move(word));
    }
    return prepared;
}

// Whether the task matches every word; its result when it does.
bool match_task(const Task& task, const std::vector<Prepared_Word>& prepared, Search_Result* out) {
    const std::string_view title = search_title(task);
    const size_t body_offset = std::min(size_t(std::max<int64_t>(task.body, 0)), task.text.size());
    const std::string_view body = std::string_view(task.text).substr(body_offset);
    bool in_title = true;
    int64_t body_at = -1;
    for (const Prepared_Word& word : prepared) {
        const bool by_id = word.is_number && task.fields.id >= 1 && word.number == task.fields.id;
        const bool title_side = by_id || find_word(title, word.chars, 0).start >= 0;
        const Search_Match m = find_word(body, word.chars, 0);
        if (m.start >= 0) {
            const int64_t at = int64_t(body_offset) + m.start;
            if (body_at < 0 || at < body_at) body_at = at;
        }
        if (!title_side && m.start < 0) return false;
        in_title = in_title && title_side;
    }
    out->in_title = in_title;
    out->body_at = body_at;
    return true;
}

// Whether the marks rule the task out: a word that neither its title side nor its body can
// hold. The title is short and matched as it is; only the body is read through its marks.
bool ruled_out(const Task& task, const std::vector<Prepared_Word>& prepared) {
    if (!task.marks.made) return false;
    for (const Prepared_Word& word : prepared) {
        if (marks_may_hold(task.marks, word.chars)) continue;
        const bool by_id = word.is_number && task.fields.id >= 1 && word.number == task.fields.id;
        if (by_id || find_word(search_title(task), word.chars, 0).start >= 0) continue;
        return true;
    }
    return false;
}

// match_task after the marks, when they are used.
bool match_marked(const Task& task, const std::vector<Prepared_Word>& prepared, bool marked, Search_Result* out) {
    return !(marked && ruled_out(task, prepared)) && match_task(task, prepared, out);
}

void search_sort(std::vector<Search_Result>* results, size_t projects, int64_t selected_project) {
    if (results->size() < 2) return;
    Search_Order order;
    order.selected_project = selected_project;
    order.project_has_title.assign(projects, false);
    for (const Search_Result& r : *results)
        if (r.in_title) order.project_has_title[size_t(r.project)] = true;
    std::stable_sort(results->begin(), results->end(),
                     [&](const Search_Result& a, const Search_Result& b) { return search_result_less(a, b, order); });
}

// A run of one project's tasks that one worker looks at; the runs' results, joined in order,
// are in snapshot order whatever thread took each.
struct Search_Run {
    size_t project = 0, begin = 0, end = 0;
    std::vector<Search_Result> hits;
};
constexpr size_t search_run_tasks = 512;

// Whether every word of `before` begins the word of `after` at its place.
bool words_grew(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    if (before.empty() || after.size() < before.size()) return false;
    for (size_t i = 0; i < before.size(); i++)
        if (!after[i].starts_with(before[i])) return false;
    return true;
}

}  // namespace

namespace {

void search_scan(const Snapshot& snapshot, std::string_view query, bool all_projects, int64_t selected_project,
                 std::vector<Search_Result>* results, bool marked) {
    results->clear();
    const std::vector<std::string> words = search_words(query);
    if (words.empty()) return;
    const std::vector<Prepared_Word> prepared = prepare_words(words);

    // The matching takes most of the time and reads only the snapshot, so it is spread over a
    // few threads in runs of tasks.
    std::vector<Search_Run> runs;
    for (size_t p = 0; p < snapshot.projects.size(); p++) {
        if (!all_projects && int64_t(p) != selected_project) continue;
        const size_t count = snapshot.projects[p].tasks.size();
        for (size_t at = 0; at < count; at += search_run_tasks)
            runs.push_back({p, at, std::min(count, at + search_run_tasks), {}});
    }
    base::parallel_for(runs.size(), 2, [&](size_t i) {
        Search_Run& run = runs[i];
        const auto& tasks = snapshot.projects[run.project].tasks;
        for (size_t t = run.begin; t < run.end; t++) {
            Search_Result r{int64_t(run.project), int64_t(t), false, -1};
            if (match_marked(tasks[t], prepared, marked, &r)) run.hits.push_back(r);
        }
    });
    for (const Search_Run& run : runs) results->insert(results->end(), run.hits.begin(), run.hits.end());
    search_sort(results, snapshot.projects.size(), selected_project);
}

}  // namespace

void search_run(const Snapshot& snapshot, std::string_view query, bool all_projects, int64_t selected_project,
                std::vector<Search_Result>* results) {
    search_scan(snapshot, query, all_projects, selected_project, results, true);
}

void search_run_unmarked(const Snapshot& snapshot, std::string_view query, bool all_projects,
                         int64_t selected_project, std::vector<Search_Result>* results) {
    search_scan(snapshot, query, all_projects, selected_project, results, false);
}

bool search_narrow(const Snapshot& snapshot, std::string_view before, std::string_view query, bool all_projects,
                   int64_t selected_project, std::vector<Search_Result>* results) {
    const std::vector<std::string> words = search_words(query);
    if (!words_grew(search_words(before), words)) return false;
    const std::vector<Prepared_Word> prepared = prepare_words(words);
    // A word that grew matches where its start did, but for an id: "12" gives task 12, which
    // "1" may not have matched.
    std::vector<Task_Ref> candidates;
    candidates.reserve(results->size());
    for (const Search_Result& r : *results) candidates.push_back({r.project, r.task});
    std::vector<int64_t> ids;
    for (const Prepared_Word& w : prepared)
        if (w.is_number && w.number >= 1) ids.push_back(w.number);
    if (!ids.empty())
        for (size_t p = 0; p < snapshot.projects.size(); p++) {
            if (!all_projects && int64_t(p) != selected_project) continue;
            const auto& tasks = snapshot.projects[p].tasks;
            for (size_t t = 0; t < tasks.size(); t++)
                if (std::find(ids.begin(), ids.end(), tasks[t].fields.id) != ids.end())
                    candidates.push_back({int64_t(p), int64_t(t)});
        }
    std::sort(candidates.begin(), candidates.end(), task_ref_less);
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    // A short first word leaves most tasks to look at again: the same runs over threads as
    // the full scan, joined in order.
    std::vector<std::vector<Search_Result>> hits((candidates.size() + search_run_tasks - 1) / search_run_tasks);
    base::parallel_for(hits.size(), 2, [&](size_t i) {
        const size_t end = std::min(candidates.size(), (i + 1) * search_run_tasks);
        for (size_t k = i * search_run_tasks; k < end; k++) {
            const Task* task = snapshot_task(snapshot, candidates[k]);
            Search_Result r{candidates[k].project, candidates[k].task, false, -1};
            if (task && match_marked(*task, prepared, true, &r)) hits[i].push_back(r);
        }
    });
    results->clear();
    for (const auto& run : hits) results->insert(results->end(), run.begin(), run.end());
    search_sort(results, snapshot.projects.size(), selected_project);
    return true;
}

std::vector<Search_Range> search_ranges(std::string_view text, const std::vector<std::string>& words) {
    std::vector<Search_Range> ranges;
    for (const std::string& w : words) {
        const std::u32string word = decode_word(w);
        if (word.empty()) continue;
        for (Search_Match m = find_word(text, word, 0); m.start >= 0; m = find_word(text, word, size_t(m.end)))
            ranges.push_back({m.start, m.end});
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Search_Range& a, const Search_Range& b) { return a.start < b.start; });
    std::vector<Search_Range> merged;
    for (const Search_Range& r : ranges) {
        if (!merged.empty() && r.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    return merged;
}

bool search_line_marker(std::string_view line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    const std::string_view rest = line.substr(first);
    constexpr std::string_view markers[] = {"#", ">", "`", "|", "- ", "* ", "+ "};
    for (std::string_view m : markers)
        if (rest.starts_with(m)) return true;
    const size_t d = base::leading_digits(rest);
    if (d == 0) return false;
    const std::string_view after = rest.substr(d);
    return after.starts_with(". ") || after.starts_with(") ");
}

std::string search_note(std::string_view text, int64_t body, int64_t body_at) {
    if (body < 0 || body_at < body || !base::index_in(text, body_at)) return {};
    const size_t b = size_t(body), m = size_t(body_at);
    // The first byte of the line that holds `at`, never before the body.
    const auto line_start = [&](size_t at) -> size_t {
        if (at <= b) return b;
        const size_t nl = text.rfind('\n', at - 1);
        return nl == std::string_view::npos || nl < b ? b : nl + 1;
    };
    const auto line_at = [&](size_t start) {
        const size_t nl = text.find('\n', start);
        return text.substr(start, (nl == std::string_view::npos ? text.size() : nl) - start);
    };

    // Back to the start of the paragraph.
    size_t start = line_start(m);
    while (!search_line_marker(line_at(start)) && start > b) {
        const size_t previous = line_start(start - 1);
        if (blank(line_at(previous))) break;
        start = previous;
    }

    // Its lines, markers off, joined with one space, until 400 bytes past the match.
    constexpr size_t after_match = 400;
    std::string note;
    size_t match = std::string::npos;
    for (size_t cur = start, first = 1; cur <= text.size(); first = 0) {
        const std::string_view raw = line_at(cur);
        const std::string_view line = base::trim_ascii_end(raw);
        size_t k = 0;
        if (first) {
            while (k < line.size() && std::string_view("#>*-+ \t").find(line[k]) != std::string_view::npos) k++;
            const size_t d = k + base::leading_digits(line.substr(k));
            const std::string_view after = line.substr(d);
            if (d > k && (after.starts_with(". ") || after.starts_with(") ")) && d + 2 < line.size()) k = d + 2;
            for (std::string_view box : {"[ ] ", "[x] ", "[X] "})
                if (line.substr(k).starts_with(box)) k += box.size();
        } else {
            if (blank(line) || search_line_marker(line)) break;
            while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) k++;
        }
        if (!first) note += ' ';
        const std::string_view piece = line.substr(k);
        if (m >= cur && m < cur + raw.size()) match = note.size() + std::min(m - cur > k ? m - cur - k : 0, piece.size());
        if (match != std::string::npos && note.size() + piece.size() > match + after_match) {
            size_t cut = match + after_match + 1 - note.size();
            while (cut < piece.size() && (static_cast<unsigned char>(piece[cut]) & 0xC0) == 0x80) cut++;
            note.append(piece.substr(0, cut));
            break;
        }
        note.append(piece);
        cur += raw.size() + 1;
    }
    if (match == std::string::npos) match = 0;

    // A match deep in the note: start at a word a little before it.
    if (match >= 41) {
        for (size_t s = match - 25; s <= match - 2; s++)
            if (note[s] == ' ') {
                note = "\u2026" + note.substr(s + 1);
                break;
            }
    }

    // Inline Markdown off.
    return search_plain(note);
}

std::string search_plain(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const size_t last_link = text.rfind("](");
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '`') {
            i++;
        } else if (text.substr(i).starts_with("**")) {
            i += 2;
        } else if (text.substr(i).starts_with("](")) {
            const size_t close = text.find(')', i + 2);
            i = close == std::string_view::npos ? text.size() : close + 1;
        } else if (c == '[' && last_link != std::string_view::npos && last_link > i) {
            i++;
        } else {
            out.push_back(c);
            i++;
        }
    }
    return out;
}

std::string search_count_text(std::string_view query, size_t count) {
    if (base::trim_ascii(query).empty()) return {};
    std::string text = count == 1 ? std::string("1 task") : base::format("%zu tasks", count);
    if (count > search_rows_max) text = base::format("%s, first %zu shown", text.c_str(), search_rows_max);
    return text;
}

std::string_view search_empty_text(std::string_view query) {
    return base::trim_ascii(query).empty() ? "Type words from a task's title or text." : "No task has all these words.";
}

void search_refresh(Store_State& store, std::string_view query) {
    Task_Search& s = store.search;
    const bool current = s.results_valid && s.results_query == query && s.results_scope == s.scope &&
                         (s.scope == Search_Scope::All || s.results_project == store.selected_project);
    if (current) return;
    const bool all = s.scope == Search_Scope::All;
    // Typing mostly grows the query: then only the last results can match.
    const bool same_tasks = s.results_valid && s.results_generation == store.snapshot_generation &&
                            s.results_scope == s.scope && (all || s.results_project == store.selected_project);
    if (same_tasks && search_narrow(store.snapshot, s.results_query, query, all, store.selected_project, &s.results)) {
        s.narrowed++;
    } else {
        search_run(store.snapshot, query, all, store.selected_project, &s.results);
    }
    s.results_generation = store.snapshot_generation;
    s.results_query = query;
    s.results_scope = s.scope;
    s.results_project = store.selected_project;
    s.results_valid = true;
}

void search_destroy(Task_Search* search) { *search = Task_Search(); }

}  // namespace varnel
