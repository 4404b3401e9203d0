// tests/markdown/md_dump.cpp: md_dump FILE prints the parsed document of FILE as JSON.
#include <cstdio>
#include <string>

#include "base/error.h"
#include "base/fs.h"
#include "markdown/markdown.h"
#include "tests/markdown/md_json.h"

// Turns one file into JSON on stdout: the whole text is read, checked against the parser's limit,
// parsed, dumped and destroyed. Wrong usage exits with 2; a failed read or an oversized file exits
// with 1.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: md_dump FILE\n");
        return 2;
    }
    std::string source;
    if (base::Error e = base::read_entire_file(argv[1], &source)) {
        std::fprintf(stderr, "md_dump: cannot read %s: %.*s\n", argv[1],
                     int(base::error_name(e).size()), base::error_name(e).data());
        return 1;
    }
    // Must come before the parse, which gets no way here to report a text over its limit.
    if (source.size() > markdown::max_source_bytes) {
        std::fprintf(stderr, "md_dump: %s is %zu bytes, over the parser's limit of %zu\n", argv[1], source.size(),
                     markdown::max_source_bytes);
        return 1;
    }
    markdown::Document doc = markdown::parse(source);
    std::string json = md_test::document_json(doc);
    std::fwrite(json.data(), 1, json.size(), stdout);
    markdown::destroy(&doc);
    return 0;
}
