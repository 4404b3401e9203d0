// varnel/store/search.cpp: task search: words, matching, ranking, notes and highlight ranges, and
// the marks of a body. The search is a scan of titles and bodies, spread over a few threads,
// that skips a task whose body's marks rule a word out; a query that only grew looks only at
// the results it grew from, each word resumed where its start matched, and the results are
// put in order in one pass. ASCII text, which bodies are almost entirely, takes a table path
// and only other bytes are decoded; a body's marks take its ASCII 64 bytes at a time, the word
// starts of a block read from a bit mask.
#include "varnel/store/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Bytes of ASCII letters and digits (the signed compares leave bytes from 0x80 out).
inline __m128i ascii_word_bytes(__m128i bytes) {
    const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)),
                                         _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), folded));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)),
                                        _mm_cmpgt_epi8(_mm_set1_epi8('9' + 1), bytes));
    return _mm_or_si128(letter, digit);
}
#endif

// ---- The marks of a body -------------------------------------------------------------------

// The hash of a word's first characters, lower-cased, as the marks take them; `count` of them.
// The characters are laid into one word eight bits apart (a code point past 0xFF overlaps the
// next, which only lets two texts share a mark), so that four ASCII bytes are that word as
// they lie, with no step a character; the word and the count are then mixed by one multiply.
struct Mark_Hash {
    uint64_t key = 0;
    unsigned shift = 0;
    void add(char32_t c) {
        key ^= uint64_t(c) << shift;
        shift += 8;
    }
    uint64_t of_length(size_t count) const { return mark_mix(key, count); }
    static uint64_t mark_mix(uint64_t key, size_t count) {
        return (key + uint64_t(count) * 0x9e3779b97f4a7c15ull) * 0xd6e8feb86659fd93ull;
    }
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
// stands are looked at, found with memchr a window at a time, and each byte only as far as
// the nearest place found so far: a first byte that a body lacks (the upper case, the lead
// byte of the Kelvin sign) was otherwise looked for through the whole body in every task.
Search_Match find_ascii_scalar(std::string_view text, const std::u32string& word, size_t start) {
    const std::string& set = first_bytes().bytes[size_t(word[0])];
    constexpr size_t window = 256;
    size_t end = 0;
    for (size_t from = start; from < text.size();) {
        const size_t limit = std::min(text.size(), from + window);
        size_t at = limit;
        for (const char first : set)
            if (const void* hit = std::memchr(text.data() + from, first, at - from))
                at = size_t(static_cast<const char*>(hit) - text.data());
        if (at == limit) {
            from = limit;
            continue;
        }
        if (word_start(text, at) && match_at(text, at, word, &end)) return {int64_t(at), int64_t(end)};
        from = at + 1;
    }
    return {};
}

#if defined(__SSE2__)
// The same, sixteen bytes at a time: a place is looked at only where one of the first bytes
// stands, the byte before is no ASCII letter or digit, and, where the word's second character
// can only be ASCII, the byte after an ASCII first character is one of its bytes. A frequent
// first letter inside words ("t" in "latency") so costs no call. What passes is checked as the
// scalar walk checks it, so both find the same place.
Search_Match find_ascii_word(std::string_view text, const std::u32string& word, size_t start) {
    constexpr size_t block = 16;
    // The loads read one byte before and one after the block: the first byte of the text, a
    // word start, is looked at alone.
    const std::string& firsts = first_bytes().bytes[size_t(word[0])];
    size_t end = 0;
    if (start == 0 && !text.empty()) {
        if (firsts.find(text[0]) != std::string::npos && match_at(text, 0, word, &end)) return {0, int64_t(end)};
        start = 1;
    }
    if (text.size() < start + block + 1) return find_ascii_scalar(text, word, start);
    const std::string* seconds = nullptr;
    if (word.size() >= 2 && word[1] < 0x80 && ascii.word[size_t(word[1])]) {
        const std::string& set = first_bytes().bytes[size_t(word[1])];
        if (std::all_of(set.begin(), set.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
            seconds = &set;
    }
    const auto any_of = [](__m128i bytes, const std::string& set, bool ascii_only) {
        __m128i hit = _mm_setzero_si128();
        for (const char b : set)
            if (!ascii_only || static_cast<unsigned char>(b) < 0x80)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)));
        return hit;
    };
    const auto leads = [](__m128i bytes, const std::string& set) {
        __m128i hit = _mm_setzero_si128();
        for (const char b : set)
            if (static_cast<unsigned char>(b) >= 0x80) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)));
        return hit;
    };
    const bool has_leads = std::any_of(firsts.begin(), firsts.end(),
                                       [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
    const char* data = text.data();
    size_t i = start;
    for (; i + block + 1 <= text.size(); i += block) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
        __m128i first = any_of(here, firsts, true);
        if (seconds) {
            const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
            first = _mm_and_si128(first, any_of(after, *seconds, true));
        }
        if (has_leads) first = _mm_or_si128(first, leads(here, firsts));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_andnot_si128(ascii_word_bytes(before), first)));
        while (mask) {
            const size_t at = i + size_t(__builtin_ctz(mask));
            if (word_start(text, at) && match_at(text, at, word, &end)) return {int64_t(at), int64_t(end)};
            mask &= mask - 1;
        }
    }
    return find_ascii_scalar(text, word, i);
}
#else
Search_Match find_ascii_word(std::string_view text, const std::u32string& word, size_t start) {
    return find_ascii_scalar(text, word, start);
}
#endif

