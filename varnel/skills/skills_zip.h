// varnel/skills/skills_zip.h: the skills pack's zip reader. It reads an archive in memory and
// accepts only stored (uncompressed, unencrypted) entries with safe names, checking every
// offset and size against the body (in 64-bit arithmetic, so a crafted archive never reads
// outside it), every signature and every entry's CRC-32. Entries refer into the body: nothing
// is copied or unpacked.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

struct Skills_Pack_Entry {
    std::string_view path;  // the name in the central directory
    std::string_view data;  // the stored bytes
};

// The little-endian value at `offset`; the caller keeps the four bytes inside the body.
uint32_t skills_zip_u32(std::string_view body, uint64_t offset);

// The entries in central-directory order, or the message of the first fault ("The skills pack
// is not a zip file."); the empty text on success. At most 512 entries, whose sizes add up to
// at most 4194304 bytes.
std::string skills_zip_read(std::string_view body, std::vector<Skills_Pack_Entry>* entries);

}  // namespace varnel
