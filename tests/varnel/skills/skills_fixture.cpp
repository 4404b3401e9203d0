// tests/varnel/skills/skills_fixture.cpp: the test's zip writer and its pack.
#include "tests/varnel/skills/skills_fixture.h"

#include <zlib.h>

#include "base/format.h"
#include "base/json.h"
#include "varnel/skills/skills_pack.h"

namespace skills_test {

namespace {

// Builds zip files byte by byte and a matching JSON index, so that tests can make both a valid
// pack and one with a single wrong field. zip_build writes numbers through put16 and put32, low
// byte first as the zip format wants, and takes each overridable field from the entry or layout
// when it is set, else from the real data. pack_make joins the parts: stored entries go into
// zip_build, and the finished zip goes into index_for, which needs its digest and size.
void put16(std::string* out, uint32_t v) {
    out->push_back(char(v & 0xFF));
    out->push_back(char((v >> 8) & 0xFF));
}
// The low half goes first: 0x04034b50 becomes the bytes 50 4b 03 04.
void put32(std::string* out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

uint32_t crc_of(const std::string& data) {
    // The inner call with Z_NULL returns zlib's starting value for a checksum.
    return uint32_t(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

}  // namespace

Zip_Entry stored(std::string name, std::string data) {
    Zip_Entry e;
    e.name = std::move(name);
    e.data = std::move(data);
    return e;
}

// Writes the local headers with their data, then the central directory, then the end record.
// Overrides change only what a field claims; the bytes written after it stay the same, so a wrong
// length or offset really disagrees with the file.
std::string zip_build(const std::vector<Zip_Entry>& entries, const Zip_Layout& layout) {
    std::string out;
    std::vector<uint32_t> offsets;
    for (const Zip_Entry& e : entries) {
        // Taken before the header is written, as the directory must point at its first byte. A
        // local header has 30 fixed bytes, so after an entry "a" holding "hi" the next offset is
        // 33.
        offsets.push_back(uint32_t(out.size()));
        uint32_t size = uint32_t(e.data.size());
        put32(&out, e.local_signature);
        put16(&out, 20);  // version needed
        put16(&out, e.flags);
        put16(&out, e.method);
        put32(&out, 0);   // time and date
        // A set crc or compressed_size goes into both the local and the central header, so the two
        // agree with each other and disagree with the data.
        put32(&out, e.crc.value_or(crc_of(e.data)));
        put32(&out, e.compressed_size.value_or(size));
        put32(&out, size);
        put16(&out, uint32_t(e.name.size()));
        put16(&out, e.local_extra_length.value_or(uint16_t(e.local_extra.size())));
        out += e.name + e.local_extra + e.data;
    }
    uint32_t directory_at = uint32_t(out.size());
    for (size_t i = 0; i < entries.size(); i++) {
        const Zip_Entry& e = entries[i];
        uint32_t size = uint32_t(e.data.size());
        put32(&out, e.central_signature);
        put16(&out, 20);  // made by
        put16(&out, 20);  // needed
        put16(&out, e.flags);
        put16(&out, e.method);
        put32(&out, 0);
        put32(&out, e.crc.value_or(crc_of(e.data)));
        put32(&out, e.compressed_size.value_or(size));
        put32(&out, size);
        put16(&out, uint32_t(e.name.size()));
        put16(&out, uint32_t(e.central_extra.size()));
        put16(&out, e.comment_length.value_or(uint16_t(e.comment.size())));
        put16(&out, 0);  // disk
        put16(&out, 0);  // internal attributes
        put32(&out, 0);  // external attributes
        put32(&out, e.local_offset.value_or(offsets[i]));
        out += e.name + e.central_extra + e.comment;
    }
    // Measured before the end record is appended, so it covers the central headers alone.
    uint32_t directory_size = uint32_t(out.size()) - directory_at;
    put32(&out, 0x06054b50);
    put16(&out, 0);
    put16(&out, 0);
    // The count appears twice, for this disk and for the whole archive; an override changes both.
    put16(&out, layout.count.value_or(uint16_t(entries.size())));
    put16(&out, layout.count.value_or(uint16_t(entries.size())));
    put32(&out, layout.directory_size.value_or(directory_size));
    put32(&out, layout.directory_offset.value_or(directory_at));
    put16(&out, layout.comment_length.value_or(uint16_t(layout.comment.size())));
    // `after` is not part of the comment length, so it shows up as bytes beyond the end of the
    // archive.
    out += layout.comment + layout.after;
    return out;
}

std::string sha256_hex(const std::string& bytes) { return varnel::skills_sha256(bytes); }

// The digest and size come from the `zip` argument and not from pack.zip, while the skills and
// files come from the pack; a caller can therefore index a zip that differs from the pack.
std::string index_for(const Pack& pack, const std::string& zip) {
    base::Json_Value index = base::json_object();
    base::json_add(&index, "commit", base::json_string(test_commit));
    base::json_add(&index, "date", base::json_string("2025-03-01"));
    base::json_add(&index, "archive", base::json_string("varnel-skills.zip"));
    base::json_add(&index, "sha256", base::json_string(sha256_hex(zip)));
    base::json_add(&index, "size", base::json_int(int64_t(zip.size())));
    base::Json_Value& skills = base::json_add(&index, "skills", base::json_array());
    for (const std::string& s : pack.skills) base::json_push(&skills, base::json_string(s));
    base::Json_Value& files = base::json_add(&index, "files", base::json_array());
    for (const auto& [path, content] : pack.files) {
        base::Json_Value file = base::json_object();
        base::json_add(&file, "path", base::json_string(path));
        base::json_add(&file, "sha256", base::json_string(sha256_hex(content)));
        base::json_push(&files, std::move(file));
    }
    return base::json_text(index, {.indent = 2});
}

Pack pack_make() {
    Pack p;
    p.skills = {"varnel-start", "varnel-init"};
    p.files = {
        {"varnel-start/SKILL.md", "# Start\nPick a task and start it.\n"},
        {"varnel-start/notes/usage.md", "Run /varnel-start 0001.\n"},
        {"varnel-init/SKILL.md", "# Init\nSet the project up.\n"},
    };
    std::vector<Zip_Entry> entries;
    // Goes into the zip but not into p.files, so the index does not list it.
    entries.push_back(stored("README.md", "The Varnel skills.\n"));
    for (const auto& [path, content] : p.files) entries.push_back(stored(path, content));
    p.zip = zip_build(entries);
    p.index = index_for(p, p.zip);
    return p;
}

}  // namespace skills_test
