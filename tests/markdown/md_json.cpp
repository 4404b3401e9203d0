// tests/markdown/md_json.cpp: the JSON form of a Document for md_dump and the golden tests.
// Written by hand, one block per line so that golden files read and diff well; strings go
// through base::json_quote, which writes invalid UTF-8 as U+FFFD.
#include "tests/markdown/md_json.h"

#include <cinttypes>
#include <vector>

#include "base/format.h"
#include "base/json.h"
#include "tests/markdown/md_cells.h"

namespace md_test {

namespace {

void put_int(std::string* out, const char* key, int64_t v) {
    base::append_format(out, ", \"%s\": %" PRId64, key, v);
}

void put_bool(std::string* out, const char* key, bool v) {
    base::append_format(out, ", \"%s\": %s", key, v ? "true" : "false");
}

void put_name(std::string* out, const char* key, std::string_view name) {
    base::append_format(out, ", \"%s\": ", key);
    base::json_quote(out, name);
}

}  // namespace

std::string document_json(const markdown::Document& compact) {
    // Every cell as the Table_Cell block it stands for, numbered after its row.
    const markdown::Document doc = cell_blocks(compact);
    // The blocks' texts one after another in block order, as the parser lays out those it
    // copies, with those that refer to the source in their places among them: the dump reads
    // the same whichever a block does.
    std::string text;
    std::vector<int64_t> starts;
    for (const markdown::Block& b : doc.blocks) {
        starts.push_back(int64_t(text.size()));
        text.append(markdown::block_text(doc, b));
    }
    std::string out = "{\n\"text\": ";
    base::json_quote(&out, text);
    out.append(",\n\"blocks\": [");
    for (size_t i = 0; i < doc.blocks.size(); i++) {
        const markdown::Block& b = doc.blocks[i];
        out.append(i ? ",\n  {" : "\n  {");
        out.append("\"kind\": ");
        base::json_quote(&out, markdown::block_kind_name(b.kind));
        put_int(&out, "parent", b.parent);
        put_int(&out, "first_child", markdown::first_child(doc, int64_t(i)));
        put_int(&out, "last_child", markdown::last_child(doc, int64_t(i)));
        put_int(&out, "next", b.next);
        put_int(&out, "level", b.level);
        put_bool(&out, "ordered", b.ordered);
        put_bool(&out, "tight", b.tight);
        put_int(&out, "number", markdown::block_number(doc, int64_t(i)));
        put_name(&out, "bullet", b.bullet ? std::string_view(reinterpret_cast<const char*>(&b.bullet), 1) : "");
        put_name(&out, "task", markdown::task_state_name(b.task));
        put_name(&out, "info", markdown::code_info(doc, int64_t(i)));
        put_name(&out, "align", markdown::table_align_name(b.align));
        put_bool(&out, "header", b.header);
        put_int(&out, "text_start", starts[i]);
        put_int(&out, "text_end", starts[i] + (b.text_end - b.text_start));
        put_int(&out, "span_start", b.span_start);
        put_int(&out, "span_end", markdown::span_end(doc, int64_t(i)));
        put_int(&out, "line_first", b.line_first);
        put_int(&out, "line_last", b.line_last);
        out.push_back('}');
    }
    out.append("\n],\n\"spans\": [");
    for (size_t i = 0; i < doc.spans.size(); i++) {
        const markdown::Span& s = doc.spans[i];
        base::append_format(&out, "%s{\"start\": %" PRId64 ", \"end\": %" PRId64 ", \"flags\": [",
                            i ? ",\n  " : "\n  ", int64_t(s.start), int64_t(s.end));
        bool first = true;
        for (size_t f = 0; f < markdown::inline_flag_names.size(); f++) {
            if (!(s.flags & (1u << f))) continue;
            if (!first) out.append(", ");
            base::json_quote(&out, markdown::inline_flag_names[f]);
            first = false;
        }
        base::append_format(&out, "], \"link\": %" PRId64 "}", markdown::span_link(doc, i));
    }
    out.append(doc.spans.empty() ? "],\n\"links\": [" : "\n],\n\"links\": [");
    for (size_t i = 0; i < doc.links.size(); i++) {
        out.append(i ? ",\n  {\"destination\": " : "\n  {\"destination\": ");
        base::json_quote(&out, markdown::link_destination(doc, i));
        out.append(", \"title\": ");
        base::json_quote(&out, markdown::link_title(doc, i));
        out.push_back('}');
    }
    out.append(doc.links.empty() ? "]\n}\n" : "\n]\n}\n");
    return out;
}

}  // namespace md_test
