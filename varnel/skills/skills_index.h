// varnel/skills/skills_index.h: the skills index ("index.json" beside the pack on the web site)
// and the step that reads and checks a downloaded one. Only an index that passes every rule is
// kept; the pack reader and the installer rely on them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

constexpr int64_t skills_pack_limit = 4194304;  // the largest pack, and its largest unpacked total
constexpr int64_t skills_index_limit = 262144;  // the largest index body
constexpr size_t skills_max_entries = 512;      // skills, index files and zip entries each

struct Skills_Index_File {
    std::string path;    // "SKILL-NAME/rest", a safe path inside one of the skills
    std::string sha256;  // of the file's bytes, 64 lower-case hexadecimal digits
};

// The keys of "index.json" are the field names; other keys are ignored.
struct Skills_Index {
    std::string commit;   // the pack's source commit, 40 lower-case hexadecimal digits
    std::string date;     // 10 bytes with "-" as the 5th and the 8th
    std::string archive;  // the zip's file name beside the index
    std::string sha256;   // of the whole zip
    int64_t size = 0;     // 1 .. skills_pack_limit; never compared with the download
    std::vector<std::string> skills;        // the skill folder names
    std::vector<Skills_Index_File> files;   // every file inside a skill folder
};

// The index step: `ok` and `body` of the finished index download, checked rule by rule. On
// success fills `out` and answers the empty text; otherwise answers the first failing rule's
// message ("The skills index has no git commit.") and leaves `out` alone. `host` is named by
// the message of a failed download; `too_large` says that the download failed because the
// body passed skills_index_limit.
std::string skills_index_read(bool ok, std::string_view body, std::string_view host, Skills_Index* out,
                              bool too_large = false);

void skills_index_destroy(Skills_Index* index);

}  // namespace varnel