// The walk over the characters from `start` for a word that begins with another character;
// `prev_word`: the character before `start` is a word character.
Search_Match find_walk(std::string_view text, const std::u32string& word, size_t start, bool prev_word) {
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

Search_Match find_word(std::string_view text, const std::u32string& word, size_t start) {
    if (word.empty() || start > text.size()) return {};
    if (word[0] < 0x80) return find_ascii_word(text, word, start);
    return find_walk(text, word, start, start > 0 && is_word_char(base::utf8_decode_last(text, start).code));
}

// The first match of `word` where a word it begins with first matched at `from` (-1: nowhere,
// so neither does `word`): every match of `word` is one of that word, so none lies before
// it. The walk goes on from `from` as it went from the start, even through bytes that are
// no UTF-8, where a look back could read the character before otherwise.
int64_t find_resumed(std::string_view text, const std::u32string& word, int64_t from) {
    if (from < 0 || size_t(from) >= text.size()) return -1;
    const size_t at = size_t(from);
    size_t end = 0;
    if (match_at(text, at, word, &end)) return from;
    if (word[0] < 0x80) return find_ascii_word(text, word, at + 1).start;
    const Char c = char_at(text, at);
    return find_walk(text, word, at + c.width, is_word_char(c.code)).start;
}

// A word of ASCII digits read as an id; false for anything else or a number beyond int64.
bool word_number(std::string_view word, int64_t* out) {
    return word.size() <= 30 && base::parse_int(word, {}, out);
}

bool blank(std::string_view line) { return base::trim_ascii(line).empty(); }

// ---- Making the marks ----------------------------------------------------------------------

Search_Marks marks_empty() {
    Search_Marks marks;
    marks.made = true;
    marks.first.fill(search_marks_none);
    return marks;
}

// A word start at `at`, its character `width` bytes that lower-case to `low`: the first place
// of its letter or digit, and the marks of its first two, three and four characters (any
// characters, as a query's word may go on through them).
inline void marks_start(Search_Marks* marks, std::string_view body, size_t at, char32_t low, size_t width) {
    if (const int slot = search_marks_slot(low); slot >= 0 && at < search_marks_none) {
        uint16_t& first = marks->first[size_t(slot)];
        if (first == search_marks_none) first = uint16_t(at);
    }
    Mark_Hash hash;
    hash.add(low);
    size_t j = at + width;
    for (size_t count = 2; count <= marked_max && j < body.size(); count++) {
        const Char next = char_at(body, j);
        hash.add(lower(next.code));
        j += next.width;
        mark_set(marks, hash.of_length(count));
    }
}

// marks_start where the start's character and the three after it are ASCII bytes (a start's
// character is then a letter or a digit, which has a slot): the four bytes lower-cased
// together are the key Mark_Hash lays them into.
static_assert(marked_max == 4);
static_assert(std::endian::native == std::endian::little, "the key's first character is its lowest byte");
inline void marks_start_ascii(Search_Marks* marks, const char* bytes, size_t at) {
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    // Bytes below 0x80: 'A'..'Z' are those that reach 0x80 by adding 0x3F and not by 0x25.
    const uint32_t upper = (word + 0x3F3F3F3Fu) & ~(word + 0x25252525u) & 0x80808080u;
    word |= upper >> 2;
    if (const int slot = search_marks_slot(char32_t(word & 0xFF)); at < search_marks_none) {
        uint16_t& first = marks->first[size_t(slot)];
        if (first == search_marks_none) first = uint16_t(at);
    }
    mark_set(marks, Mark_Hash::mark_mix(word & 0xFFFFu, 2));
    mark_set(marks, Mark_Hash::mark_mix(word & 0xFFFFFFu, 3));
    mark_set(marks, Mark_Hash::mark_mix(word, 4));
}

// One character of the body at *at, decoded: a word start as find_word takes it, where the
// character before is no word character. The marks are set only where a word can begin.
inline void marks_step(Search_Marks* marks, std::string_view body, size_t* at, bool* previous_word) {
    const Char c = char_at(body, *at);
    const char32_t low = lower(c.code);
    if (!*previous_word && is_word_char(low)) marks_start(marks, body, *at, low, c.width);
    *previous_word = is_word_char(c.code);
    *at += c.width;
}

// Of 64 bytes, bit k for byte k: `high` the bytes from 0x80 (no ASCII), `word` the ASCII
// letters and digits.
struct Block_Masks {
    uint64_t high = 0;
    uint64_t word = 0;
};

#if defined(__SSE2__)
Block_Masks block_masks(const char* bytes) {
    Block_Masks masks;
    for (size_t k = 0; k < 4; k++) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
        masks.high |= uint64_t(unsigned(_mm_movemask_epi8(b))) << (16 * k);
        masks.word |= uint64_t(unsigned(_mm_movemask_epi8(ascii_word_bytes(b)))) << (16 * k);
    }
    return masks;
}
#else
Block_Masks block_masks(const char* bytes) {
    Block_Masks masks;
    for (size_t k = 0; k < 64; k++) {
        const unsigned char b = static_cast<unsigned char>(bytes[k]);
        if (b >= 0x80) masks.high |= uint64_t(1) << k;
        else if (ascii.word[b]) masks.word |= uint64_t(1) << k;
    }
    return masks;
}
#endif

}  // namespace

