// tests/varnel/skills/skills_fixture.h: stored zips built in the test, with a knob for every
// field the pack reader checks (so each fault is one changed field, never an opaque binary
// file), and a valid skills pack with its index.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace skills_test {

struct Zip_Entry {
    std::string name, data;
    uint16_t method = 0;  // 0 stored
    uint8_t flags = 0;    // bit 0: encrypted
    std::optional<uint32_t> crc;              // default: the data's CRC-32
    std::optional<uint32_t> compressed_size;  // default: the data's size
    std::optional<uint32_t> local_offset;     // default: where its local header is
    uint32_t central_signature = 0x02014b50;
    uint32_t local_signature = 0x04034b50;
    std::string local_extra, central_extra, comment;
    std::optional<uint16_t> local_extra_length;  // default: local_extra's length
    std::optional<uint16_t> comment_length;      // default: comment's length
};

// A stored entry with every other field right.
Zip_Entry stored(std::string name, std::string data);

struct Zip_Layout {
    std::string comment;
    std::optional<uint16_t> comment_length;  // default: the comment's length
    std::optional<uint16_t> count;           // default: the number of entries
    std::optional<uint32_t> directory_size;  // default: the headers' size
    std::optional<uint32_t> directory_offset;
    std::string after;  // bytes after the end record's comment
};

std::string zip_build(const std::vector<Zip_Entry>& entries, const Zip_Layout& layout = {});

// A pack: skill folders with their files, "README.md" at the top, and the index naming them.
struct Pack {
    std::vector<std::pair<std::string, std::string>> files;  // path, content
    std::vector<std::string> skills;
    std::string zip;    // all files, stored, plus "README.md"
    std::string index;  // "index.json" for the zip, archive "varnel-skills.zip"
};

// Two skills: varnel-start (SKILL.md, notes/usage.md) and varnel-init (SKILL.md).
Pack pack_make();
// The index text of the pack's skills and files with the given zip's digest.
std::string index_for(const Pack& pack, const std::string& zip);

std::string sha256_hex(const std::string& bytes);
inline const std::string test_commit = "0123456789abcdef0123456789abcdef01234567";

}  // namespace skills_test
