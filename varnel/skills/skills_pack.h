// varnel/skills/skills_pack.h: verifying a downloaded skills pack before anything touches the
// disk: the whole file's SHA-256 against the index, the zip read, and the entries against the
// index file by file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "varnel/skills/skills_index.h"
#include "varnel/skills/skills_zip.h"

namespace varnel {

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits; empty when libcrypto cannot
// be opened (which no checksum matches).
std::string skills_sha256(std::string_view bytes);

// The pack step up to the installation: `ok` and `body` of the finished pack download. On
// success fills `entries` (referring into `body`) and answers the empty text; otherwise the
// message of the first fault. A pack passes when it holds exactly the index's files, each with
// its digest, and at most a top-level "README.md" and "LICENSE" besides.
std::string skills_pack_check(bool ok, std::string_view body, const Skills_Index& index,
                              std::vector<Skills_Pack_Entry>* entries);

}  // namespace varnel