Search_Marks search_marks_make(std::string_view body) {
    Search_Marks marks = marks_empty();
    bool previous_word = false;
    const char* data = body.data();
    for (size_t i = 0; i < body.size();) {
        // The ASCII bytes from i, up to 64: their word starts are the word bytes whose byte
        // before is none, found from the block's masks; the block ends at the first other byte.
        const size_t avail = std::min<size_t>(64, body.size() - i);
        Block_Masks block;
        if (avail == 64) {
            block = block_masks(data + i);
        } else {
            char tail[64] = {};
            std::memcpy(tail, data + i, avail);
            block = block_masks(tail);
        }
        const size_t run = std::min(avail, block.high ? size_t(__builtin_ctzll(block.high)) : size_t(64));
        if (run == 0) {
            marks_step(&marks, body, &i, &previous_word);
            continue;
        }
        const uint64_t word = run == 64 ? block.word : block.word & ((uint64_t(1) << run) - 1);
        for (uint64_t starts = word & ~((word << 1) | uint64_t(previous_word)); starts; starts &= starts - 1) {
            const size_t k = size_t(__builtin_ctzll(starts)), at = i + k;
            if (k + 3 < run) marks_start_ascii(&marks, data + at, at);
            else marks_start(&marks, body, at, ascii.lower[static_cast<unsigned char>(data[at])], 1);
        }
        previous_word = (word >> (run - 1)) & 1;
        i += run;
    }
    return marks;
}

Search_Marks search_marks_make_plain(std::string_view body) {
    Search_Marks marks = marks_empty();
    bool previous_word = false;
    for (size_t i = 0; i < body.size();) marks_step(&marks, body, &i, &previous_word);
    return marks;
}

