// varnel/skills/skills_zip.cpp: reading the stored zip of the skills pack. The layout is the ZIP
// application note's; only the fields below are read, everything else (versions, times,
// attributes, disk numbers, the local header's own sizes and CRC) is ignored.
#include "varnel/skills/skills_zip.h"

#include <zlib.h>

#include <algorithm>

#include "base/format.h"
#include "varnel/skills/skills_index.h"
#include "varnel/skills/skills_names.h"

namespace varnel {

namespace {

// Finds the end record at the back of the body, takes the entry count and the directory's place
// from it, and walks the directory header by header. Each header leads to a local header, behind
// which the entry's bytes lie. Entries gather in a local list that reaches the caller only after
// the last check, so a failure leaves the caller's list empty.
constexpr uint32_t end_signature = 0x06054b50;
constexpr uint32_t directory_signature = 0x02014b50;
constexpr uint32_t local_signature = 0x04034b50;
constexpr uint64_t end_size = 22;
constexpr uint64_t directory_header_size = 46;
constexpr uint64_t local_header_size = 30;
constexpr uint64_t longest_comment = 65535;

// The caller keeps both bytes inside the body. The cast through unsigned char stops a byte such as
// 0x80 from being sign-extended into the upper half.
uint16_t u16(std::string_view body, uint64_t at) {
    auto b = [&](uint64_t i) { return uint16_t(static_cast<unsigned char>(body[size_t(at + i)])); };
    return uint16_t(b(0) | (b(1) << 8));
}

uint32_t crc32_of(std::string_view data) {
    // zlib takes the length as uInt; a pack is far below its limit.
    uLong crc = crc32(0L, Z_NULL, 0);
    return uint32_t(crc32(crc, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

// The end record nearest the end of the body, searched back over the longest comment.
bool end_record_find(std::string_view body, uint64_t* at) {
    // Needs a body of at least end_size bytes, which skills_zip_read checks first; a shorter one
    // would make the subtraction below wrap round.
    uint64_t length = body.size();
    uint64_t last = length - end_size;
    uint64_t first = length > end_size + longest_comment ? length - end_size - longest_comment : 0;
    // Compares before it decrements, so both ends are tried and an unsigned `first` of 0 still
    // ends the loop: a body of 100 bytes is searched from 78 down to 0.
    for (uint64_t p = last + 1; p-- > first;)
        if (skills_zip_u32(body, p) == end_signature) {
            *at = p;
            return true;
        }
    return false;
}

std::string named(const char* format, std::string_view name) {
    return base::format(format, std::string(name).c_str());
}

}  // namespace

uint32_t skills_zip_u32(std::string_view body, uint64_t offset) {
    auto b = [&](uint64_t i) { return uint32_t(static_cast<unsigned char>(body[size_t(offset + i)])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

std::string skills_zip_read(std::string_view body, std::vector<Skills_Pack_Entry>* entries) {
    entries->clear();
    const uint64_t length = body.size();
    if (length < end_size) return "The skills pack is not a zip file.";
    uint64_t p = 0;
    if (!end_record_find(body, &p)) return "The skills pack has no zip index.";
    // Only a comment running past the body is refused; bytes left over behind it are accepted.
    if (p + end_size + u16(body, p + 20) > length) return "The skills pack's zip index is cut short.";
    uint64_t count = u16(body, p + 10);
    if (count < 1 || count > skills_max_entries) return "The skills pack has an unexpected number of files.";
    uint64_t directory_size = skills_zip_u32(body, p + 12);
    uint64_t directory_at = skills_zip_u32(body, p + 16);
    // Both values were read as 32 bits and widened, so their sum can't wrap round and slip under
    // the length.
    if (directory_at + directory_size > length) return "The skills pack's zip index is out of bounds.";

    uint64_t at = directory_at;
    uint64_t unpacked = 0;
    std::vector<Skills_Pack_Entry> found;
    found.reserve(size_t(count));
    for (uint64_t i = 0; i < count; i++) {
        if (at + directory_header_size > length) return "The skills pack's zip index is cut short.";
        if (skills_zip_u32(body, at) != directory_signature) return "The skills pack's zip index is malformed.";
        if (static_cast<unsigned char>(body[size_t(at + 8)]) & 1) return "The skills pack is encrypted.";
        if (u16(body, at + 10) != 0) return "The skills pack is compressed; this Varnel only reads stored entries.";
        uint64_t crc = skills_zip_u32(body, at + 16);
        uint64_t size = skills_zip_u32(body, at + 20);
        if (size != skills_zip_u32(body, at + 24)) return "The skills pack's entry sizes disagree.";
        uint64_t name_length = u16(body, at + 28);
        // The name, extra field and comment follow the fixed part. With a 20-byte name and neither
        // of the others, the next header starts 66 bytes on.
        uint64_t next = at + directory_header_size + name_length + u16(body, at + 30) + u16(body, at + 32);
        if (next > length) return "The skills pack's zip index is cut short.";
        std::string_view name = body.substr(size_t(at + directory_header_size), size_t(name_length));
        if (!skills_path_ok(name)) return named("The skills pack has an unsafe path: %s", name);
        uint64_t local = skills_zip_u32(body, at + 42);
        if (local + local_header_size > length || skills_zip_u32(body, local) != local_signature)
            return "The skills pack's entry header is malformed.";
        // The local header's own name and extra lengths count here, since its extra field may
        // differ in length from the directory's. A header at 0 with a 20-byte name and no extra
        // field puts the data at 50.
        uint64_t start = local + local_header_size + u16(body, local + 26) + u16(body, local + 28);
        if (start + size > length) return "The skills pack's entry runs past its end.";
        std::string_view data = body.substr(size_t(start), size_t(size));
        if (crc32_of(data) != crc) return named("The skills pack's %s does not match its checksum.", name);
        // Compares with each earlier entry; the limit on the count keeps this short.
        for (const Skills_Pack_Entry& earlier : found)
            if (earlier.path == name) return named("The skills pack repeats %s.", name);
        // Several directory entries may point at the same stored bytes, so the total can exceed
        // the body's size and needs its own limit.
        unpacked += size;
        if (unpacked > uint64_t(skills_pack_limit)) return "The skills pack is too large once unpacked.";
        found.push_back({name, data});
        at = next;
    }
    // Inside the loop headers are held only against the body's end; this holds them against the
    // directory's stated size. Ending before it is accepted.
    if (at > directory_at + directory_size) return "The skills pack's zip index is malformed.";
    *entries = std::move(found);
    return {};
}

}  // namespace varnel
