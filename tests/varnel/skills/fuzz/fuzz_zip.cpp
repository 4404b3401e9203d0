// tests/varnel/skills/fuzz/fuzz_zip.cpp: libFuzzer target: any bytes either read as entries that
// all lie inside the body, with safe distinct names, within the count and size limits, or are
// refused with a message and no entries.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "varnel/skills/skills_names.h"
#include "varnel/skills/skills_zip.h"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "skills zip reader: %s\n", what);
    std::abort();
}

bool inside(std::string_view part, std::string_view body) {
    return part.data() >= body.data() && part.data() + part.size() <= body.data() + body.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    std::vector<varnel::Skills_Pack_Entry> entries;
    std::string message = varnel::skills_zip_read(body, &entries);
    if (!message.empty()) {
        if (!entries.empty()) broken("a refused pack left entries");
        return 0;
    }
    if (entries.empty() || entries.size() > 512) broken("an entry count outside 1..512");
    uint64_t total = 0;
    for (size_t i = 0; i < entries.size(); i++) {
        const auto& e = entries[i];
        if (!inside(e.path, body) || !inside(e.data, body)) broken("an entry outside the body");
        if (!varnel::skills_path_ok(e.path)) broken("an unsafe name was accepted");
        for (size_t j = 0; j < i; j++)
            if (entries[j].path == e.path) broken("a name twice was accepted");
        total += e.data.size();
    }
    if (total > 4194304) broken("more than 4 MiB unpacked");
    return 0;
}