void search_marks_fill(Snapshot* snapshot) {
    if (!snapshot->marks_pending) return;
    // Job i is the task that many places into the projects' live and archived lists, found from
    // where each list ends: no list of the tasks themselves, which the start's peak would hold.
    std::vector<std::vector<Task>*> lists;
    std::vector<size_t> ends;
    for (Project& project : snapshot->projects)
        for (std::vector<Task>* list : {&project.tasks, &project.archived}) {
            if (list->empty()) continue;
            lists.push_back(list);
            ends.push_back((ends.empty() ? 0 : ends.back()) + list->size());
        }
    base::parallel_for(
        ends.empty() ? 0 : ends.back(), 256,
        [&](size_t i) {
            const size_t l = size_t(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin());
            Task& task = (*lists[l])[i - (l == 0 ? 0 : ends[l - 1])];
            if (!task.marks.made) task.marks = search_marks_make(task_body_view(task));
        },
        {}, base::parallel_wide_threads);
    snapshot->marks_pending = false;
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
    std::string_view name = task_name(task);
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

std::string_view task_body(const Task& task, size_t* offset) {
    *offset = std::min(size_t(std::max<int64_t>(task.body, 0)), task.text.size());
    return std::string_view(task.text).substr(*offset);
}

bool by_id(const Task& task, const Prepared_Word& word) {
    return word.is_number && task.fields.id >= 1 && word.number == task.fields.id;
}

// ---- The plain match ---------------------------------------------------------------------

// Whether the task matches every word, each looked for from the start; its result when it
// does. The reference the kept places and the marks are tested against.
bool match_plain(const Task& task, const std::vector<Prepared_Word>& prepared, Search_Result* out) {
    const std::string_view title = search_title(task);
    size_t body_offset = 0;
    const std::string_view body = task_body(task, &body_offset);
    bool in_title = true;
    int64_t body_at = -1;
    for (const Prepared_Word& word : prepared) {
        const bool title_side = by_id(task, word) || find_word(title, word.chars, 0).start >= 0;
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

// ---- Places ---------------------------------------------------------------------------------

Search_Place place_make(std::string_view text, int64_t at) {
    Search_Place place;
    if (at < 0) return place;
    place.at = int32_t(at);
    const size_t count = std::min(sizeof place.bytes, text.size() - size_t(at));
    std::memcpy(place.bytes, text.data() + at, count);
    place.count = uint8_t(count);
    if (size_t(at) + count == text.size()) place.flags |= search_place_whole;
    return place;
}

enum class Kept_Match { Yes, No, Unknown };

// Whether the word matches at the place, decided from its copied bytes where they reach: as
// match_at decides it, but Unknown where a character may go on past them.
Kept_Match place_matches(const Search_Place& place, const std::u32string& word) {
    const std::string_view bytes(place.bytes, place.count);
    const bool whole = place.flags & search_place_whole;
    size_t j = 0;
    for (char32_t w : word) {
        if (j >= bytes.size()) return whole ? Kept_Match::No : Kept_Match::Unknown;
        const unsigned char b = static_cast<unsigned char>(bytes[j]);
        if (b >= 0x80 && !whole && j + 4 > bytes.size()) return Kept_Match::Unknown;
        const Char c = char_at(bytes, j);
        if (lower(c.code) != w) return Kept_Match::No;
        j += c.width;
    }
    return Kept_Match::Yes;
}

// The place of a grown word's first match, from the place of the word it grew from (see
// find_resumed); `text` gives the text when it must be read, `absent` says, when it can, that
// the word is nowhere in it (the marks).
template <typename Text, typename Absent>
Search_Place place_resumed(const Search_Place& from, const std::u32string& word, const Text& text,
                           const Absent& absent) {
    if (from.at < 0) return {};
    const Kept_Match kept = place_matches(from, word);
    if (kept == Kept_Match::Yes) return from;
    if (kept == Kept_Match::No && absent()) return {};
    const std::string_view t = text();
    return place_make(t, find_resumed(t, word, from.at));
}

// What a task's places come to: false when a word matches neither side; else its result.
bool places_result(const std::vector<Prepared_Word>& prepared, const Search_Place* places, size_t body_offset,
                   Search_Result* out) {
    bool in_title = true;
    int64_t body_at = -1;
    for (size_t i = 0; i < prepared.size(); i++) {
        const Search_Place& title = places[2 * i];
        const Search_Place& body = places[2 * i + 1];
        const bool title_side = title.at >= 0 || (title.flags & search_place_id);
        if (!title_side && body.at < 0) return false;
        in_title = in_title && title_side;
        if (body.at >= 0 && (body_at < 0 || int64_t(body_offset) + body.at < body_at))
            body_at = int64_t(body_offset) + body.at;
    }
    out->in_title = in_title;
    out->body_at = body_at;
    return true;
}

// The first match of a word in a task's body, looked for from where the marks say the first
// word with its first character begins: a word of one such character is that place.
int64_t body_find(const Task& task, std::string_view body, const std::u32string& word) {
    const int slot = task.marks.made ? search_marks_slot(word[0]) : -1;
    if (slot < 0) return find_word(body, word, 0).start;
    const uint16_t first = task.marks.first[size_t(slot)];
    if (first == search_marks_none)
        return body.size() > search_marks_none ? find_word(body, word, search_marks_none).start : -1;
    if (word.size() == 1) return first;
    return find_word(body, word, first).start;
}

// The places of one word in a task, looked for from the start.
void places_fresh(const Task& task, const Prepared_Word& word, std::string_view title, std::string_view body,
                  Search_Place* places) {
    places[0] = place_make(title, find_word(title, word.chars, 0).start);
    if (by_id(task, word)) places[0].flags |= search_place_id;
    places[1] = place_make(body, body_find(task, body, word.chars));
}

// Whether the marks rule the task out: a word from `from` on that neither its title side nor
// its body can hold. The title is short and matched as it is; only the body is read through
// its marks.
bool ruled_out(const Task& task, const std::vector<Prepared_Word>& prepared, size_t from = 0) {
    if (!task.marks.made) return false;
    for (size_t i = from; i < prepared.size(); i++) {
        const Prepared_Word& word = prepared[i];
        if (marks_may_hold(task.marks, word.chars)) continue;
        if (by_id(task, word) || find_word(search_title(task), word.chars, 0).start >= 0) continue;
        return true;
    }
    return false;
}

// Whether every word of `before` begins the word of `after` at its place.
bool words_grew(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    if (before.empty() || after.size() < before.size()) return false;
    for (size_t i = 0; i < before.size(); i++)
        if (!after[i].starts_with(before[i])) return false;
    return true;
}

// A search's candidates are matched in runs on a few threads, each run writing its results
// into its own stretch of `found`'s arrays (sized for every candidate); the stretches are
// then closed up in order, so that the results stand in the candidates' order.
constexpr size_t search_run_tasks = 512;

struct Run_Out {
    size_t begin = 0;  // the run's stretch in the arrays, in candidates
    size_t count = 0;  // results it wrote there
};

void found_size_for(Search_Found* found, size_t candidates) {
    const size_t words = found->words.size();
    found->hits.resize(candidates);
    found->body_offsets.resize(candidates);
    found->places.resize(candidates * words * 2);
}

void found_close_up(Search_Found* found, const std::vector<Run_Out>& runs) {
    const size_t stride = found->words.size() * 2;
    size_t kept = 0;
    for (const Run_Out& run : runs) {
        if (run.begin != kept && run.count > 0) {
            std::memmove(&found->hits[kept], &found->hits[run.begin], run.count * sizeof(Search_Result));
            std::memmove(&found->body_offsets[kept], &found->body_offsets[run.begin], run.count * sizeof(uint32_t));
            std::memmove(&found->places[kept * stride], &found->places[run.begin * stride],
                         run.count * stride * sizeof(Search_Place));
        }
        kept += run.count;
    }
    found->hits.resize(kept);
    found->body_offsets.resize(kept);
    found->places.resize(kept * stride);
}

// Tasks and their texts lie all over the heap, and a search that looks at thousands of them
// waits mostly on memory: the title and where each word's first letter first starts a word in
// the body are asked for a few tasks ahead.
constexpr size_t prefetch_ahead = 6;

void task_prefetch(const Task& task, const std::vector<Prepared_Word>& prepared, size_t from = 0) {
    __builtin_prefetch(search_title(task).data());
    const char* body = task.text.data() + std::min(size_t(std::max<int64_t>(task.body, 0)), task.text.size());
    for (size_t i = from; i < prepared.size(); i++) {
        const int slot = task.marks.made ? search_marks_slot(prepared[i].chars[0]) : -1;
        const uint16_t first = slot < 0 ? 0 : task.marks.first[size_t(slot)];
        if (first != search_marks_none) __builtin_prefetch(body + first);
    }
}

// One task looked at from the start for every word; written at `slot` of the arrays when it
// matches, which it returns.
bool found_fresh(const Task& task, Task_Ref ref, const std::vector<Prepared_Word>& prepared, Search_Found* found,
                 size_t slot) {
    if (ruled_out(task, prepared)) return false;
    const std::string_view title = search_title(task);
    size_t body_offset = 0;
    const std::string_view body = task_body(task, &body_offset);
    Search_Place* places = &found->places[slot * prepared.size() * 2];
    for (size_t i = 0; i < prepared.size(); i++) {
        places_fresh(task, prepared[i], title, body, places + 2 * i);
        if (places[2 * i].at < 0 && !(places[2 * i].flags & search_place_id) && places[2 * i + 1].at < 0) return false;
    }
    Search_Result& r = found->hits[slot];
    r = {ref.project, ref.task, false, -1};
    found->body_offsets[slot] = uint32_t(body_offset);
    return places_result(prepared, places, body_offset, &r);
}

}  // namespace

void search_found(const Snapshot& snapshot, std::string_view query, bool all_projects, int64_t selected_project,
                  Search_Found* found) {
    found->clear();
    found->words = search_words(query);
    if (found->words.empty()) return;
    const std::vector<Prepared_Word> prepared = prepare_words(found->words);

    // The matching takes most of the time and reads only the snapshot, so it is spread over a
    // few threads in runs of tasks.
    struct Run {
        size_t project, begin, end;
    };
    std::vector<Run> runs;
    std::vector<Run_Out> outs;
    size_t candidates = 0;
    for (size_t p = 0; p < snapshot.projects.size(); p++) {
        if (!all_projects && int64_t(p) != selected_project) continue;
        const size_t count = snapshot.projects[p].tasks.size();
        for (size_t at = 0; at < count; at += search_run_tasks) {
            runs.push_back({p, at, std::min(count, at + search_run_tasks)});
            outs.push_back({candidates, 0});
            candidates += runs.back().end - at;
        }
    }
    found_size_for(found, candidates);
    base::parallel_for(runs.size(), 2, [&](size_t i) {
        const Run& run = runs[i];
        const auto& tasks = snapshot.projects[run.project].tasks;
        Run_Out& out = outs[i];
        for (size_t t = run.begin; t < run.end; t++) {
            if (t + prefetch_ahead < run.end) task_prefetch(tasks[t + prefetch_ahead], prepared);
            if (found_fresh(tasks[t], {int64_t(run.project), int64_t(t)}, prepared, found, out.begin + out.count))
                out.count++;
        }
    });
    found_close_up(found, outs);
}

bool search_narrow(const Snapshot& snapshot, const Search_Found& before, std::string_view query,
                   bool all_projects, int64_t selected_project, Search_Found* found) {
    found->clear();
    std::vector<std::string> words = search_words(query);
    if (!words_grew(before.words, words)) return false;
    found->words = std::move(words);
    const std::vector<Prepared_Word> prepared = prepare_words(found->words);
    const size_t kept = before.words.size(), count = prepared.size();
    std::vector<char> grown(kept);  // the kept words that changed
    for (size_t i = 0; i < kept; i++) grown[i] = found->words[i] != before.words[i];
    // Whether a result before can be taken as it is for the words that stayed, and needs its
    // task only for the words that grew or came.
    bool reads_task = kept < count;
    for (size_t i = 0; i < kept; i++) reads_task = reads_task || (grown[i] && prepared[i].is_number);

    // A word that grew matches where its start did, but for an id: "12" gives task 12, which
    // "1" may not have matched. Such tasks join the candidates, looked at from the start.
    std::vector<int64_t> ids;
    for (size_t i = 0; i < kept; i++)
        if (grown[i] && prepared[i].is_number && prepared[i].number >= 1) ids.push_back(prepared[i].number);
    std::vector<Task_Ref> by_id_refs;
    if (!ids.empty())
        for (size_t p = 0; p < snapshot.projects.size(); p++) {
            if (!all_projects && int64_t(p) != selected_project) continue;
            const auto& tasks = snapshot.projects[p].tasks;
            for (size_t t = 0; t < tasks.size(); t++)
                if (std::find(ids.begin(), ids.end(), tasks[t].fields.id) != ids.end())
                    by_id_refs.push_back({int64_t(p), int64_t(t)});
        }

    // The candidates in snapshot order: the results before, by their index there, and the
    // tasks an id gives that were not among them (-1 - their index in by_id_refs).
    std::vector<int64_t> candidates;
    candidates.reserve(before.hits.size() + by_id_refs.size());
    size_t k = 0;
    for (size_t h = 0; h < before.hits.size(); h++) {
        const Task_Ref ref{before.hits[h].project, before.hits[h].task};
        for (; k < by_id_refs.size() && task_ref_less(by_id_refs[k], ref); k++) candidates.push_back(-1 - int64_t(k));
        if (k < by_id_refs.size() && by_id_refs[k] == ref) k++;
        candidates.push_back(int64_t(h));
    }
    for (; k < by_id_refs.size(); k++) candidates.push_back(-1 - int64_t(k));

    // One result before, narrowed: the words that stayed keep their places, the grown ones
    // resume from theirs (the task's text read only where the copied bytes do not decide),
    // and the new ones are looked for from the start.
    const auto narrow_one = [&](size_t h, size_t slot) {
        const Search_Place* from = &before.places[h * kept * 2];
        Search_Place* places = &found->places[slot * count * 2];
        const Task_Ref ref{before.hits[h].project, before.hits[h].task};
        const Task* task = reads_task ? snapshot_task(snapshot, ref) : nullptr;
        if (reads_task && (!task || ruled_out(*task, prepared, kept))) return false;
        const auto lookup = [&] {
            if (!task) task = snapshot_task(snapshot, ref);
            return task;
        };
        const size_t body_offset = before.body_offsets[h];
        for (size_t i = 0; i < kept; i++) {
            if (!grown[i]) {
                places[2 * i] = from[2 * i];
                places[2 * i + 1] = from[2 * i + 1];
                continue;
            }
            const Prepared_Word& word = prepared[i];
            places[2 * i] = place_resumed(from[2 * i], word.chars, [&] { return search_title(*lookup()); },
                                          [] { return false; });
            places[2 * i].flags &= uint8_t(~search_place_id);  // the id is the grown word's
            if (word.is_number && by_id(*lookup(), word)) places[2 * i].flags |= search_place_id;
            places[2 * i + 1] = place_resumed(
                from[2 * i + 1], word.chars,
                [&] { return std::string_view(lookup()->text).substr(body_offset); },
                [&] { return lookup()->marks.made && !marks_may_hold(lookup()->marks, word.chars); });
            if (places[2 * i].at < 0 && !(places[2 * i].flags & search_place_id) && places[2 * i + 1].at < 0)
                return false;
        }
        if (kept < count) {
            const std::string_view title = search_title(*task);
            size_t offset = 0;
            const std::string_view body = task_body(*task, &offset);
            for (size_t i = kept; i < count; i++) places_fresh(*task, prepared[i], title, body, places + 2 * i);
        }
        Search_Result& r = found->hits[slot];
        r = before.hits[h];
        found->body_offsets[slot] = uint32_t(body_offset);
        return places_result(prepared, places, body_offset, &r);
    };

    const bool any_text = reads_task || std::find(grown.begin(), grown.end(), char(1)) != grown.end();
    // Whether narrowing the result before at `h` reads its task's body: a new word, or a grown
    // one whose copied bytes there do not decide it. (A title is short and mostly decided so.)
    const auto reads_text = [&](size_t h) {
        if (reads_task) return true;
        for (size_t i = 0; i < kept; i++) {
            const Search_Place& place = before.places[(h * kept + i) * 2 + 1];
            if (grown[i] && place.at >= 0 && place_matches(place, prepared[i].chars) != Kept_Match::Yes) return true;
        }
        return false;
    };

    // A short first word leaves most tasks to look at again: runs over threads as the full
    // scan takes them.
    found_size_for(found, candidates.size());
    std::vector<Run_Out> outs((candidates.size() + search_run_tasks - 1) / search_run_tasks);
    for (size_t i = 0; i < outs.size(); i++) outs[i].begin = i * search_run_tasks;
    base::parallel_for(outs.size(), 2, [&](size_t i) {
        Run_Out& out = outs[i];
        const size_t end = std::min(candidates.size(), out.begin + search_run_tasks);
        // Which of the run's candidates read their text, each asked once.
        std::array<bool, search_run_tasks> reads{};
        if (any_text)
            for (size_t c = out.begin; c < end; c++)
                reads[c - out.begin] = candidates[c] >= 0 && reads_text(size_t(candidates[c]));
        for (size_t c = out.begin; c < end; c++) {
            // Two steps ahead: the record of a task whose text will be read, then what it
            // points to. Most results of a grown word are decided by their copied bytes alone.
            if (c + 2 * prefetch_ahead < end && reads[c + 2 * prefetch_ahead - out.begin]) {
                const Search_Result& ahead = before.hits[size_t(candidates[c + 2 * prefetch_ahead])];
                if (const Task* task = snapshot_task(snapshot, {ahead.project, ahead.task})) {
                    __builtin_prefetch(&task->text);
                    __builtin_prefetch(&task->marks);
                }
            }
            if (c + prefetch_ahead < end && reads[c + prefetch_ahead - out.begin]) {
                const size_t h = size_t(candidates[c + prefetch_ahead]);
                const Search_Result& ahead = before.hits[h];
                if (const Task* task = snapshot_task(snapshot, {ahead.project, ahead.task})) {
                    if (reads_task) task_prefetch(*task, prepared, kept);
                    for (size_t i = 0; i < kept; i++) {
                        const Search_Place& place = before.places[(h * kept + i) * 2 + 1];
                        if (grown[i] && place.at >= 0 && place_matches(place, prepared[i].chars) != Kept_Match::Yes) {
                            // The word is looked for further on from there: a few lines of it.
                            const char* at = task->text.data() + before.body_offsets[h] + size_t(place.at);
                            const char* text_end = task->text.data() + task->text.size();
                            for (size_t line = 0; line < 6 && at + line * 64 < text_end; line++)
                                __builtin_prefetch(at + line * 64);
                        }
                    }
                }
            }
            const size_t slot = out.begin + out.count;
            const int64_t h = candidates[c];
            bool hit = false;
            if (h >= 0) {
                hit = narrow_one(size_t(h), slot);
            } else {
                const Task_Ref ref = by_id_refs[size_t(-1 - h)];
                const Task* task = snapshot_task(snapshot, ref);
                hit = task && found_fresh(*task, ref, prepared, found, slot);
            }
            if (hit) out.count++;
        }
    });
    found_close_up(found, outs);
    return true;
}

void search_order(const Search_Found& found, int64_t selected_project, std::vector<Search_Result>* results) {
    // The results stand in snapshot order, so each project's are one run of them: the runs
    // are put in order (a project with a title hit first, then the selected one, then by
    // index), and within each the title hits go first, both in task order.
    struct Project_Run {
        int64_t project;
        size_t begin, end;
        bool has_title;
    };
    std::vector<Project_Run> runs;
    const std::vector<Search_Result>& hits = found.hits;
    for (size_t i = 0; i < hits.size(); i++) {
        if (runs.empty() || runs.back().project != hits[i].project)
            runs.push_back({hits[i].project, i, i, false});
        runs.back().end = i + 1;
        runs.back().has_title = runs.back().has_title || hits[i].in_title;
    }
    std::stable_sort(runs.begin(), runs.end(), [&](const Project_Run& a, const Project_Run& b) {
        if (a.has_title != b.has_title) return a.has_title;
        const bool sa = a.project == selected_project, sb = b.project == selected_project;
        if (sa != sb) return sa;
        return a.project < b.project;
    });
    results->clear();
    results->reserve(hits.size());
    for (const Project_Run& run : runs) {
        for (size_t i = run.begin; i < run.end; i++)
            if (hits[i].in_title) results->push_back(hits[i]);
        for (size_t i = run.begin; i < run.end; i++)
            if (!hits[i].in_title) results->push_back(hits[i]);
    }
}

void search_run(const Snapshot& snapshot, std::string_view query, bool all_projects, int64_t selected_project,
                std::vector<Search_Result>* results) {
    Search_Found found;
    search_found(snapshot, query, all_projects, selected_project, &found);
    search_order(found, selected_project, results);
}

void search_run_unmarked(const Snapshot& snapshot, std::string_view query, bool all_projects,
                         int64_t selected_project, std::vector<Search_Result>* results) {
    results->clear();
    const std::vector<std::string> words = search_words(query);
    if (words.empty()) return;
    const std::vector<Prepared_Word> prepared = prepare_words(words);
    Search_Order order;
    order.selected_project = selected_project;
    order.project_has_title.assign(snapshot.projects.size(), false);
    for (size_t p = 0; p < snapshot.projects.size(); p++) {
        if (!all_projects && int64_t(p) != selected_project) continue;
        for (size_t t = 0; t < snapshot.projects[p].tasks.size(); t++) {
            Search_Result r{int64_t(p), int64_t(t), false, -1};
            if (!match_plain(snapshot.projects[p].tasks[t], prepared, &r)) continue;
            results->push_back(r);
            if (r.in_title) order.project_has_title[p] = true;
        }
    }
    std::stable_sort(results->begin(), results->end(),
                     [&](const Search_Result& a, const Search_Result& b) { return search_result_less(a, b, order); });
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
    search_marks_fill(&store.snapshot);
    const bool all = s.scope == Search_Scope::All;
    // Typing mostly grows the query: then only the results of a search it grew from can
    // match. The kept searches hold for the last results' snapshot and scope.
    const bool same_tasks = s.results_valid && s.results_generation == store.snapshot_generation &&
                            s.results_scope == s.scope && (all || s.results_project == store.selected_project);
    const auto drop = [&](std::vector<Search_Found>::iterator at) {
        if (s.spares.size() < search_kept_max) s.spares.push_back(std::move(*at));
        s.kept.erase(at);
    };
    if (!same_tasks)
        while (!s.kept.empty()) drop(s.kept.end() - 1);
    const std::vector<std::string> words = search_words(query);
    while (!s.kept.empty() && !words_grew(s.kept.back().words, words)) drop(s.kept.end() - 1);
    if (!s.kept.empty() && s.kept.back().words == words) {
        s.narrowed++;
    } else {
        Search_Found found;
        if (!s.spares.empty()) {
            found = std::move(s.spares.back());
            s.spares.pop_back();
        }
        if (!s.kept.empty() && search_narrow(store.snapshot, s.kept.back(), query, all, store.selected_project, &found)) {
            s.narrowed++;
        } else {
            search_found(store.snapshot, query, all, store.selected_project, &found);
        }
        if (!found.words.empty()) {
            s.kept.push_back(std::move(found));
        } else if (s.spares.size() < search_kept_max) {
            s.spares.push_back(std::move(found));
        }
        // A few searches are kept, the first (which any query that begins the same can grow
        // from) and the newest.
        const auto hits = [&] {
            size_t count = 0;
            for (size_t i = 0; i + 1 < s.kept.size(); i++) count += s.kept[i].hits.size();
            return count;
        };
        while (s.kept.size() > 2 && (s.kept.size() > search_kept_max || hits() > search_kept_hits))
            drop(s.kept.begin() + 1);
    }
    if (s.kept.empty()) {
        s.results.clear();
    } else {
        search_order(s.kept.back(), store.selected_project, &s.results);
    }
    s.results_generation = store.snapshot_generation;
    s.results_query = query;
    s.results_scope = s.scope;
    s.results_project = store.selected_project;
    s.results_valid = true;
}

void search_destroy(Task_Search* search) { *search = Task_Search(); }

}  // namespace varnel
