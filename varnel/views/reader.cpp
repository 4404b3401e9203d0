// varnel/views/reader.cpp: the reader's document - parsing on a change only - and its lifetime.
#include "varnel/views/reader.h"

#include <algorithm>
#include <functional>

#include "base/fnv.h"
#include "base/path.h"
#include "base/text.h"
#include "base/utf8.h"
#include "ui/context.h"
#include "ui/frame_array.h"
#include "varnel/store/search.h"
#include "varnel/store/link_target.h"

namespace varnel {

namespace {

using markdown::Block_Kind;

// Inline code outside links, code blocks and front matter that names a document in the root.
void collect_code_links(Reader* reader, std::string_view root) {
    const markdown::Document& doc = reader->document;
    const std::string dir = reader->path.empty() ? std::string(".") : std::string(base::path_dir(reader->path));
    const uint8_t code = markdown::flag_bit(markdown::Inline_Flag::Code), link = markdown::flag_bit(markdown::Inline_Flag::Link);
    const auto collect = [&](std::string_view text, int64_t span_start, int64_t span_end) {
        for (int64_t i = span_start; i < span_end; i++) {
            const markdown::Span& span = doc.spans[size_t(i)];
            if (!(span.flags & code) || (span.flags & link)) continue;
            const std::string name(text.substr(size_t(span.start), size_t(span.end - span.start)));
            if (reader->code_links.count(name)) continue;
            std::string resolved;
            if (document_link_resolve(root, dir, name, &resolved)) reader->code_links.emplace(name, std::move(resolved));
        }
    };
    for (size_t b = 0; b < doc.blocks.size(); b++) {
        const markdown::Block& block = doc.blocks[b];
        if (block.kind == Block_Kind::Code || block.kind == Block_Kind::Front_Matter) continue;
        if (block.kind == Block_Kind::Table) {
            const markdown::Table_Rows rows = markdown::table_rows(doc, int64_t(b));
            for (size_t r = 0; r < rows.size(); r++)
                for (const markdown::Row_Cell& cell : rows[r])
                    collect(markdown::cell_text(doc, cell), cell.span_start, cell.span_end);
        } else {
            collect(markdown::block_text(doc, block), block.span_start, markdown::span_end(doc, int64_t(b)));
        }
    }
}

// A front matter line "key: value" with a short key of few words and both parts present.
bool front_matter_row(std::string_view line, Front_Matter_Row* row) {
    constexpr size_t key_max = 32;
    constexpr int key_spaces_max = 3;
    const std::string_view t = base::trim_ascii(line);
    const size_t colon = t.find(':');
    if (t.empty() || colon == std::string_view::npos || colon < 1 || colon + 2 > t.size()) return false;
    const std::string_view key = base::trim_ascii(t.substr(0, colon)), value = base::trim_ascii(t.substr(colon + 1));
    if (key.empty() || value.empty() || key.size() > key_max) return false;
    if (std::count(key.begin(), key.end(), ' ') > key_spaces_max) return false;
    *row = {key, value};
    return true;
}

}  // namespace

bool markdown_document(Reader* reader, std::string_view path, std::string_view body, std::string_view root,
                       uint64_t text_number, bool lend) {
    lend = lend && body.size() >= lend_least;
    // A lent body is the same text only at the same place and under the same number.
    const bool same_place = reader->parsed && reader->body.size() == body.size() && reader->path == path &&
                            reader->lent == lend && (!lend || reader->body.data() == body.data());
    if (same_place && text_number != 0 && reader->text_number == text_number) return false;
    const uint64_t hash = lend ? 0 : base::fnv1a(body);
    // The hash and the length stand for the bytes: comparing a long body byte for byte would
    // cost as much again as the hash.
    if (same_place && !lend && reader->hash == hash) {
        reader->text_number = text_number;
        return false;
    }
    reader->path.assign(path);
    if (lend) {
        reader->body = body;
    } else {
        reader->text.assign(body);
        reader->body = reader->text;
    }
    reader->lent = lend;
    reader->hash = hash;
    reader->text_number = text_number;
    markdown::parse(reader->body, &reader->document);
    // A copy kept from a lent body (markdown_keep_lent) served the frames before this one.
    if (lend) std::string().swap(reader->text);
    markdown_view::cache_init(&reader->cache);
    markdown_view::cache_clear(&reader->cache);
    reader->code_links.clear();
    if (!root.empty()) collect_code_links(reader, root);
    reader->parsed = true;
    reader->parses++;
    return true;
}

bool markdown_keep_lent(Reader* reader, std::string* owner) {
    if (!reader->lent || reader->body.empty()) return false;
    const char* from = owner->data();
    if (std::less<const char*>()(reader->body.data(), from) ||
        std::less<const char*>()(from + owner->size(), reader->body.data() + reader->body.size()))
        return false;
    // Moving a string as long as a lent body (lend_least) hands its buffer on: the bytes stay
    // where they are, and the document with them.
    std::string copy(*owner);
    reader->text = std::move(*owner);
    *owner = std::move(copy);
    reader->lent = false;
    return true;
}

Reader_Plan reader_plan(const Reader& reader, std::string_view title) {
    Reader_Plan plan;
    plan.code_links = &reader.code_links;
    const markdown::Document& doc = reader.document;
    if (!reader.parsed || doc.blocks.empty()) return plan;
    for (int64_t i = markdown::first_child(doc, 0); i >= 0; i = doc.blocks[size_t(i)].next) {
        const markdown::Block& b = doc.blocks[size_t(i)];
        if (b.kind == Block_Kind::Front_Matter) {
            std::string_view text = block_text(doc, b);
            while (!text.empty()) {
                const size_t end = std::min(text.find('\n'), text.size());
                std::string_view line = text.substr(0, end);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
                Front_Matter_Row row;
                if (front_matter_row(line, &row)) plan.rows.push_back(row);
                text.remove_prefix(std::min(end + 1, text.size()));
            }
            plan.hidden.push_back(i);
            continue;
        }
        if (b.kind == Block_Kind::Heading && b.level == 1) {
            const std::string n = normalized_title(block_text(doc, b));
            if (!n.empty() && n == normalized_title(title)) plan.hidden.push_back(i);
        }
        break;
    }
    return plan;
}

uint64_t plan_filter_stamp(const Reader_Plan& plan) {
    return base::fnv1a(plan.hidden.data(), plan.hidden.size() * sizeof(int64_t)) | 1;
}

bool block_visible(const markdown::Document*, int64_t block, void* user) {
    const auto* plan = static_cast<const Reader_Plan*>(user);
    return !plan || std::find(plan->hidden.begin(), plan->hidden.end(), block) == plan->hidden.end();
}

bool code_link_lookup(std::string_view text, void* user, std::string_view* destination) {
    const auto* plan = static_cast<const Reader_Plan*>(user);
    *destination = {};
    if (!plan || !plan->code_links) return false;
    const auto found = plan->code_links->find(std::string(text));
    if (found == plan->code_links->end()) return false;
    *destination = found->second;
    return true;
}

std::span<const ui::Rich_Range> search_marks(const void*, int64_t, std::string_view text, void* user, ui::Context* ctx) {
    const auto* plan = static_cast<const Reader_Plan*>(user);
    if (!plan || plan->words.empty()) return {};
    ui::Frame_Array<ui::Rich_Range> out;
    for (const Search_Range& r : search_ranges(text, plan->words)) ui::frame_array_push(ctx, &out, ui::Rich_Range{r.start, r.end});
    return out.span();
}

std::string normalized_title(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const base::Decoded d = base::utf8_decode(text, at);
        at += size_t(std::max(d.width, 1));
        if (base::is_letter(d.code) || base::is_numeric_digit(d.code)) base::utf8_append(&out, base::to_lower(d.code));
    }
    return out;
}

void markdown_reset(Reader* reader) {
    // A link or connection row that opens another document resets its reader after the body
    // was built, and this frame's labels and links still read the text, the document and the
    // code links until the frame is drawn: they are kept until the next parse overwrites them.
    markdown_view::cache_clear(&reader->cache);
    reader->path.clear();
    reader->hash = 0;
    reader->text_number = 0;
    reader->parsed = false;
}

void reader_destroy(Reader* reader) {
    markdown_reset(reader);
    markdown::destroy(&reader->document);
    std::string().swap(reader->text);
    reader->body = {};
    reader->lent = false;
    reader->code_links.clear();
    markdown_view::cache_destroy(&reader->cache);
}

}  // namespace varnel
