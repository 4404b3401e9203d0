// tests/markdown/fuzz/fuzz_markdown.cpp: libFuzzer target: any bytes parse into a document that
// keeps every structural invariant, and destroy leaves the record empty.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "markdown/markdown.h"
#include "tests/markdown/md_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    markdown::Document doc = markdown::parse(source);
    std::string problem = md_test::check_document(doc, source);
    if (!problem.empty()) {
        std::fprintf(stderr, "markdown invariant broken: %s\n", problem.c_str());
        std::abort();
    }
    markdown::destroy(&doc);
    if (!doc.source.empty() || !doc.text.empty() || !doc.blocks.empty() || !doc.spans.empty() ||
        !doc.links.empty()) {
        std::fprintf(stderr, "markdown: destroy left data behind\n");
        std::abort();
    }
    return 0;
}
